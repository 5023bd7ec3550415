// Text as scripts see it: the Font asset (the default face, game fonts from bytes, files or text
// assets), the Text graphic with its layout settings, and the FontStyle, HorizontalWrapMode and
// VerticalWrapMode enums.
#include <stdexcept>
#include <string>

#include "engine/Log.h"
#include "engine/assets/TextAsset.h"
#include "engine/text/Font.h"
#include "engine/text/TextMarkup.h"
#include "engine/ui/Text.h"
#include "script/EngineSurface.h"

namespace rk::script {

using engine::Font;
using engine::FontStyle;
using engine::HorizontalWrapMode;
using engine::Text;
using engine::TextAnchor;
using engine::VerticalWrapMode;
using FontPtr = std::shared_ptr<Font>;

namespace {

// Turns a script's int into an enum. The caller passes the highest valid value as last, which is
// included in the range, and the enum must run from 0 to last without gaps. When an enum grows,
// the literal at the call has to grow too, since nothing ties the two together.
template <class E>
E Checked(const char* where, int v, int last) {
    // With where "Text.fontStyle", v 4 and last 3, the message reads "Text.fontStyle: 4 is out of
    // range (0..3)".
    if (v < 0 || v > last)
        throw std::invalid_argument(std::string(where) + ": " + std::to_string(v) +
                                    " is out of range (0.." + std::to_string(last) + ")");
    // The cast itself checks nothing; it relies on the test above.
    return E(v);
}

// A font that cannot be read is an expected failure: nil and a log line.
FontPtr Loaded(FontPtr font, const std::string& what, const std::string& error) {
    // The text in error is used just for a null font, so a loader that succeeds leaves no log
    // line.
    if (!font) engine::Log::Error("Font: " + what + ": " + error);
    return font;
}

// Takes the bytes by value and moves them on, so a large font file is not copied a second time
// here. The name is passed without a move because the log message needs it again.
FontPtr FromBytes(std::vector<uint8_t> bytes, std::string name) {
    std::string error;
    // Loaded takes error by reference, and that matters: the order in which arguments are
    // evaluated is not fixed, so a copy could be made before Font::FromBytes has filled the
    // string. Through the reference, Loaded reads it after the load is done.
    return Loaded(Font::FromBytes(std::move(bytes), name, &error), name, error);
}

// A path that cannot be loaded gives the script nil, not a Lua error, so callers have to test the
// result.
FontPtr FromFile(std::string path) {
    std::string error;
    // The path serves as the label in the log line. As in FromBytes, error has to reach Loaded by
    // reference.
    return Loaded(Font::FromFile(path, &error), path, error);
}

// Separates two kinds of failure: a nil asset is a mistake in the script and throws, while an
// asset whose bytes are not a readable font yields nil and a log line through FromBytes.
FontPtr FromTextAsset(std::shared_ptr<engine::TextAsset> asset) {
    if (!asset) throw std::invalid_argument("Font.FromTextAsset: an asset is needed");
    // The asset's name becomes the font's name and also the label in the log if loading fails.
    return FromBytes(asset->bytes(), asset->name());
}

// Rasterises the characters now, so a later frame does not grow the atlas.
void RequestCharacters(Font& f, std::string chars, int size, int style) {
    // Scripts pass UTF-8, while the markup parser works on UTF-16.
    const std::u16string u = engine::Utf8ToUtf16(chars);
    std::vector<engine::MarkupUnit> units;
    // The string goes through the same parser call as in HasCharacter, so both see a given text
    // split into the same units.
    engine::ParseMarkup(u, false, units);
    // Checked before the loop, so a bad style throws before the first glyph is requested and the
    // atlas is left as it was. The size is passed on without a check here.
    const auto s = Checked<FontStyle>("Font.RequestCharactersInTexture", style, 3);
    // Units of other kinds are skipped, as they are not glyphs to draw. The glyph returned is not
    // needed; the call is made for its effect on the atlas. Each size and style is a separate
    // request, so text shown at 14 and 20 needs two calls.
    for (const auto& unit : units)
        if (unit.kind == engine::UnitKind::Glyph) f.Glyph(unit.codepoint, size, s);
}

}  // namespace

// Called from RegisterEngineUi, which has registered Graphic by then.
void RegisterEngineUiText(Registry& reg) {
    // Four styles, matching the upper limit of 3 passed to Checked in Text.fontStyle and in
    // RequestCharacters. A fifth style would mean changing both literals.
    reg.Enum("FontStyle")
        .Value("Normal", int(FontStyle::Normal))
        .Value("Bold", int(FontStyle::Bold))
        .Value("Italic", int(FontStyle::Italic))
        .Value("BoldAndItalic", int(FontStyle::BoldAndItalic));
    // Two modes, hence the limit of 1 in the Text.horizontalOverflow setter.
    reg.Enum("HorizontalWrapMode")
        .Value("Wrap", int(HorizontalWrapMode::Wrap))
        .Value("Overflow", int(HorizontalWrapMode::Overflow));
    // Also two modes with a limit of 1. "Overflow" appears in both wrap enums, but each setter
    // casts to its own type and sees just the number.
    reg.Enum("VerticalWrapMode")
        .Value("Truncate", int(VerticalWrapMode::Truncate))
        .Value("Overflow", int(VerticalWrapMode::Overflow));

    // Font is a Plain object held by shared_ptr, not a Handle like the components. The loaders may
    // return nil, whereas the constructors always make an object, so valid is the thing to test on
    // a constructed font. The atlas generation is returned as a double, which holds whole numbers
    // exactly up to 2 to the power 53; a script can compare it with an earlier reading.
    reg.Class<Font>("Font", ObjectKind::Plain)
        .Constructor([] { return std::make_shared<Font>(); })
        .Constructor([](std::string name) { return std::make_shared<Font>(name); }, {"name"})
        .StaticProperty("default", [] { return Font::Default(); })
        .Static("FromBytes", &FromBytes, {"bytes", "name"})
        .Static("FromFile", &FromFile, {"path"})
        .Static("FromTextAsset", &FromTextAsset, {"asset"})
        .Property("name", [](const Font& f) { return f.name(); })
        .Property("familyName", &Font::familyName)
        .Property("valid", &Font::valid)
        .Property("texture", [](const Font& f) { return f.texture(); })
        .Property("atlasGeneration", [](const Font& f) { return double(f.atlasGeneration()); })
        .Method("HasCharacter",
                [](const Font& f, std::string c) {
                    // Decoding first lets a script pass a character that takes several bytes in
                    // UTF-8.
                    const std::u16string u = engine::Utf8ToUtf16(c);
                    std::vector<engine::MarkupUnit> units;
                    engine::ParseMarkup(u, false, units);
                    // An empty list answers false before units[0] is read. Later units are
                    // ignored, so "AB" gives the answer for "A".
                    return !units.empty() && f.HasCharacter(units[0].codepoint);
                },
                {"character"})
        .Method("RequestCharactersInTexture", &RequestCharacters, {"characters", "size", "style"});

    // Inherits the Graphic members, among them colour and vertexCount. Setters run through Text's
    // own methods instead of writing fields. alignment accepts 0 to 8, so 9 throws. lineCount,
    // characterCount and fontSizeUsedForBestFit are read from the cached text generator and not
    // from the settings of the Text itself.
    reg.Class<Text>("Text", ObjectKind::Handle)
        .Base<engine::Graphic>()
        .Property(
            "text", [](const Text& t) { return t.text(); },
            [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Property(
            "font", [](const Text& t) { return t.font(); },
            [](Text& t, FontPtr f) { t.SetFont(std::move(f)); })
        .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Property(
            "fontStyle", [](const Text& t) { return int(t.fontStyle()); },
            [](Text& t, int s) { t.SetFontStyle(Checked<FontStyle>("Text.fontStyle", s, 3)); })
        .Property("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
        .Property("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
        .Property(
            "alignment", [](const Text& t) { return int(t.alignment()); },
            [](Text& t, int a) { t.SetAlignment(Checked<TextAnchor>("Text.alignment", a, 8)); })
        .Property(
            "horizontalOverflow", [](const Text& t) { return int(t.horizontalOverflow()); },
            [](Text& t, int m) {
                // Checked runs before the setter is entered, so a bad number leaves the old mode
                // in place.
                t.SetHorizontalOverflow(
                    Checked<HorizontalWrapMode>("Text.horizontalOverflow", m, 1));
            })
        .Property(
            "verticalOverflow", [](const Text& t) { return int(t.verticalOverflow()); },
            [](Text& t, int m) {
                // Accepts 0 and 1; a 2 throws "Text.verticalOverflow: 2 is out of range (0..1)".
                t.SetVerticalOverflow(Checked<VerticalWrapMode>("Text.verticalOverflow", m, 1));
            })
        .Property("resizeTextForBestFit", &Text::resizeTextForBestFit,
                  &Text::SetResizeTextForBestFit)
        .Property("resizeTextMinSize", &Text::resizeTextMinSize, &Text::SetResizeTextMinSize)
        .Property("resizeTextMaxSize", &Text::resizeTextMaxSize, &Text::SetResizeTextMaxSize)
        .Property("preferredWidth", &Text::preferredWidth)
        .Property("preferredHeight", &Text::preferredHeight)
        .Property("pixelsPerUnit", &Text::pixelsPerUnit)
        .Property("fontSizeUsedForBestFit",
                  [](const Text& t) { return t.cachedTextGenerator().fontSizeUsedForBestFit(); })
        .Property("lineCount", [](const Text& t) { return t.cachedTextGenerator().lineCount(); })
        .Property("characterCount",
                  [](const Text& t) { return t.cachedTextGenerator().characterCount(); });
}

}  // namespace rk::script
