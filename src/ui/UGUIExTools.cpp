/*
 * Fills a vertex helper with the vertices and triangles of a cut quad, a regular polygon or a
 * rounded rectangle. Positions are relative to the pivot, and texture coordinates are derived from
 * each position's place in the rect, so a moved corner cuts the picture and does not squeeze it.
 * The rounded rectangle first adds twelve fixed points, then the inner arc points corner by
 * corner, and last the triangles, which name vertices by index; the order of the vertex calls must
 * therefore match the index arithmetic. The RectTransform overloads only fetch the rect and
 * forward.
 */
#include "ui/UGUIExTools.h"

#include <algorithm>
#include <cmath>

#include "engine/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace rk {

using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::Vector4;
using engine::VertexHelper;

namespace {

constexpr float kDegToRad = 0.017453292f;

// Vertex colours are stored at 8 bits per channel.
float Channel8(float c) {
    if (!(c > 0)) return 0;  // NaN too
    if (c >= 1) return 1;
    // Snaps to the nearest of 256 steps: 0.5 becomes 128/255, about 0.502.
    return std::round(c * 255.0f) / 255.0f;
}

Color VertexColor(Color c) {
    return {Channel8(c.r), Channel8(c.g), Channel8(c.b), Channel8(c.a)};
}

// True when either side is exactly zero, which guards the divisions by width and height; negative
// sizes pass.
bool Empty(Rect r) {
    return !(r.width != 0) || !(r.height != 0);
}

}  // namespace

// 1 becomes 2 and 5000 becomes 1024. The corner index arithmetic relies on the result being at
// least 2.
int UGUIExTools::EffectiveCornerSegments(int cornerSegments) {
    return std::clamp(cornerSegments, kMinCornerSegments, kMaxSegments);
}

void UGUIExTools::CustomizeVertexSpriteHelper(VertexHelper& vh, Rect rect,
                                              const engine::Sprite* sprite, Color color,
                                              float _leftTopOffect, float _leftBottomOffect,
                                              float _rightTopOffect, float _rightBottomOffect) {
    // These checks come before Clear, so a rejected call keeps the previous mesh; a missing or
    // zero-size texture counts as a rejection too.
    if (Empty(rect) || !sprite || !sprite->texture()) return;
    const auto& tex = sprite->texture();
    if (tex->width() <= 0 || tex->height() <= 0) return;
    vh.Clear();
    const float w = rect.width, h = rect.height;
    // rect.x is minus the pivot's share of the width, so this recovers the pivot as a fraction: x
    // = -50 with width 200 gives 0.25.
    const float px = -rect.x / w, py = -rect.y / h;
    const float L = rect.xMin(), R = rect.xMax(), B = rect.yMin(), T = rect.yMax();
    const Vector4 outer = sprite->outerUV();
    const float su = sprite->rect().width / float(tex->width());
    const float sv = sprite->rect().height / float(tex->height());
    // Bottom-left, top-left, top-right, bottom-right. A positive move goes inward on either side;
    // heights stay on the rect's edges.
    const Vector2 pos[4] = {{L + _leftBottomOffect, B},
                            {L + _leftTopOffect, T},
                            {R - _rightTopOffect, T},
                            {R - _rightBottomOffect, B}};
    const Color c = VertexColor(color);
    for (const Vector2& p : pos) {
        // The su * px term undoes the pivot shift in p.x. For a sprite 64 wide in a 256 texture,
        // outer u from 0.5 to 0.75 and pivot 0.5, the left edge gives 0.125 + 0.5 - 0.125 = 0.5.
        const Vector2 uv{su * px + outer.x + (outer.z - outer.x) * p.x / w,
                         sv * py + outer.y + (outer.w - outer.y) * p.y / h};
        vh.AddVert(p, c, uv);
    }
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(0, 2, 3);
}

void UGUIExTools::CustomizeVertexTextureHelper(VertexHelper& vh, Rect rect, Color color,
                                               float _leftTopOffect, float _leftBottomOffect,
                                               float _rightTopOffect, float _rightBottomOffect) {
    if (Empty(rect)) return;
    vh.Clear();
    const float w = rect.width, h = rect.height;
    const float L = rect.xMin(), R = rect.xMax(), B = rect.yMin(), T = rect.yMax();
    const Vector2 pos[4] = {{L + _leftBottomOffect, B},
                            {L + _leftTopOffect, T},
                            {R - _rightTopOffect, T},
                            {R - _rightBottomOffect, B}};
    const Color c = VertexColor(color);
    // The middle of the texture lies at the pivot: with a centred pivot and width 200, x runs from
    // -100 to 100 and u from 0 to 1.
    for (const Vector2& p : pos) vh.AddVert(p, c, {0.5f + p.x / w, 0.5f + p.y / h});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(0, 2, 3);
}

