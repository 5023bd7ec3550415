// The CPU rasteriser against Mesa's llvmpipe on the same scene, in the same run: 2,000
// alpha-blended, bilinear-sampled 64x64 textured quads into a 1280x720 target, one thread each
// (llvmpipe through EGL without a display, LP_NUM_THREADS=1). The two pictures are compared
// within a per-channel tolerance before any time is reported. Prints the time ratio
// (goal: ours at most half of llvmpipe's; at most 1.5x).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/Rasterizer.h"
#include "engine/render/Texture.h"

namespace {

using rk::engine::BlendMode;
using rk::engine::Color;
using rk::engine::DrawState;
using rk::engine::FilterMode;
using rk::engine::Texture;
using rk::engine::Vertex;
using rk::engine::WrapMode;

// Draws one fixed scene with the project's rasteriser and with an OpenGL ES context, and times
// both. TheScene builds the geometry and texture once for the two sides; GlPeer uploads them in
// Start, so its Draw only clears, draws and waits. The registered benchmarks run first, then
// CompareSideBySide reads the peer's picture back, checks it against ours and times the two in
// turn. Both stages share the object from Peer, which is null when set-up failed; then the GL half
// is skipped and our benchmark still runs.
constexpr int kWidth = 1280, kHeight = 720, kQuads = 2000, kSize = 64;
// In steps of an 8-bit channel: a difference of 3 still counts as equal, 4 does not.
constexpr int kTolerance = 3;

struct Scene {
    Texture texture{kSize, kSize};
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
};

// A soft disc with a colour ramp: alpha from 0 to 255 across the quad, so blending matters.
const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const float dx = x + 0.5f - kSize / 2.0f, dy = y + 0.5f - kSize / 2.0f;
                const float r = std::sqrt(dx * dx + dy * dy) / (kSize / 2.0f);
                // The slope of 320 makes an opaque core: alpha is held at 255 up to about r = 0.2
                // and reaches 0 at r = 1. In the corners r is about 1.39, which would give a
                // negative value, hence the clamp.
                const int a = std::clamp(int(std::lround((1.0f - r) * 320.0f)), 0, 255);
                // Each term stays within its own byte: x * 4 and y * 4 end at 252, and 255 - x * 2
                // falls no lower than 129.
                s.texture.SetPixel(x, y,
                                   uint32_t(x * 4) << 24 | uint32_t(y * 4) << 16 |
                                       uint32_t(255 - x * 2) << 8 | uint32_t(a));
            }
        // A fixed seed and a generator that relies on unsigned wrap-around give the same quads on
        // each run, so times from different runs describe the same work.
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int q = 0; q < kQuads; ++q) {
            // Quarter-pixel positions: no pixel centre lies exactly on an edge, so the two fill
            // conventions cannot differ.
            const float x = float(next() % ((kWidth - kSize) * 4)) / 4.0f + 0.25f;
            // The largest draw gives 2623 / 4 + 0.25 = 656, so the quad ends at 720 at most and
            // lies wholly inside the target. The same sum for x ends at 1216 + 64 = 1280.
            const float y = float(next() % ((kHeight - kSize) * 4)) / 4.0f + 0.25f;
            const uint32_t c = next();
            // Seven bits over 254 give 0 to 0.5, so each colour channel lies between 0.5 and 1.
            // Six bits over 252 give 0 to 0.25, so alpha lies between 0.75 and 1.
            const Color tint(0.5f + float(c & 127) / 254.0f, 0.5f + float((c >> 8) & 127) / 254.0f,
                             0.5f + float((c >> 16) & 127) / 254.0f,
                             0.75f + float((c >> 24) & 63) / 252.0f);
            const uint32_t base = uint32_t(s.vertices.size());
            s.vertices.push_back({{x, y}, tint, {0, 0}});
            s.vertices.push_back({{x + kSize, y}, tint, {1, 0}});
            s.vertices.push_back({{x + kSize, y + kSize}, tint, {1, 1}});
            s.vertices.push_back({{x, y + kSize}, tint, {0, 1}});
            // Two triangles share the diagonal from base to base + 2. The order of the quads
            // matters as well, because blending depends on what was drawn before.
            s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        return s;
    }();
    return scene;
}

