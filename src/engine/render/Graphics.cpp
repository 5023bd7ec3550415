/*
 * Turns blits, texture copies, triangle lists and immediate-mode GL calls into work for the render
 * backend. A material draw resolves its target, has the shader fill a DrawState, adds the
 * texture's sampling modes and hands over the vertices. The GL calls gather their input in one
 * shared GlState: SetPass selects the material, Begin empties the vertex list, Vertex3 adds to it,
 * and End builds triangles and sends them through Graphics::DrawTriangles. That state and the
 * screen slot are unlocked statics, so calls must stay on one thread.
 */
#include "engine/render/Graphics.h"

#include <optional>
#include <vector>

#include "engine/Log.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

namespace rk::engine {

namespace {

std::shared_ptr<RenderTexture>& ScreenSlot() {
    static std::shared_ptr<RenderTexture> screen;
    return screen;
}

// An explicit target wins, then the active render texture, then the screen. The result is a
// borrowed pointer and is null when none of them is set, so callers check it.
Texture* ResolveTarget(RenderTexture* target) {
    if (target) return target;
    if (RenderTexture::active()) return RenderTexture::active().get();
    return ScreenSlot().get();
}

const Texture& TransparentTexel() {
    static const Texture texel(1, 1);
    return texel;
}

void UseTextureSampling(DrawState& state) {
    if (state.texture) {
        state.filter = state.texture->filterMode;
        state.wrap = state.texture->wrapMode;
    }
}

// Four corners in target pixels, UV 0..1 over them.
void DrawQuad(Texture& target, float x0, float y0, float x1, float y1, const DrawState& state) {
    const Vertex v[4] = {{{x0, y0}, Color::White(), {0, 0}},
                         {{x1, y0}, Color::White(), {1, 0}},
                         {{x1, y1}, Color::White(), {1, 1}},
                         {{x0, y1}, Color::White(), {0, 1}}};
    static const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    GetRenderBackend().DrawTriangles(target, v, idx, state);
}

// A blit reading the texture it writes draws from a copy.
std::optional<Texture> CopyIfSame(const Texture* source, const Texture& target) {
    // A null source never matches. Download runs first so that the duplicate is taken after the
    // backend has handed the pixels back. Callers keep the returned optional alive until their
    // draw is done, since DrawState only points into it.
    if (source != &target) return std::nullopt;
    GetRenderBackend().Download(const_cast<Texture&>(*source));
    return *source;
}

enum class GlMatrix { Pixels, Ortho };

// Material, pass, matrix, uv and colour carry over from one Begin/End pair to the next; mode is -1
// outside a pair.
struct GlState {
    std::optional<Material> material;
    int pass = 0;
    GlMatrix matrix = GlMatrix::Pixels;
    std::vector<GlMatrix> stack;
    int mode = -1;
    Vector2 uv;
    Color color = Color::White();
    std::vector<Vertex> vertices;
};

GlState& Gl() {
    static GlState gl;
    return gl;
}

}  // namespace

// Stores a copy, so the caller's material need not live until GL::End. A pass out of range leaves
// the earlier selection in force.
bool Material::SetPass(int pass) const {
    if (pass < 0 || pass >= passCount()) return false;
    Gl().material = *this;
    Gl().pass = pass;
    return true;
}

void Graphics::Blit(const Texture* source, RenderTexture* target) {
    Texture* dst = ResolveTarget(target);
    if (!dst || dst->width() <= 0 || dst->height() <= 0) {
        Log::Warning("Graphics.Blit: no target to draw into");
        return;
    }
    std::optional<Texture> copy = CopyIfSame(source, *dst);
    DrawState state;
    state.texture = copy ? &*copy : (source ? source : &TransparentTexel());
    UseTextureSampling(state);
    state.blend = BlendMode::Replace;
    DrawQuad(*dst, 0, 0, float(dst->width()), float(dst->height()), state);
}

void Graphics::Blit(const Texture* source, RenderTexture* target, const Material& material,
                    int pass) {
    Texture* dst = ResolveTarget(target);
    if (!dst || dst->width() <= 0 || dst->height() <= 0) {
        Log::Warning("Graphics.Blit: no target to draw into");
        return;
    }
    // A negative pass means the first one, not a run through all passes.
    if (pass < 0) pass = 0;
    if (pass >= material.passCount()) {
        Log::Warning("Graphics.Blit: the shader has no pass " + std::to_string(pass));
        return;
    }
    std::optional<Texture> copy = CopyIfSame(source, *dst);
    DrawState state;
    material.shader()->SetUpPass(material, pass, state);
    // Set after SetUpPass, because the source must override whatever texture the shader chose; the
    // sampling modes are then read from the texture really drawn.
    state.texture = copy ? &*copy : (source ? source : &TransparentTexel());
    UseTextureSampling(state);
    // The rectangle holds two corners as fractions of the target: (0, 0, 0.5, 1) on 200 x 100
    // pixels covers x 0..100 and y 0..100. UVs still run 0..1 over it, so the whole source is
    // squeezed in.
    const Vector4 r = material.shader()->BlitRect(material);
    const float w = float(dst->width()), h = float(dst->height());
    DrawQuad(*dst, r.x * w, r.y * h, r.z * w, r.w * h, state);
}

void Graphics::CopyTexture(const Texture& source, Texture& target) {
    if (source.width() != target.width() || source.height() != target.height()) {
        Log::Warning("Graphics.CopyTexture: the textures differ in size");
        return;
    }
    GetRenderBackend().Copy(source, {0, 0, source.width(), source.height()}, target, 0, 0);
}

void Graphics::CopyTexture(const Texture& source, int sourceX, int sourceY, int width, int height,
                           Texture& target, int targetX, int targetY) {
    if (width <= 0 || height <= 0) return;
    GetRenderBackend().Copy(source, {sourceX, sourceY, width, height}, target, targetX, targetY);
}

void Graphics::DrawTriangles(Texture& target, std::span<const Vertex> vertices,
                             std::span<const uint32_t> indices, const Material& material, int pass,
                             const RectInt* scissor) {
    // Unlike Blit, a negative pass draws nothing, and no warning is logged.
    if (pass < 0 || pass >= material.passCount()) return;
    DrawState state;
    material.shader()->SetUpPass(material, pass, state);
    UseTextureSampling(state);
    if (scissor) {
        state.scissor = true;
        state.scissorRect = *scissor;
    }
    std::optional<Texture> copy = CopyIfSame(state.texture, target);
    if (copy) state.texture = &*copy;
    GetRenderBackend().DrawTriangles(target, vertices, indices, state);
}

void Graphics::Clear(RenderTexture* target, Color color) {
    if (Texture* dst = ResolveTarget(target)) GetRenderBackend().Clear(*dst, color);
}

const std::shared_ptr<RenderTexture>& Graphics::ScreenTarget() {
    return ScreenSlot();
}

void Graphics::SetScreenTarget(std::shared_ptr<RenderTexture> target) {
    ScreenSlot() = std::move(target);
}

// Also forgets the selected material, so GL::End only warns until SetPass is called again.
void Graphics::ResetState() {
    ScreenSlot().reset();
    RenderTexture::SetActive(nullptr);
    Gl() = GlState{};
}

void GL::PushMatrix() {
    Gl().stack.push_back(Gl().matrix);
}

// Popping an empty stack keeps the current matrix.
void GL::PopMatrix() {
    GlState& gl = Gl();
    if (gl.stack.empty()) return;
    gl.matrix = gl.stack.back();
    gl.stack.pop_back();
}

void GL::LoadOrtho() {
    Gl().matrix = GlMatrix::Ortho;
}

void GL::LoadPixelMatrix() {
    Gl().matrix = GlMatrix::Pixels;
}

// Drops vertices left by an unfinished batch but keeps the current uv and colour.
void GL::Begin(int mode) {
    GlState& gl = Gl();
    gl.mode = mode;
    gl.vertices.clear();
}

void GL::TexCoord2(float u, float v) {
    Gl().uv = {u, v};
}

void GL::Color(::rk::engine::Color color) {
    Gl().color = color;
}

// Takes the uv and colour current at this moment, so both must be set before the vertex; the third
// coordinate is ignored.
void GL::Vertex3(float x, float y, float) {
    GlState& gl = Gl();
    gl.vertices.push_back({{x, y}, gl.color, gl.uv});
}

void GL::End() {
    GlState& gl = Gl();
    const int mode = gl.mode;
    gl.mode = -1;
    if (!gl.material) {
        Log::Warning("GL.End: no material pass was selected (Material.SetPass)");
        return;
    }
    Texture* dst = ResolveTarget(nullptr);
    if (!dst || dst->width() <= 0 || dst->height() <= 0) {
        Log::Warning("GL.End: no target to draw into");
        return;
    }
    std::vector<Vertex> v = std::move(gl.vertices);
    gl.vertices.clear();
    // The matrix in force at End applies to the whole batch, whatever was loaded when the vertices
    // were added. Under Ortho, x 0.5 on a target 200 wide becomes 100.
    if (gl.matrix == GlMatrix::Ortho)
        for (Vertex& p : v)
            p.position = {p.position.x * dst->width(), p.position.y * dst->height()};
    std::vector<uint32_t> idx;
    if (mode == QUADS) {
        // Leftover vertices are dropped: with 6, q = 0 passes and q = 4 fails (7 < 6), giving one
        // quad. Adding to q rather than subtracting from size() avoids unsigned wraparound on
        // short lists.
        for (uint32_t q = 0; q + 3 < v.size(); q += 4)
            idx.insert(idx.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
    } else if (mode == TRIANGLES) {
        for (uint32_t t = 0; t + 2 < v.size(); t += 3) idx.insert(idx.end(), {t, t + 1, t + 2});
    } else {
        Log::Warning("GL.End: unknown drawing mode " + std::to_string(mode));
        return;
    }
    Graphics::DrawTriangles(*dst, v, idx, *gl.material, gl.pass);
}

}  // namespace rk::engine
