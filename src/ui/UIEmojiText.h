#pragma once
// A text with inline tags (`<t=...>`, see EmojiTagData.h): SetText rewrites the tags into
// placeholder quads and coloured links, the mesh step hides the placeholders and finds where
// every tag landed, and the next frame hands each valid tag's id, type, size and position to
// the script's function, which makes the real icon, emoji or button there. Every mesh rebuild
// reports again; a font-size change re-parses the last text. Component; the callback is
// emptied when it is destroyed. Main thread only.
#include <string>
#include <vector>

#include "engine/Transform.h"
#include "engine/ui/Text.h"
#include "script/Callback.h"
#include "ui/EmojiTagData.h"

namespace rk::EmojiText {

class UIEmojiText : public engine::Text {
    RK_COMPONENT(UIEmojiText)
    UIEmojiText() { KeepFrameCalls(); }

    void SetLuaTemplateFunc(script::OnCallBackII_T callBack) {
        OnGetLuaTemplateFunc = std::move(callBack);
    }
    // Shows `value` with its tags rewritten at the current font size. A tag the script got
    // wrong throws std::invalid_argument before anything changes: the shown text and the text
    // kept for a font-size change stay the previous ones.
    void SetText(const std::string& value);
    // The rewritten text of `sourceString` at the current font size, filling the tag table.
    // Throws as SetText does, leaving the table as it was.
    std::string Parse(const std::string& sourceString);

    // The tags of the shown text in text order (start index ascending).
    const std::vector<EmojiTagData>& tags() const { return _tagDict; }
    const std::string& lastText() const { return _lastText; }
    int lastSize() const { return _lastSize; }
    bool pendingReport() const { return _dirty; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override { OnGetLuaTemplateFunc.Reset(); }
    void OnPopulateMesh(engine::VertexHelper& mesh, engine::Rect rect) override;

private:
    void Report();

    engine::Ref<engine::Transform> _Transform;
    std::vector<EmojiTagData> _tagDict;
    std::vector<EmojiTagData> _parseScratch;
    engine::Vector2 _zero{0, 0};
    bool _dirty = false;
    std::string _lastText;
    int _lastSize = -1;
    engine::Vertex m_TempVerts[4];
    script::OnCallBackII_T OnGetLuaTemplateFunc;
};

}  // namespace rk::EmojiText
