/*
 * Spreads the characters of a finished text mesh. ModifyMesh takes the mesh as a triangle stream
 * with six entries per character, BuildLines works out which entries belong to each line, and
 * ShiftStream moves them and writes the result back to the four-vertex quads. The text string and
 * the mesh must describe the same characters, because lines are located by counting alone.
 */
#include "ui/UITextSpacing.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "ui/EmojiTagData.h"

namespace rk {

UITextSpacing::HorizontalAligmentType UITextSpacing::AlignmentOf(engine::TextAnchor anchor) {
    using engine::TextAnchor;
    switch (anchor) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft:
            return HorizontalAligmentType::Left;
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            return HorizontalAligmentType::Center;
        default:
            return HorizontalAligmentType::Right;
    }
}

void UITextSpacing::SetSpacing(float spacing) {
    Spacing = spacing;
    // Assigning Spacing directly changes nothing on screen until something else causes a rebuild.
    if (auto* g = sceneObject()->GetComponent<engine::Graphic>()) g->SetVerticesDirty();
}

void UITextSpacing::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActiveAndEnabled() || vh.currentVertCount() == 0) return;
    auto* text = sceneObject()->GetComponent<engine::Text>();
    if (!text) {
        engine::Log::Error("Missing Text component");
        return;
    }
    if (Spacing == 0) return;
    // The stream is a separate copy, so the shifts reach the mesh only because `vh` is passed
    // along for writing back.
    std::vector<engine::Vertex> stream = vh.GetUIVertexStream();
    ShiftStream(stream, BuildLines(text->text()), AlignmentOf(text->alignment()), Spacing, &vh);
}

std::vector<UITextSpacing::Line> UITextSpacing::BuildLines(std::string_view text) {
    std::vector<Line> lines;
    int start = 0;
    size_t from = 0;
    for (;;) {
        const size_t feed = text.find('\n', from);
        const bool last = feed == std::string_view::npos;
        // Counted in UTF-16 units rather than bytes to match the quads; a character outside the
        // basic plane counts as two.
        const int chars = EmojiText::Utf16Length(text.substr(from, last ? feed : feed - from));
        // Every line but the last of several owns its line feed's quad.
        const int length = last && !lines.empty() ? chars : chars + 1;
        // For "ab\ncde" the first line has length 3 and covers entries 0 to 17, and the second
        // starts at 18 and ends at 35. A text ending in a line feed gets a last line of length 0,
        // whose loop in ShiftStream does not run.
        lines.emplace_back(start, length);
        if (last) break;
        start = lines.back().EndVertexIndex() + 1;
        from = feed + 1;
    }
    return lines;
}

void UITextSpacing::ShiftStream(std::span<engine::Vertex> stream, const std::vector<Line>& lines,
                                HorizontalAligmentType align, float spacing,
                                engine::VertexHelper* mesh) {
    const int size = static_cast<int>(stream.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const int start = line.StartVertexIndex();
        // The last of several lines has no line-feed quad: count it as if it had, so every
        // line's shifts are computed alike.
        const int charCount =
            line.EndVertexIndex() - start + (li + 1 == lines.size() && lines.size() > 1 ? 6 : 0);
        for (int j = start; j <= line.EndVertexIndex(); ++j) {
            // A single line is counted one character longer than its text, so its range can run
            // past the stream.
            if (j < 0 || j >= size) continue;
            const int k = (j - start) / 6;
            float f = 0;
            switch (align) {
                case HorizontalAligmentType::Left:
                    f = static_cast<float>(k);
                    break;
                case HorizontalAligmentType::Right:
                    // Division truncates towards zero, and charCount is one below a multiple of
                    // six, so all six entries of a character get the same shift. A last line "cde"
                    // after another has charCount 23 and shifts by -2, -1 and 0, which holds its
                    // right edge still.
                    f = static_cast<float>((j - charCount - start) / 6 + 1);
                    break;
                case HorizontalAligmentType::Center:
                    // An even count adds a half step to stay symmetric: two characters shift by
                    // -0.5 and 0.5, three by -1, 0 and 1.
                    f = static_cast<float>(k - charCount / 12) +
                        ((charCount / 6) % 2 == 0 ? 0.5f : 0.0f);
                    break;
            }
            engine::Vertex& v = stream[static_cast<size_t>(j)];
            v.position.x += spacing * f;
            if (!mesh) continue;
            // Entry 10 is the fifth of the second quad and goes to vertex 4 + 3 = 7. Entries 3 and
            // 5 repeat corners the two triangles share, so they need no write.
            const int quad = (j / 6) * 4;
            switch (j % 6) {
                case 0:
                case 1:
                case 2:
                    mesh->SetVertex(quad + j % 6, v);
                    break;
                case 4:
                    mesh->SetVertex(quad + 3, v);
                    break;
                default:
                    break;
            }
        }
    }
}

}  // namespace rk
