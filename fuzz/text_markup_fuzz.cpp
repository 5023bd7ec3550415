// Rich-text markup and layout on arbitrary bytes: the first bytes choose the settings (size,
// box, alignment, wrap and overflow modes, best fit), the rest is the text. Whatever the input,
// the generator keeps one quad per UTF-16 unit plus the caret, and hidden units draw nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/text/TextGenerator.h"
#include "engine/text/TextMarkup.h"

namespace {

bool ZeroArea(const std::vector<rk::engine::Vertex>& v, size_t quad) {
    const rk::engine::Vertex* q = &v[quad * 4];
    return q[0].position.x == q[2].position.x || q[0].position.y == q[2].position.y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rk::engine;
    if (size < 6) return 0;
    TextGenerationSettings s;
    s.fontSize = 1 + data[0] % 64;
    s.generationExtents = {float(data[1]) * 2, float(data[2])};
    s.textAnchor = TextAnchor(data[3] % 9);
    s.horizontalOverflow = HorizontalWrapMode(data[4] & 1);
    s.verticalOverflow = VerticalWrapMode((data[4] >> 1) & 1);
    s.resizeTextForBestFit = (data[4] >> 2) & 1;
    s.richText = !((data[4] >> 3) & 1);
    s.resizeTextMinSize = 1 + data[5] % 16;
    s.resizeTextMaxSize = s.resizeTextMinSize + data[5] / 4;
    s.lineSpacing = 0.25f * float(1 + (data[4] >> 4));
    const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);

    TextGenerator g;
    g.Populate(text, s);
    const std::u16string u = Utf8ToUtf16(text);
    if (g.displayed() != u) __builtin_trap();
    if (g.vertexCount() != int(u.size() + 1) * 4) __builtin_trap();
    if (g.characterCount() != int(u.size() + 1)) __builtin_trap();
    if (!ZeroArea(g.verts(), u.size())) __builtin_trap();
    for (size_t i = 0; i < u.size(); ++i) {
        const MarkupUnit& m = g.units()[i];
        const bool hidden = m.kind == UnitKind::Markup || m.kind == UnitKind::LineBreak ||
                            m.kind == UnitKind::LowSurrogate || g.characters()[i].line < 0;
        if (hidden && !ZeroArea(g.verts(), i)) __builtin_trap();
        if (!s.richText && m.kind == UnitKind::Quad) __builtin_trap();
    }
    // The preferred sizes run the same layout without emitting.
    (void)g.GetPreferredWidth(text, s);
    (void)g.GetPreferredHeight(text, s);
    return 0;
}