void UGUIExTools::PolygonVertexHelper(VertexHelper& vh, Rect rect, int edges, float rotationOffset,
                                      Color color) {
    // Cleared before the checks, so unlike the quads a rejected polygon leaves no old mesh behind.
    vh.Clear();
    if (edges < 3 || Empty(rect)) return;
    edges = std::min(edges, kMaxSegments);
    const float w = rect.width, h = rect.height;
    const float px = -rect.x / w, py = -rect.y / h;
    // An odd count starts at the top, so a triangle points up; an even one starts at the right.
    const float start = (edges % 2 == 1 ? 90.0f : 0.0f) + rotationOffset;
    const Color c = VertexColor(color);
    for (int i = 0; i < edges; ++i) {
        const float angle = (start + 360.0f / float(edges) * float(i)) * kDegToRad;
        // w * (0.5 - px) is the rect's centre seen from the pivot. Each axis has its own half
        // size, so in a rect that is not square the corners lie on an ellipse.
        const float x = w * (0.5f - px) + 0.5f * w * std::cos(angle);
        const float y = h * (0.5f - py) + 0.5f * h * std::sin(angle);
        vh.AddVert({x, y}, c, {px + x / w, py + y / h});
    }
    // A fan around vertex 0, enough because the polygon is convex: five edges give (0,1,2),
    // (0,2,3) and (0,3,4).
    for (int j = 2; j < edges; ++j) vh.AddTriangle(0, j - 1, j);
}

void UGUIExTools::RoundCornerTextureHelper(VertexHelper& vh, Rect rect, Vector4 allCornerRadius,
                                           int cornerSegments, Color color, Rect uvRect) {
    vh.Clear();
    const float w = rect.width, h = rect.height;
    // The scratch values are written before the empty check, so they describe an empty rect as
    // well.
    _oneMinusPy = Empty(rect) ? 0 : -rect.y / h;
    _oneMinusPx = Empty(rect) ? 0 : 1 + rect.x / w;
    width = w;
    height = h;
    if (Empty(rect)) return;
    const int n = EffectiveCornerSegments(cornerSegments);
    const float r0 = allCornerRadius.x, r1 = allCornerRadius.y, r2 = allCornerRadius.z,
                r3 = allCornerRadius.w;
    const float L = rect.xMin(), R = rect.xMax(), B = rect.yMin(), T = rect.yMax();
    // Points 0 to 7 run clockwise along the outline from the top-left arc's upper end, two per
    // corner. Points 8 to 11 are the arc centres: top-left, top-right, bottom-right, bottom-left.
    const Vector2 pos[12] = {
        {L + r0, T},      {R - r1, T},      {R, T - r1},      {R, B + r3},
        {R - r3, B},      {L + r2, B},      {L, B + r2},      {L, T - r0},
        {L + r0, T - r0}, {R - r1, T - r1}, {R - r3, B + r3}, {L + r2, B + r2},
    };
    // The same twelve points as fractions of the rect, in the same order; uvRect is applied when
    // they are added.
    const Vector2 uv[12] = {
        {r0 / w, 1},          {1 - r1 / w, 1},
        {1, 1 - r1 / h},      {1, r3 / h},
        {1 - r3 / w, 0},      {r2 / w, 0},
        {0, r2 / h},          {0, 1 - r0 / h},
        {r0 / w, 1 - r0 / h}, {1 - r1 / w, 1 - r1 / h},
        {1 - r3 / w, r3 / h}, {r2 / w, r2 / h},
    };
    const Color c = VertexColor(color);
    AddVertsToBuffer(vh, pos, uv, 12, c, uvRect);
    // Each call adds n - 1 vertices, bottom-left before bottom-right. With n = 4 the corners take
    // 12-14, 15-17, 18-20 and 21-23, the ranges passed to AddCornerTriangles below.
    AddRoundCornerVertsToBuffer(vh, pos[8], 0, r0, n, c, uvRect, rect);
    AddRoundCornerVertsToBuffer(vh, pos[9], 1, r1, n, c, uvRect, rect);
    AddRoundCornerVertsToBuffer(vh, pos[11], 2, r2, n, c, uvRect, rect);
    AddRoundCornerVertsToBuffer(vh, pos[10], 3, r3, n, c, uvRect, rect);
    AddCrossTriangles(vh);
    AddCornerTriangles(vh, 12, n + 10, 7, 0, 8);
    AddCornerTriangles(vh, n + 11, 2 * n + 9, 1, 2, 9);
    AddCornerTriangles(vh, 2 * n + 10, 3 * n + 8, 5, 6, 11);
    AddCornerTriangles(vh, 3 * n + 9, 4 * n + 7, 3, 4, 10);
}

