/*
 * Appends to and rewrites a vertex list and an index list that together form a triangle mesh.
 * Quads share corners through indices, while the stream form repeats a vertex for each triangle
 * that uses it. Converting to a stream and back therefore keeps the triangles but loses the
 * sharing.
 */
#include "engine/ui/VertexHelper.h"

namespace rk::engine {

bool VertexHelper::AddTriangle(int a, int b, int c) {
    const int n = currentVertCount();
    // Checking before the casts matters: a negative index would turn into a huge unsigned one.
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) return false;
    m_indices.insert(m_indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)});
    return true;
}

void VertexHelper::AddUIVertexQuad(const Vertex (&corners)[4]) {
    const int start = currentVertCount();
    for (const Vertex& v : corners) m_vertices.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

std::span<Vertex> VertexHelper::AddQuads(size_t count) {
    const size_t firstVertex = m_vertices.size(), firstIndex = m_indices.size();
    m_vertices.resize(firstVertex + count * 4);
    m_indices.resize(firstIndex + count * 6);
    uint32_t* t = m_indices.data() + firstIndex;
    for (size_t q = 0; q < count; ++q, t += 6) {
        // With 8 vertices present, the first new quad gets indices 8, 9, 10, 10, 11, 8.
        const uint32_t b = uint32_t(firstVertex + q * 4);
        t[0] = b, t[1] = b + 1, t[2] = b + 2, t[3] = b + 2, t[4] = b + 3, t[5] = b;
    }
    // The span points into m_vertices, so fill it before adding more vertices, which may
    // reallocate.
    return {m_vertices.data() + firstVertex, count * 4};
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const Vertex> stream) {
    Clear();
    // A stream of 8 vertices keeps 6.
    const size_t whole = stream.size() - stream.size() % 3;
    for (size_t i = 0; i < whole; ++i) {
        m_vertices.push_back(stream[i]);
        m_indices.push_back(uint32_t(i));
    }
}

std::vector<Vertex> VertexHelper::GetUIVertexStream() const {
    std::vector<Vertex> out;
    out.reserve(m_indices.size());
    for (uint32_t i : m_indices) out.push_back(m_vertices[i]);
    return out;
}

bool VertexHelper::GetVertex(int index, Vertex& out) const {
    if (index < 0 || index >= currentVertCount()) return false;
    out = m_vertices[size_t(index)];
    return true;
}

bool VertexHelper::SetVertex(int index, const Vertex& v) {
    if (index < 0 || index >= currentVertCount()) return false;
    m_vertices[size_t(index)] = v;
    return true;
}

}  // namespace rk::engine