// Clears to transparent black first, as the peer's Draw does, so the clear is part of the timed
// work on both sides and no earlier picture shows through.
void DrawOurs(Texture& target) {
    const Scene& s = TheScene();
    std::memset(target.Pixels().data(), 0, target.Pixels().size());
    DrawState state;
    state.texture = &s.texture;
    state.filter = FilterMode::Bilinear;
    state.wrap = WrapMode::Clamp;
    state.blend = BlendMode::Alpha;
    rk::engine::RasterizeTriangles(target, s.vertices, s.indices, state);
}

// ---- the llvmpipe peer

struct GlPeer {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0, fbo = 0, colour = 0, texture = 0, vbo = 0, ibo = 0;
    // Empty means the peer is usable; Peer decides by this string alone, so a failing path in
    // Start has to go through Fail.
    std::string error;
    std::string renderer;

    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }

    // Returns 0 on a compile error, a name GL never gives to a real shader.
    static GLuint Compile(GLenum kind, const char* src) {
        GLuint sh = glCreateShader(kind);
        glShaderSource(sh, 1, &src, nullptr);
        glCompileShader(sh);
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        return ok ? sh : 0;
    }

    // The order matters: GL calls need the current context, uniforms need the program in use, and
    // Draw relies on the program, framebuffer, texture and buffers that are left bound here.
    bool Start() {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return Fail("no eglGetPlatformDisplayEXT");
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return Fail("no surfaceless EGL display");
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                      EGL_DONT_CARE, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglChooseConfig(display, configAttrs, &config, 1, &count) || count == 0)
            return Fail("no GLES 3 config");
        const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, ctxAttrs);
        // No window or pbuffer surface exists, so all drawing has to go to the framebuffer object
        // made below.
        if (context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return Fail("cannot make a surfaceless GLES 3 context current");
        renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));

        // Positions arrive in pixels and are scaled to -1..1, so x = 640 becomes 0. There is no
        // flip here: y = 0 lands on GL's bottom row, which Read then stores last.
        const char* vs = R"(#version 300 es
            layout(location = 0) in vec2 pos; layout(location = 1) in vec4 col;
            layout(location = 2) in vec2 uv;
            uniform vec2 size; out vec4 vcol; out vec2 vuv;
            void main() { vcol = col; vuv = uv; gl_Position = vec4(pos / size * 2.0 - 1.0, 0, 1); })";
        const char* fs = R"(#version 300 es
            precision highp float; in vec4 vcol; in vec2 vuv; uniform sampler2D tex;
            out vec4 outColour;
            void main() { outColour = texture(tex, vuv) * vcol; })";
        GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
        if (!v || !f) return Fail("shader compile failed");
        program = glCreateProgram();
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "size"), float(kWidth), float(kHeight));

        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kWidth, kHeight);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return Fail("framebuffer incomplete");
        glViewport(0, 0, kWidth, kHeight);

        // GL's first texture row is t = 0, the bottom; ours are stored top first.
        const Scene& s = TheScene();
        // Row 0 of the upload comes from row 63 of our texture. Without the swap the colour ramp
        // would be sampled upside down.
        std::vector<uint8_t> flipped(s.texture.Pixels().size());
        for (int y = 0; y < kSize; ++y)
            std::memcpy(&flipped[size_t(y) * kSize * 4],
                        &s.texture.Pixels()[size_t(kSize - 1 - y) * kSize * 4], kSize * 4);
        glActiveTexture(GL_TEXTURE0);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     flipped.data());
        // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
        // incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);

        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices.size() * sizeof(Vertex)),
                     s.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The vertices are uploaded as they lie in memory, so the component counts and float type
        // given here must match the fields of Vertex; offsetof follows a change in their order.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, color)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, uv)));
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * 4), s.indices.data(),
                     GL_STATIC_DRAW);
        glEnable(GL_BLEND);
        // Alpha has its own source factor of 1, so coverage builds up: 0.5 over 0.5 gives 0.75,
        // where the colour factors would give 0.5. The picture check compares the alpha channel
        // too.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        // GL keeps an error until it is asked for, so this one check covers the calls above it.
        return glGetError() == GL_NO_ERROR || Fail("GL error during set-up");
    }

    void Draw() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(TheScene().indices.size()), GL_UNSIGNED_INT, nullptr);
        // Waits until the picture is complete; without it the timing would cover little more than
        // queuing the commands.
        glFinish();
    }

    // Stored top row first, as our textures are.
    Texture Read() {
        std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint8_t> flipped(rows.size());
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&flipped[size_t(y) * kWidth * 4],
                        &rows[size_t(kHeight - 1 - y) * kWidth * 4], size_t(kWidth) * 4);
        return Texture(kWidth, kHeight, std::move(flipped));
    }

    ~GlPeer() {
        if (display != EGL_NO_DISPLAY) {
            // The context is released first, because EGL puts off destroying one that is still
            // current.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
            eglTerminate(display);
        }
    }
};

