// Letter spacing over a text mesh: the lines a text splits into and the shift of every
// character for left, centre and right alignment, on one line and on two.
#include "ui/UITextSpacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace rk {
namespace {

using Align = UITextSpacing::HorizontalAligmentType;
using engine::Vertex;

// One unit-wide quad per character, character i at x = 10 i.
engine::VertexHelper QuadsFor(int count) {
    engine::VertexHelper mesh;
    for (int i = 0; i < count; ++i) {
        const float x = 10.0f * static_cast<float>(i);
        const Vertex q[4] = {
            {{x, 0}, {}, {}}, {{x, 1}, {}, {}}, {{x + 1, 1}, {}, {}}, {{x + 1, 0}, {}, {}}};
        mesh.AddUIVertexQuad(q);
    }
    return mesh;
}

// How far each quad moved, read from its four vertices (which must agree).
std::vector<float> Shifts(const engine::VertexHelper& mesh) {
    std::vector<float> out;
    for (int q = 0; q * 4 < mesh.currentVertCount(); ++q) {
        const float base = 10.0f * static_cast<float>(q);
        const float dx = mesh.vertices()[static_cast<size_t>(q * 4)].position.x - base;
        for (int v = 1; v < 4; ++v) {
            const float vx = mesh.vertices()[static_cast<size_t>(q * 4 + v)].position.x - base;
            EXPECT_FLOAT_EQ(vx - (v >= 2 ? 1.0f : 0.0f), dx) << "quad " << q << " vertex " << v;
        }
        out.push_back(dx);
    }
    return out;
}

struct SpacingCase {
    const char* text;
    Align align;
    float spacing;
    int quads;  // quads in the mesh (one per character)
    std::vector<float> shifts;
};

TEST(TextSpacingTest, ShiftsPerAlignment) {
    const SpacingCase cases[] = {
        {"ABC", Align::Left, 2, 3, {0, 2, 4}},
        {"ABC", Align::Right, 2, 3, {-4, -2, 0}},
        {"ABCD", Align::Center, 2, 4, {-3, -1, 1, 3}},
        {"ABC", Align::Center, 2, 3, {-2, 0, 2}},
        {"A", Align::Center, 5, 1, {0}},
        // Two lines: the line feed is the third quad; the second line starts again from 0.
        {"AB\nCD", Align::Left, 2, 5, {0, 2, 4, 0, 2}},
        {"AB\nCD", Align::Right, 2, 5, {-2, 0, 2, -2, 0}},
        {"AB\nCDE", Align::Center, 2, 6, {-1, 1, 3, -2, 0, 2}},
        {"ABC", Align::Left, 0, 3, {0, 0, 0}},
        // A stream shorter than the text (cut off): the missing quads are skipped.
        {"ABCD", Align::Left, 1, 2, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        engine::VertexHelper mesh = QuadsFor(c.quads);
        std::vector<Vertex> stream = mesh.GetUIVertexStream();
        UITextSpacing::ShiftStream(stream, UITextSpacing::BuildLines(c.text), c.align, c.spacing,
                                   &mesh);
        EXPECT_EQ(Shifts(mesh), c.shifts);
    }
}

struct LineCase {
    const char* text;
    std::vector<std::vector<int>> lines;  // start, end, count
};

TEST(TextSpacingTest, LinesOfAText) {
    const LineCase cases[] = {
        {"ABC", {{0, 23, 24}}},
        {"", {{0, 5, 6}}},
        {"AB\nCD", {{0, 17, 18}, {18, 29, 12}}},
        {"A\n\nB", {{0, 11, 12}, {12, 17, 6}, {18, 23, 6}}},
        {"é😀\nx", {{0, 23, 24}, {24, 29, 6}}},  // UTF-16 units: the emoji is two
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::vector<int>> got;
        for (const auto& l : UITextSpacing::BuildLines(c.text))
            got.push_back({l.StartVertexIndex(), l.EndVertexIndex(), l.VertexCount()});
        EXPECT_EQ(got, c.lines);
    }
    const UITextSpacing::Line line(12, 3);
    EXPECT_EQ(line.StartVertexIndex(), 12);
    EXPECT_EQ(line.EndVertexIndex(), 29);
    EXPECT_EQ(line.VertexCount(), 18);
}

TEST(TextSpacingTest, AlignmentClasses) {
    using engine::TextAnchor;
    const std::pair<TextAnchor, Align> cases[] = {
        {TextAnchor::UpperLeft, Align::Left},      {TextAnchor::MiddleLeft, Align::Left},
        {TextAnchor::LowerLeft, Align::Left},      {TextAnchor::UpperCenter, Align::Center},
        {TextAnchor::MiddleCenter, Align::Center}, {TextAnchor::LowerCenter, Align::Center},
        {TextAnchor::UpperRight, Align::Right},    {TextAnchor::MiddleRight, Align::Right},
        {TextAnchor::LowerRight, Align::Right},
    };
    for (const auto& [anchor, align] : cases) EXPECT_EQ(UITextSpacing::AlignmentOf(anchor), align);
}

}  // namespace
}  // namespace rk
