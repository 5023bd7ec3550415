// Script surface of emoji text: the tag types, the tag record and the component.
#include <stdexcept>

#include "engine/ComponentRegistry.h"
#include "script/Registry.h"
#include "ui/UIEmojiText.h"

namespace rk {

using EmojiText::EmojiTagData;
using EmojiText::EmojiTagType;
using EmojiText::UIEmojiText;

// Describes emoji text to scripts in three parts: the tag types, the tag record and the text
// component. The record is of the value kind and has a constructor, so a script can build one from
// a parameter and a size, while the component is a handle without one. On top of the engine's
// text, the component offers SetText, a template callback and a tags property that has no setter.
void RegisterUIEmojiText(script::Registry& reg) {
    engine::RegisterComponentType<UIEmojiText>("UIEmojiText");

    // The numbers are taken from the C++ enumerators, so scripts stay in step if the numbering
    // changes. The names are listed by hand: a new tag type needs its own line here before scripts
    // can name it.
    reg.Enum("EmojiTagType")
        .Value("icon", int(EmojiTagType::icon))
        .Value("emoji", int(EmojiTagType::emoji))
        .Value("button", int(EmojiTagType::button))
        .Value("hyperlink", int(EmojiTagType::hyperlink));

    // Fields such as Valid and StartPosition can be written directly or through their Set methods.
    // boundList has only a getter, with AddBound and ClearBound as the methods for changing it.
    reg.Class<EmojiTagData>("EmojiTagData", script::ObjectKind::Value)
        .Constructor([](std::string param, int size) { return EmojiTagData(param, size); },
                     {"param", "size"})
        .Constant("ICON_SCALE", EmojiTagData::ICON_SCALE)
        .Constant("EMOJI_SCALE", EmojiTagData::EMOJI_SCALE)
        .Constant("BUTTON_SCALE", EmojiTagData::BUTTON_SCALE)
        .Field("Type", &EmojiTagData::Type)
        .Field("Id", &EmojiTagData::Id)
        .Field("Length", &EmojiTagData::Length)
        .Field("PopulateText", &EmojiTagData::PopulateText)
        .Field("StartPosition", &EmojiTagData::StartPosition)
        .Field("Width", &EmojiTagData::Width)
        .Field("Height", &EmojiTagData::Height)
        .Field("Size", &EmojiTagData::Size)
        .Field("Valid", &EmojiTagData::Valid)
        .Method("SetStartIndex", &EmojiTagData::SetStartIndex, {"index"})
        .Method("GetEndIndex", &EmojiTagData::GetEndIndex)
        .Method("SetStartPosition", &EmojiTagData::SetStartPosition, {"position"})
        .Method("UseQuad", &EmojiTagData::UseQuad)
        .Method("SetValid", &EmojiTagData::SetValid, {"valid"})
        .Method("AddBound", &EmojiTagData::AddBound, {"bound"})
        .Method("ClearBound", &EmojiTagData::ClearBound)
        .Property("boundList", &EmojiTagData::boundList);

    reg.Class<UIEmojiText>("UIEmojiText", script::ObjectKind::Handle)
        .Base<engine::Text>()
        .Method("SetLuaTemplateFunc", &UIEmojiText::SetLuaTemplateFunc, {"callBack"})
        .Method("SetText", &UIEmojiText::SetText, {"value"})
        .Property("tags", &UIEmojiText::tags);
}

}  // namespace rk