// The first call starts the peer and prints the reason if that fails; later calls return the same
// result without another try. The object is kept until the process ends.
GlPeer* Peer() {
    static GlPeer* peer = [] {
        auto* p = new GlPeer;
        if (!p->Start()) std::printf("llvmpipe peer unavailable: %s\n", p->error.c_str());
        return p;
    }();
    return peer->error.empty() ? peer : nullptr;
}

void BM_CpuRasteriser(benchmark::State& state) {
    Texture target(kWidth, kHeight);
    for (auto _ : state) {
        DrawOurs(target);
        benchmark::DoNotOptimize(target.Pixels().data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_CpuRasteriser)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Llvmpipe(benchmark::State& state) {
    // Fetched before the timed loop, so context creation and uploads are not counted.
    GlPeer* peer = Peer();
    if (!peer) {
        state.SkipWithError("no llvmpipe peer");
        return;
    }
    for (auto _ : state) peer->Draw();
    state.SetItemsProcessed(state.iterations() * kQuads);
}
// Wall time is needed because llvmpipe can rasterise on a thread of its own, whose work the
// calling thread's CPU time would miss.
BENCHMARK(BM_Llvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes a plain function pointer, so the lambdas passed in capture nothing and get their object
// through arg.
double Seconds(void (*f)(void*), void* arg) {
    auto t0 = std::chrono::steady_clock::now();
    f(arg);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void CompareSideBySide() {
    GlPeer* peer = Peer();
    if (!peer) return;
    Texture ours(kWidth, kHeight);
    DrawOurs(ours);
    peer->Draw();
    const Texture theirs = peer->Read();
    int worst = 0;
    size_t over = 0;
    for (size_t i = 0; i < ours.Pixels().size(); ++i) {
        const int d = std::abs(int(ours.Pixels()[i]) - int(theirs.Pixels()[i]));
        worst = std::max(worst, d);
        over += d > kTolerance;
    }
    const size_t channels = ours.Pixels().size();
    std::printf("raster pictures: worst channel difference %d, %zu of %zu channels beyond %d\n",
                worst, over, channels, kTolerance);
    // Accepts up to one channel in a thousand beyond the tolerance: of 1280 x 720 x 4 = 3,686,400
    // channels, 3,686 may differ.
    if (over * 1000 > channels) {
        std::printf("raster comparison: the pictures differ; no ratio reported\n");
        if (const char* dir = std::getenv("REELKIT_BENCH_OUT")) {
            ours.SaveAsPng(std::string(dir) + "/raster_ours.png");
            theirs.SaveAsPng(std::string(dir) + "/raster_llvmpipe.png");
        }
        return;
    }
    std::vector<double> a, b;
    for (int i = 0; i < 9; ++i) {
        // The two take turns, so a slow spell of the machine tends to hit both and not just one
        // side.
        a.push_back(Seconds([](void* t) { DrawOurs(*static_cast<Texture*>(t)); }, &ours));
        b.push_back(Seconds([](void* p) { static_cast<GlPeer*>(p)->Draw(); }, peer));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Index 4 of the nine sorted times is the median, which a single disturbed run cannot shift
    // far.
    const double ma = a[a.size() / 2], mb = b[b.size() / 2];
    std::printf(
        "2,000 blended 64x64 quads at 1280x720, one thread (median of 9): ours %.1f ms, "
        "llvmpipe (%s) %.1f ms, ours / llvmpipe %.2fx (aim <= 0.5x, at most 1.5x)\n",
        ma * 1e3, peer->renderer.c_str(), mb * 1e3, ma / mb);
}

}  // namespace

int main(int argc, char** argv) {
    // llvmpipe reads these when the display starts: one rasteriser thread, never a GPU.
    setenv("LP_NUM_THREADS", "1", 1);
    // The last argument replaces a value already set in the environment. Peer is first called
    // further down, so the display starts with these settings.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Runs whichever benchmarks the command line selected, and starts the peer itself if none of
    // them did.
    CompareSideBySide();
    benchmark::Shutdown();
    return 0;
}
