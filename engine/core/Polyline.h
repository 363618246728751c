#pragma once
// A strip of line segments through the Geometry's vertices: (v[i], v[i+1])
// for every vertex but the last, and (v[n-1], v[0]) as well when the line is
// closed. The index array 0..n-1 is rebuilt whenever the vertices are set or
// loaded and is never saved; the renderer builds its own segment list.

#include "engine/core/FieldList.h"
#include "engine/core/Geometry.h"

#include <memory>

namespace Tnx {

class Polyline : public Streamed<Polyline, Geometry> {
    TNX_DECLARE_TYPE
public:
    // The stream's default object: no vertices, open.
    Polyline();
    // Takes over the arrays (no texture units beyond 0, no bump coordinates).
    Polyline(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0, bool closed);
    ~Polyline() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("closed =", s.m_closed);
        if (v.Good()) v.AfterLoad(s, [](auto& loaded) { loaded.BuildIndices(); });
    }

    // Geometry's and the index array.
    int GetMemorySize() const override;

    // The effective states, then the renderer's line operation.
    void Draw(Renderer& renderer) override;
    // Each inner vertex gets unit(-(unit(prev - v) + unit(next - v))): the
    // normal points away from the inside of the bend and is zero on a
    // straight stretch (a short vector is left as it is, not scaled up). A
    // closed line treats its ends alike with the wrapped neighbours; an open
    // one copies the neighbouring normal to each end. Nothing happens without
    // a normal array; fewer than two vertices get zero normals.
    void ComputeModelNormals() override;

    // Geometry's SetVertexData with units 1-3 and bump coordinates removed;
    // the index array is rebuilt.
    void SetVertexData(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
                       bool closed);

    bool GetClosed() const { return m_closed; }
    void SetClosed(bool closed) { m_closed = closed; }
    // The ends of the segment that starts at vertex i (0 <= i < n; the last
    // vertex starts a segment only on a closed line).
    void GetSegment(int i, Vector3& end0, Vector3& end1) const;
    // 0, 1, ..., n-1; null on the stream's default object.
    const int* GetIndices() const { return m_indices.get(); }

private:
    void BuildIndices();

    bool m_closed = false;
    std::unique_ptr<int[]> m_indices;
};

} // namespace Tnx
