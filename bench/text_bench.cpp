// Text rebuilds: 1,000 dirty texts of 40 characters on one canvas, rebuilt in one frame (layout
// and mesh, no drawing), with warm glyph caches and with a fresh font (every glyph through
// FreeType), against a plain uncached FreeType loop that loads and advances every glyph of the
// same strings. Goal: the warm rebuild at least 5x cheaper than the loop. Prints microseconds per
// text, FreeType's share of each rebuild and the ratio after the run.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "engine/Engine.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace {

using namespace rk::engine;

constexpr int kTexts = 1000;
constexpr int kLength = 40;
// Used for the Text components and for the plain FreeType loop alike, so both sides work at the
// same size.
constexpr int kSize = 18;

// The seed is fixed, so every process builds the same strings and results can be compared between
// runs. The unsigned multiplication wraps around by definition.
std::vector<std::string> Strings() {
    const char* words[] = {"WIN",   "bet",  "spin",  "jackpot", "bonus", "free", "x2",   "coins",
                           "1,250", "mega", "lucky", "seven",   "reels", "gold", "9,999"};
    std::vector<std::string> out;
    uint32_t seed = 7;
    for (int i = 0; i < kTexts; ++i) {
        std::string s;
        // Words are added until the string has at least 40 characters, then it is cut. At 38
        // characters, a space and "jackpot" make 46, and the resize keeps only the "j".
        while (s.size() < kLength) {
            seed = seed * 1664525u + 1013904223u;
            if (!s.empty()) s += ' ';
            // The index comes from the upper 16 bits, because the low bits of such a generator
            // repeat after short periods.
            s += words[(seed >> 16) % std::size(words)];
        }
        s.resize(kLength);
        out.push_back(std::move(s));
    }
    return out;
}

// One canvas with a Text child for each string. The font is set separately, so the same objects
// can be rebuilt with a warm font or a new one.
struct Screen {
    Engine engine;
    Canvas* canvas = nullptr;
    std::vector<Text*> texts;

    explicit Screen(const std::vector<std::string>& strings) {
        engine.GetScreen().SetResolution(1280, 720);
        SceneObject* root = SceneObject::Create("canvas", nullptr, true);
        canvas = root->AddComponent<Canvas>();
        for (size_t i = 0; i < strings.size(); ++i) {
            SceneObject* o = SceneObject::Create("t", root->transform(), true);
            auto* rt = dynamic_cast<RectTransform*>(o->transform());
            rt->SetSizeDelta({400, 24});
            // Three columns at x -400, 0 and 400, and 30 rows 24 apart from y -360. Text 100 falls
            // in column 1, row 33 % 30 = 3, at (0, -288). Positions repeat every 90 texts.
            rt->SetAnchoredPosition({float(i % 3) * 400 - 400, float(i / 3 % 30) * 24 - 360});
            auto* t = o->AddComponent<Text>();
            t->SetText(strings[i]);
            t->SetFontSize(kSize);
            t->SetAlignment(TextAnchor::MiddleCenter);
            texts.push_back(t);
        }
    }
    void SetFont(const std::shared_ptr<Font>& f) {
        for (Text* t : texts) t->SetFont(f);
    }
    // Marks every text dirty first, so each call redoes all of them, and calls the canvas directly
    // to keep the rest of an engine frame out of the timing.
    void Rebuild() {
        for (Text* t : texts) t->SetVerticesDirty();
        canvas->RebuildGraphics();
    }
};

// Built on the first call and shared by the three benchmarks, which each call it before their
// timed loop.
const std::vector<std::string>& TheStrings() {
    static const std::vector<std::string> s = Strings();
    return s;
}

// Filled by the benchmarks and read by the closing report. The library may call a benchmark
// several times while it settles the iteration count; each call overwrites the last, and zero
// means it never ran.
double g_warmNs = 0, g_coldNs = 0, g_loopNs = 0, g_coldFreeTypeShare = 0, g_warmFreeTypeShare = 0;

