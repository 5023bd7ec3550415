#include "ui/UIEmojiText.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "engine/SceneObject.h"
#include "engine/text/Font.h"

namespace rk::EmojiText {

namespace {

struct Bounds {
    float minX, minY, maxX, maxY;
};

bool HasArea(const engine::Vertex (&q)[4]) {
    return q[0].position.x != q[1].position.x || q[0].position.y != q[1].position.y;
}

Bounds BoundsOf(const engine::Vertex (&q)[4]) {
    Bounds b{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const auto& v : q) {
        b.minX = std::min(b.minX, v.position.x);
        b.minY = std::min(b.minY, v.position.y);
        b.maxX = std::max(b.maxX, v.position.x);
        b.maxY = std::max(b.maxY, v.position.y);
    }
    return b;
}

}  // namespace

void UIEmojiText::Awake() {
    _Transform = transform();
}

std::string UIEmojiText::Parse(const std::string& sourceString) {
    // Into scratch first: a tag that throws leaves the table of the shown text intact.
    std::string out = ParseTags(sourceString, fontSize(), _parseScratch);
    std::swap(_tagDict, _parseScratch);
    return out;
}

void UIEmojiText::SetText(const std::string& value) {
    std::string shown = Parse(value);
    _lastText = value;
    _lastSize = fontSize();
    _dirty = false;
    // The same text again still needs a mesh pass: the fresh tags know no positions yet.
    if (shown == text()) SetVerticesDirty();
    Text::SetText(std::move(shown));
}

void UIEmojiText::OnPopulateMesh(engine::VertexHelper& mesh, engine::Rect rect) {
    // The base lays the text out (one quad per UTF-16 unit, caret left out) and keeps its own
    // record of the glyph atlas it sampled; the tags are read from that mesh in place.
    m_DisableFontTextureRebuiltCallback = true;
    Text::OnPopulateMesh(mesh, rect);
    m_DisableFontTextureRebuiltCallback = false;

    for (auto& tag : _tagDict) tag.SetValid(false);
    // From rect-local positions to positions from the rect's lower-left corner.
    const float xOffset = -rect.x;
    const float yOffset = -rect.y;
    const auto& chars = cachedTextGenerator().characters();

    EmojiTagData* current = nullptr;
    Bounds buttonBound{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool buttonBoundInit = false;
    int lastLine = -1;
    auto closeBound = [&](EmojiTagData& tag) {
        tag.AddBound({buttonBound.minX + xOffset, buttonBound.minY + yOffset,
                      buttonBound.maxX + xOffset, buttonBound.maxY + yOffset});
    };

    size_t next = 0;  // the next tag in text order
    const int quads = mesh.currentVertCount() / 4;
    for (int stringIndex = 0; stringIndex < quads; ++stringIndex) {
        for (int k = 0; k < 4; ++k) mesh.GetVertex(stringIndex * 4 + k, m_TempVerts[k]);
        const bool area = HasArea(m_TempVerts);
        if (current) {
            if (area) {
                const Bounds c = BoundsOf(m_TempVerts);
                // Rows come from the generator's line of each character, so a low mark after
                // a high one (an apostrophe, then a full stop) does not read as a new line.
                const int line = static_cast<size_t>(stringIndex) < chars.size()
                                     ? chars[static_cast<size_t>(stringIndex)].line
                                     : lastLine;
                if (!buttonBoundInit) {
                    buttonBound = c;
                    buttonBoundInit = true;
                } else if (line != lastLine) {
                    closeBound(*current);
                    buttonBound = c;
                } else {
                    buttonBound = {
                        std::min(buttonBound.minX, c.minX), std::min(buttonBound.minY, c.minY),
                        std::max(buttonBound.maxX, c.maxX), std::max(buttonBound.maxY, c.maxY)};
                }
                lastLine = line;
            }
            if (stringIndex + 1 == current->GetEndIndex()) {
                if (buttonBoundInit) closeBound(*current);
                buttonBoundInit = false;
                // A link wholly cut off by the rectangle left no rectangle: not reported.
                if (!current->boundList() || current->boundList()->empty())
                    current->SetValid(false);
                current = nullptr;
            }
            continue;
        }
        while (next < _tagDict.size() && _tagDict[next].StartIndex() < stringIndex) ++next;
        if (next >= _tagDict.size() || _tagDict[next].StartIndex() != stringIndex) continue;
        EmojiTagData& tag = _tagDict[next++];
        if (!tag.UseQuad()) {
            tag.SetValid(true);
            tag.ClearBound();
            buttonBoundInit = false;
            if (area) {
                buttonBound = BoundsOf(m_TempVerts);
                buttonBoundInit = true;
                lastLine = chars[static_cast<size_t>(stringIndex)].line;
            }
            current = &tag;
            continue;
        }
        // A placeholder cut off by the rectangle has no area and stays unreported.
        if (!area) continue;
        tag.SetValid(true);
        for (int k = 0; k < 4; ++k) {
            m_TempVerts[k].uv = _zero;
            mesh.SetVertex(stringIndex * 4 + k, m_TempVerts[k]);
        }
        const Bounds b = BoundsOf(m_TempVerts);
        tag.SetStartPosition({xOffset + b.minX, yOffset + b.minY, 0});
    }
    _dirty = true;
}

void UIEmojiText::Update() {
    if (_lastSize != -1 && _lastSize != fontSize()) {
        SetText(_lastText);
        return;
    }
    if (!_dirty) return;
    _dirty = false;
    Report();
}

void UIEmojiText::Report() {
    if (!OnGetLuaTemplateFunc) return;
    // A callback may call SetText, which replaces the table: walk a copy of what is reported.
    struct Item {
        int id, type;
        float a, b, c, d;
    };
    std::vector<Item> items;
    for (const auto& tag : _tagDict) {
        if (!tag.Valid) continue;
        const int type = static_cast<int>(tag.Type);
        if (tag.UseQuad()) {
            items.push_back(
                {tag.Id, type, tag.Width, tag.Height, tag.StartPosition.x, tag.StartPosition.y});
        } else if (tag.boundList()) {
            for (const auto& r : *tag.boundList())
                items.push_back({tag.Id, type, r.x, r.y, r.z, r.w});
        }
    }
    const script::OnCallBackII_T callback = OnGetLuaTemplateFunc;
    for (const auto& it : items)
        callback.Guarded("UIEmojiText.OnGetLuaTemplateFunc", it.id, it.type, it.a, it.b, it.c,
                         it.d);
}

}  // namespace rk::EmojiText
