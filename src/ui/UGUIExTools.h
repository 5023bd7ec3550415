#pragma once
// Mesh builders for cut-out image shapes: a quad whose corners move inward along the top and
// bottom edges, a regular polygon inscribed in the rect, and a rectangle with rounded corners.
// Each takes the graphic's mesh builder and its rect in rect-local space (origin at the pivot).
// Stateless but for the scratch values of the rounded rectangle; main thread only.
#include <cstdint>

#include "engine/Math.h"
#include "engine/ui/VertexHelper.h"

namespace rk::engine {
class RectTransform;
class Sprite;
}  // namespace rk::engine

namespace rk {

// The mesh shape of cut-out images.
enum class CutOutType : int32_t {
    None = 0,
    RoundCorner = 1,
    Polygon = 2,
    RoundShape = 3,
    Customize = 4,
};

class UGUIExTools {
public:
    UGUIExTools() = delete;

    // Segment counts are kept in [kMinCornerSegments, kMaxSegments]: fewer than two segments
    // would make the corner fans name vertices that were never added, and a script value in the
    // millions would exhaust memory. Polygon sides above kMaxSegments are cut to it likewise.
    static constexpr int kMinCornerSegments = 2;
    static constexpr int kMaxSegments = 1024;

    // Zero width or height (or no sprite): the mesh is left as it is.
    static void CustomizeVertexSpriteHelper(engine::VertexHelper& vh, engine::Rect rect,
                                            const engine::Sprite* sprite, engine::Color color,
                                            float _leftTopOffect, float _leftBottomOffect,
                                            float _rightTopOffect, float _rightBottomOffect);
    static void CustomizeVertexTextureHelper(engine::VertexHelper& vh, engine::Rect rect,
                                             engine::Color color, float _leftTopOffect,
                                             float _leftBottomOffect, float _rightTopOffect,
                                             float _rightBottomOffect);
    // Cleared; fewer than three edges or a zero-size rect leave it empty.
    static void PolygonVertexHelper(engine::VertexHelper& vh, engine::Rect rect, int edges,
                                    float rotationOffset, engine::Color color);
    // Radii x top-left, y top-right, z bottom-left, w bottom-right. Cleared; a zero-size rect
    // leaves it empty (every texture coordinate would divide by zero).
    static void RoundCornerTextureHelper(engine::VertexHelper& vh, engine::Rect rect,
                                         engine::Vector4 allCornerRadius, int cornerSegments,
                                         engine::Color color, engine::Rect uvRect);

    // A raw image's mesh cut to `shape.cutOutType` from its shape fields (`allCornerRadius`,
    // `cornerSegments`, `sidesNumber`, `rotationOffset`, the four corner moves). False for None
    // and values outside the enumeration: the caller builds its ordinary quad then.
    template <class Shape>
    static bool CutOutMesh(engine::VertexHelper& vh, engine::Rect rect, const Shape& shape,
                           engine::Color color, engine::Rect uvRect) {
        switch (shape.cutOutType) {
            case CutOutType::RoundCorner:
                RoundCornerTextureHelper(vh, rect, shape.allCornerRadius, shape.cornerSegments,
                                         color, uvRect);
                return true;
            case CutOutType::Polygon:
                PolygonVertexHelper(vh, rect, shape.sidesNumber, shape.rotationOffset, color);
                return true;
            case CutOutType::RoundShape:
                vh.Clear();
                return true;
            case CutOutType::Customize:
                CustomizeVertexTextureHelper(vh, rect, color, shape.leftTopOffect,
                                             shape.leftBottomOffect, shape.rightTopOffect,
                                             shape.rightBottomOffect);
                return true;
            default:
                return false;
        }
    }

    // The same over a RectTransform's rect.
    static void CustomizeVertexSpriteHelper(engine::VertexHelper& vh,
                                            const engine::RectTransform& rectTransform,
                                            const engine::Sprite* sprite, engine::Color color,
                                            float _leftTopOffect, float _leftBottomOffect,
                                            float _rightTopOffect, float _rightBottomOffect);
    static void CustomizeVertexTextureHelper(engine::VertexHelper& vh,
                                             const engine::RectTransform& rectTransform,
                                             engine::Color color, float _leftTopOffect,
                                             float _leftBottomOffect, float _rightTopOffect,
                                             float _rightBottomOffect);
    static void PolygonVertexHelper(engine::VertexHelper& vh,
                                    const engine::RectTransform& rectTransform, int edges,
                                    float rotationOffset, engine::Color color);
    static void RoundCornerTextureHelper(engine::VertexHelper& vh,
                                         const engine::RectTransform& rectTransform,
                                         engine::Vector4 allCornerRadius, int cornerSegments,
                                         engine::Color color, engine::Rect uvRect);

    // The segment count the rounded rectangle really uses.
    static int EffectiveCornerSegments(int cornerSegments);

    // Scratch values of the last rounded-rectangle build: the pivot's y, 1 - the pivot's x, and
    // the rect's size.
    static inline float _oneMinusPy = 0;
    static inline float _oneMinusPx = 0;
    static inline float width = 0;
    static inline float height = 0;

private:
    static void AddVertsToBuffer(engine::VertexHelper& vh, const engine::Vector2* posArr,
                                 const engine::Vector2* uvArr, int count, engine::Color color,
                                 engine::Rect uvRect);
    static engine::Vector2 Cal(engine::Vector2 cornerPos, int cornerDir, float cornerRadius,
                               float radius);
    static void AddRoundCornerVertsToBuffer(engine::VertexHelper& vh, engine::Vector2 cornerPos,
                                            int cornerDir, float cornerRadius, int cornerSegments,
                                            engine::Color color, engine::Rect uvRect,
                                            engine::Rect rect);
    static void AddCrossTriangles(engine::VertexHelper& vh);
    static void AddCornerTriangles(engine::VertexHelper& vh, int startIndex, int endIndex,
                                   int index1, int index2, int index3);
};

}  // namespace rk
