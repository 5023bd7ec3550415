// Emoji text's tag parse on arbitrary bytes (a chat line), then the layout of what it produced:
// the first byte chooses the font size, the rest is the text. Whatever the input, a refused tag
// is an exception and nothing else, every tag's markup sits at its key in the displayed
// string, and each placeholder's key is the unit the generator draws its box at.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "engine/text/TextGenerator.h"
#include "engine/text/TextMarkup.h"
#include "ui/EmojiTagData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rk;
    static const bool quiet = [] {
        engine::Log::SetStderr(false);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const int fontSize = 1 + data[0] % 48;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<EmojiText::EmojiTagData> tags;
    std::string shown;
    try {
        shown = EmojiText::ParseTags(text, fontSize, tags);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    const std::u16string units = engine::Utf8ToUtf16(shown);
    int previous = -1;
    for (const auto& tag : tags) {
        if (tag.StartIndex() <= previous) __builtin_trap();
        previous = tag.StartIndex();
        if (tag.GetEndIndex() > static_cast<int>(units.size())) __builtin_trap();
        const std::u16string markup = engine::Utf8ToUtf16(tag.PopulateText);
        if (units.compare(static_cast<size_t>(tag.StartIndex()), markup.size(), markup) != 0)
            __builtin_trap();
    }
    engine::TextGenerationSettings s;
    s.fontSize = fontSize;
    s.generationExtents = {300, 200};
    engine::TextGenerator g;
    g.Populate(shown, s);
    if (g.vertexCount() != static_cast<int>(units.size() + 1) * 4) __builtin_trap();
    for (const auto& tag : tags) {
        if (!tag.UseQuad()) continue;
        if (g.units()[static_cast<size_t>(tag.StartIndex())].kind != engine::UnitKind::Quad)
            __builtin_trap();
    }
    return 0;
}