void UGUIExTools::AddVertsToBuffer(VertexHelper& vh, const Vector2* posArr, const Vector2* uvArr,
                                   int count, Color color, Rect uvRect) {
    for (int i = 0; i < count; ++i) {
        const Vector2 uv{uvRect.x + uvRect.width * uvArr[i].x,
                         uvRect.y + uvRect.height * uvArr[i].y};
        vh.AddVert(posArr[i], color, uv);
    }
}

// Here `radius` is an angle in radians and `cornerRadius` the length. From 0 to 90 degrees each
// direction sweeps clockwise along its own corner; direction 0 goes from the left edge up to the
// top edge.
Vector2 UGUIExTools::Cal(Vector2 cornerPos, int cornerDir, float cornerRadius, float radius) {
    const float s = std::sin(radius) * cornerRadius, co = std::cos(radius) * cornerRadius;
    switch (cornerDir) {
        case 0:
            return {cornerPos.x - co, cornerPos.y + s};
        case 1:
            return {cornerPos.x + s, cornerPos.y + co};
        case 2:
            return {cornerPos.x - s, cornerPos.y - co};
        default:
            return {cornerPos.x + co, cornerPos.y - s};
    }
}

void UGUIExTools::AddRoundCornerVertsToBuffer(VertexHelper& vh, Vector2 cornerPos, int cornerDir,
                                              float cornerRadius, int cornerSegments, Color color,
                                              Rect uvRect, Rect rect) {
    if (cornerSegments < 2) return;
    const float step = 90.0f / float(cornerSegments);
    float angle = 0;
    // Only the points between the arc's ends are added, as the ends are among the twelve: four
    // segments give 22.5, 45 and 67.5 degrees.
    for (int k = 1; k < cornerSegments; ++k) {
        angle += step;
        const Vector2 p = Cal(cornerPos, cornerDir, cornerRadius, angle * kDegToRad);
        const Vector2 norm{(p.x - rect.xMin()) / rect.width, (p.y - rect.yMin()) / rect.height};
        vh.AddVert(p, color, {uvRect.x + uvRect.width * norm.x, uvRect.y + uvRect.height * norm.y});
    }
}

// Two triangles each for the top, right, bottom, left and centre rectangles, leaving the four
// corner squares to the fans.
void UGUIExTools::AddCrossTriangles(VertexHelper& vh) {
    static constexpr int kTris[10][3] = {{0, 1, 9},   {9, 8, 0},  {9, 2, 3},  {3, 10, 9},
                                         {11, 10, 4}, {4, 5, 11}, {7, 8, 11}, {11, 6, 7},
                                         {8, 9, 10},  {10, 11, 8}};
    for (const auto& t : kTris) vh.AddTriangle(t[0], t[1], t[2]);
}

// Fans one corner around its centre `index3`, from arc end `index1` through the inner points to
// `index2`. With two segments start equals end, the loop adds nothing and the two outer triangles
// fill the corner.
void UGUIExTools::AddCornerTriangles(VertexHelper& vh, int startIndex, int endIndex, int index1,
                                     int index2, int index3) {
    vh.AddTriangle(index1, startIndex, index3);
    vh.AddTriangle(endIndex, index2, index3);
    for (int k = startIndex; k < endIndex; ++k) vh.AddTriangle(k, k + 1, index3);
}

// The rect is read at the call, so a later resize needs a rebuild.
void UGUIExTools::CustomizeVertexSpriteHelper(VertexHelper& vh,
                                              const engine::RectTransform& rectTransform,
                                              const engine::Sprite* sprite, Color color, float lt,
                                              float lb, float rt, float rb) {
    CustomizeVertexSpriteHelper(vh, rectTransform.rect(), sprite, color, lt, lb, rt, rb);
}

void UGUIExTools::CustomizeVertexTextureHelper(VertexHelper& vh,
                                               const engine::RectTransform& rectTransform,
                                               Color color, float lt, float lb, float rt,
                                               float rb) {
    CustomizeVertexTextureHelper(vh, rectTransform.rect(), color, lt, lb, rt, rb);
}

void UGUIExTools::PolygonVertexHelper(VertexHelper& vh, const engine::RectTransform& rectTransform,
                                      int edges, float rotationOffset, Color color) {
    PolygonVertexHelper(vh, rectTransform.rect(), edges, rotationOffset, color);
}

void UGUIExTools::RoundCornerTextureHelper(VertexHelper& vh,
                                           const engine::RectTransform& rectTransform,
                                           Vector4 allCornerRadius, int cornerSegments, Color color,
                                           Rect uvRect) {
    RoundCornerTextureHelper(vh, rectTransform.rect(), allCornerRadius, cornerSegments, color,
                             uvRect);
}

}  // namespace rk
