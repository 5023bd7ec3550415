#pragma once
// Drawing entry points: full-target blits, region copies, meshes into a target, and the immediate
// quads of GL (orthographic 0..1 over the active target). All coordinates put (0, 0) at the
// bottom left (texture coordinates and pixels alike; docs/render.md). Main thread only.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/Math.h"
#include "engine/render/RenderBackend.h"

namespace rk::engine {

class Material;
class RenderTexture;
class Texture;

class Graphics {
public:
    // Draws the whole source stretched over the target (null target: the active render texture,
    // else the screen). Without a material the source replaces the target's pixels; with one,
    // the material's shader decides where it lands (BlitRect) and how it blends, and the source
    // is the material's "_MainTex" for the draw. A null source samples as transparent black.
    // `pass` -1 runs pass 0.
    static void Blit(const Texture* source, RenderTexture* target);
    static void Blit(const Texture* source, RenderTexture* target, const Material& material,
                     int pass = -1);

    // Copies a whole texture into another of the same size (nothing, with a warning, otherwise).
    static void CopyTexture(const Texture& source, Texture& target);
    // Copies a region: pixels, (0, 0) at the bottom left of each texture; the parts outside
    // either texture are skipped.
    static void CopyTexture(const Texture& source, int sourceX, int sourceY, int width, int height,
                            Texture& target, int targetX, int targetY);

    // Triangles of a UI mesh into the target, positions in target pixels (see Vertex).
    static void DrawTriangles(Texture& target, std::span<const Vertex> vertices,
                              std::span<const uint32_t> indices, const Material& material,
                              int pass = 0, const RectInt* scissor = nullptr);

    // Every pixel of the target (null: the active one, else the screen) becomes `color`.
    static void Clear(RenderTexture* target, Color color);

    // The frame that target-less drawing goes to; made by the engine when a frame is asked for
    // (a screenshot, a window, a golden test). Null when none is.
    static const std::shared_ptr<RenderTexture>& ScreenTarget();
    static void SetScreenTarget(std::shared_ptr<RenderTexture> target);

    // Drops the screen frame, the active render texture and any half-given GL drawing: a new
    // Engine starts from nothing.
    static void ResetState();
};

// Immediate drawing into RenderTexture::active() (else the screen) with the material selected
// by Material::SetPass. Vertices between Begin and End; a quad is four corners in order.
class GL {
public:
    static constexpr int TRIANGLES = 4;
    static constexpr int QUADS = 7;

    static void PushMatrix();
    static void PopMatrix();
    // Positions (0, 0) .. (1, 1) cover the target, (0, 0) at its bottom left.
    static void LoadOrtho();
    // Positions in target pixels.
    static void LoadPixelMatrix();
    static void Begin(int mode);
    static void TexCoord2(float u, float v);
    static void Color(::rk::engine::Color color);
    // Adds a vertex with the last texture coordinate and colour; z is ignored.
    static void Vertex3(float x, float y, float z);
    // Draws what was given since Begin.
    static void End();
};

}  // namespace rk::engine
