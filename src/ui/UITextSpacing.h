#pragma once
// Letter spacing for the text on the same object: after the text mesh is built, each
// character's quad moves sideways by a multiple of Spacing, line by line (lines end at line
// feeds, not at wrapping), so a line spreads while keeping its alignment. Needs the text
// generator's one quad per UTF-16 unit of the text, markup and line feeds included. Component
// and mesh modifier; main thread only.
#include <span>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Layout.h"
#include "engine/ui/VertexHelper.h"

namespace rk {

class UITextSpacing : public engine::Component, public engine::MeshModifier {
    RK_COMPONENT(UITextSpacing)
    UITextSpacing() { SetNoFrameCalls(); }

    enum class HorizontalAligmentType { Left = 0, Center = 1, Right = 2 };

    // One line of the text in the six-per-character triangle stream.
    class Line {
    public:
        Line() = default;
        Line(int startVertexIndex, int length)
            : _startVertexIndex(startVertexIndex),
              _endVertexIndex(startVertexIndex + length * 6 - 1),
              _vertexCount(length * 6) {}
        int StartVertexIndex() const { return _startVertexIndex; }
        int EndVertexIndex() const { return _endVertexIndex; }
        int VertexCount() const { return _vertexCount; }

    private:
        int _startVertexIndex = 0;
        int _endVertexIndex = -1;
        int _vertexCount = 0;
    };

    float Spacing = 1.0f;
    // Sets Spacing and marks the object's graphic for a new mesh.
    void SetSpacing(float spacing);

    void ModifyMesh(engine::VertexHelper& vh) override;

    // Upper, middle and lower left are Left; the three centres Center; the rest Right.
    static HorizontalAligmentType AlignmentOf(engine::TextAnchor anchor);
    // The lines of `text` (UTF-8) split at line feeds, each with the quad of its line feed.
    static std::vector<Line> BuildLines(std::string_view text);
    // Moves the stream's vertices of each line by Spacing times the character's shift, and
    // writes them back into `mesh` when given (quad vertices 0, 1, 2 from stream entries 0, 1,
    // 2, vertex 3 from entry 4). Entries past the stream are skipped.
    static void ShiftStream(std::span<engine::Vertex> stream, const std::vector<Line>& lines,
                            HorizontalAligmentType align, float spacing,
                            engine::VertexHelper* mesh);
};

}  // namespace rk
