// Script surface of the number texts: UINumberText, UIText, UITweenNumber and its ValueType
// (as UITweenNumber.ValueType and the global UITweenNumberValueType).
#include <map>
#include <string>

#include "engine/ComponentRegistry.h"
#include "script/Registry.h"
#include "ui/UINumberText.h"

namespace rk {

// Makes each widget known twice under the same name: first to the engine as a component type, then
// to the script registry as a class with its callable members. The names must agree in both
// places. ValueType also goes out twice, as a global enum and as a constant of UITweenNumber, so a
// new enumerator has to be added in both lists.
void RegisterUINumberText(script::Registry& reg) {
    engine::RegisterComponentType<UINumberText>("UINumberText");
    engine::RegisterComponentType<UIText>("UIText");
    engine::RegisterComponentType<UITweenNumber>("UITweenNumber");

    using VT = UITweenNumber::ValueType;
    // The numbers are cast from the C++ enumerators and not typed in, so renumbering ValueType
    // changes the global enum and the class constant together.
    reg.Enum("UITweenNumberValueType")
        .Value("Int", int(VT::Int))
        .Value("Float_One", int(VT::Float_One))
        .Value("Float_Two", int(VT::Float_Two));

    // FormatStr is turned into a std::string when this runs, and scripts read that string. The
    // names in braces follow the order of the C++ parameters.
    reg.Class<UINumberText>("UINumberText", script::ObjectKind::Handle)
        .Base<engine::Text>()
        .Constant("FormatStr", std::string(UINumberText::FormatStr))
        .Method("SetEmpty", &UINumberText::SetEmpty)
        .Method("SetNumber", &UINumberText::SetNumber, {"num"})
        .Method("SetFormatThousandNumberText", &UINumberText::SetFormatThousandNumberText, {"num"})
        .Method("SetFormatNumberWithUnit", &UINumberText::SetFormatNumberWithUnit,
                {"num", "decimalDigits"})
        .Method("SetFormatNumberWithMaxDigits", &UINumberText::SetFormatNumberWithMaxDigits,
                {"num", "maxDigits"})
        .Method("SetFontByIndex", &UINumberText::SetFontByIndex, {"index"});

    // UIText is declared on engine::Text and not on UINumberText, so the members that share a name
    // are bound again to UIText's own functions. Lua is case sensitive: the constant is formatStr
    // here but FormatStr on UINumberText.
    reg.Class<UIText>("UIText", script::ObjectKind::Handle)
        .Base<engine::Text>()
        .Constant("formatStr", std::string(UIText::formatStr))
        .Field("txtLength", &UIText::txtLength)
        .Method("OnInit", &UIText::OnInit)
        .Method("SetEmpty", &UIText::SetEmpty)
        .Method("SetFormatThousandNumberText", &UIText::SetFormatThousandNumberText, {"num"})
        .Method("SetFormatNumberWithUnit", &UIText::SetFormatNumberWithUnit,
                {"num", "decimalDigits"})
        .Method("SetFormatNumberWithMaxDigits", &UIText::SetFormatNumberWithMaxDigits,
                {"num", "maxDigits"})
        .Method("AutoMaxSize", &UIText::AutoMaxSize)
        .Method("SetMaxSize", &UIText::SetMaxSize, {"width", "height"})
        .Method("SetFontByIndex", &UIText::SetFontByIndex, {"index"});

    // isPlaying and tweenProgress are given a getter and no setter, and tweenProgress reads the
    // C++ method progress. The constant ValueType and the field valueType differ in the case of
    // one letter, so scripts must spell them exactly.
    reg.Class<UITweenNumber>("UITweenNumber", script::ObjectKind::Handle)
        .Base<engine::Component>()
        .Constant("ValueType", std::map<std::string, int>{{"Int", int(VT::Int)},
                                                          {"Float_One", int(VT::Float_One)},
                                                          {"Float_Two", int(VT::Float_Two)}})
        .Field("from", &UITweenNumber::from)
        .Field("to", &UITweenNumber::to)
        .Field("time", &UITweenNumber::time)
        .Field("valueType", &UITweenNumber::valueType)
        .Field("onFinished", &UITweenNumber::onFinished)
        .Field("prefixChar", &UITweenNumber::prefixChar)
        .Field("endFix", &UITweenNumber::endFix)
        .Field("pause", &UITweenNumber::pause)
        .Property("isPlaying", &UITweenNumber::isPlaying)
        .Property("tweenProgress", &UITweenNumber::progress)
        .Method("Play", &UITweenNumber::Play)
        .Method("PlayTo", &UITweenNumber::PlayTo, {"value", "t", "vt", "ef"})
        .Method("PlayTween", &UITweenNumber::PlayTween)
        .Method("Stop", &UITweenNumber::Stop)
        .Method("StopTween", &UITweenNumber::StopTween)
        .Method("StopToEnd", &UITweenNumber::StopToEnd, {"isSendCallback"})
        .Method("SetFinishCallback", &UITweenNumber::SetFinishCallback, {"callback"})
        .Method("UnloadFunction", &UITweenNumber::UnloadFunction);
}

}  // namespace rk
