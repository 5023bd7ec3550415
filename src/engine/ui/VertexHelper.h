#pragma once
// Building UI meshes: vertices (position in the graphic's rect-local space, colour, uv, uv1) and
// triangles, filled quad by quad or from a stream of six vertices per quad. Graphics fill one
// in their mesh step; mesh modifiers on the same object may then rewrite it. Main thread only.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace rk::engine {

class VertexHelper {
public:
    void Clear() {
        m_vertices.clear();
        m_indices.clear();
    }
    int currentVertCount() const { return static_cast<int>(m_vertices.size()); }
    int currentIndexCount() const { return static_cast<int>(m_indices.size()); }

    void AddVert(Vector2 position, Color color, Vector2 uv) {
        m_vertices.push_back({position, color, uv});
    }
    void AddVert(Vector2 position, Color color, Vector2 uv, Vector2 uv1) {
        m_vertices.push_back({position, color, uv, uv1});
    }
    void AddVert(const Vertex& v) { m_vertices.push_back(v); }
    // Indices of vertices already added; a triangle naming a missing vertex is refused.
    bool AddTriangle(int a, int b, int c);
    // Four corners in order; adds them and the two triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(const Vertex (&corners)[4]);
    // Room for `count` quads at the end, for meshes written in bulk: returns their 4·count
    // vertices to fill in AddUIVertexQuad's corner order, their triangles already added.
    std::span<Vertex> AddQuads(size_t count);
    // Replaces the mesh with a stream of triangles, three vertices each (a quad is six).
    // A trailing partial triangle is dropped.
    void AddUIVertexTriangleStream(std::span<const Vertex> stream);
    // The mesh as a stream of triangles, three vertices each.
    std::vector<Vertex> GetUIVertexStream() const;

    bool GetVertex(int index, Vertex& out) const;
    bool SetVertex(int index, const Vertex& v);

    const std::vector<Vertex>& vertices() const { return m_vertices; }
    const std::vector<uint32_t>& indices() const { return m_indices; }

private:
    std::vector<Vertex> m_vertices;
    std::vector<uint32_t> m_indices;
};

// A component that changes a graphic's mesh after the graphic built it (outlines, shadows,
// flips). Components of the object that derive from it run in component order.
class MeshModifier {
public:
    virtual ~MeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& mesh) = 0;
};

}  // namespace rk::engine