void BM_WarmRebuild(benchmark::State& state) {
    Screen s(TheStrings());
    auto font = Font::FromFile(Font::DefaultFacePath());
    s.SetFont(font);
    s.Rebuild();  // warms the caches
    // The font's counter keeps adding up, so the time spent in the warming rebuild is subtracted
    // later.
    const uint64_t ft0 = font->freetypeNanoseconds();
    const auto start = std::chrono::steady_clock::now();
    int64_t n = 0;
    for (auto _ : state) {
        s.Rebuild();
        ++n;
    }
    const double total =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // Nanoseconds for one rebuild of all the texts. For example, 2,000,000 ns is 2,000 us, or 2 us
    // per text.
    g_warmNs = total / double(n);
    g_warmFreeTypeShare = double(font->freetypeNanoseconds() - ft0) / total;
    state.counters["us_per_text"] = g_warmNs / 1000.0 / kTexts;
}
BENCHMARK(BM_WarmRebuild)->Unit(benchmark::kMillisecond);

// Every glyph rasterised afresh: a new font for each frame.
void BM_ColdRebuild(benchmark::State& state) {
    Screen s(TheStrings());
    // The face is read from disk once; each new font is then made from these bytes in memory.
    std::ifstream in(Font::DefaultFacePath(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    double total = 0, freetype = 0;
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto font = Font::FromBytes(bytes, "cold");
        s.SetFont(font);
        state.ResumeTiming();
        // A separate clock, started after the font is in place, gives a total in the same unit as
        // the FreeType counter, so their quotient is the share.
        const auto start = std::chrono::steady_clock::now();
        s.Rebuild();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                     .count();
        // Taken whole, with no earlier reading subtracted, because this font served only this
        // rebuild.
        freetype += double(font->freetypeNanoseconds());
        ++n;
    }
    g_coldNs = total / double(n);
    g_coldFreeTypeShare = freetype / total;
    state.counters["us_per_text"] = g_coldNs / 1000.0 / kTexts;
}
BENCHMARK(BM_ColdRebuild)->Unit(benchmark::kMillisecond);

// The peer: FreeType alone, no cache: load (hinted outline) and advance every glyph.
void BM_PlainFreeTypeLoop(benchmark::State& state) {
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    FT_New_Face(lib, Font::DefaultFacePath().c_str(), 0, &face);
    // A width of 0 tells FreeType to use the height for both, here 18 pixels.
    FT_Set_Pixel_Sizes(face, 0, kSize);
    const auto& strings = TheStrings();
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Advances are in 1/64 pixel, so 640 means 10 pixels.
        FT_Pos pen = 0;
        for (const std::string& s : strings)
            for (unsigned char c : s) {
                // The strings are plain ASCII, so each byte is one character code. FreeType
                // returns 0 on success; a glyph that fails to load adds nothing.
                if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) pen += face->glyph->advance.x;
            }
        // Without a use of the sum, the compiler would be free to drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(pen);
        ++n;
    }
    g_loopNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(n);
    state.counters["us_per_text"] = g_loopNs / 1000.0 / kTexts;
    // The face belongs to the library object, so it has to be released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_PlainFreeTypeLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return rk::bench::RunBenchmarks(argc, argv, [] {
        // A benchmark filter can leave either value at zero, and the ratio needs both. The cold
        // figure is optional, so its absence drops only its own line.
        if (g_warmNs <= 0 || g_loopNs <= 0) return;
        std::printf("warm rebuild: %.2f us per text, FreeType share %.1f%%\n",
                    g_warmNs / 1000.0 / kTexts, g_warmFreeTypeShare * 100);
        if (g_coldNs > 0)
            std::printf("cold rebuild: %.2f us per text, FreeType share %.1f%%\n",
                        g_coldNs / 1000.0 / kTexts, g_coldFreeTypeShare * 100);
        std::printf("plain FreeType loop: %.2f us per text\n", g_loopNs / 1000.0 / kTexts);
        // The goal is tested on the unrounded ratio: 4.96 prints as 5.0x and still counts as not
        // met.
        const double ratio = g_loopNs / g_warmNs;
        std::printf("warm rebuild is %.1fx cheaper than the loop (goal 5x): %s\n", ratio,
                    ratio >= 5 ? "met" : "NOT MET");
    });
}
