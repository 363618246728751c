#pragma once
// A set of points: the Geometry's vertices, of which a leading number are
// active. The renderer draws every vertex whatever the active quantity; the
// point controller moves only the active ones. The index array 0..n-1 is
// rebuilt whenever the vertices are set or loaded and is never saved.
//
// Contract relied on by the point controller (keep it stable): read and
// write access to the active quantity; the controller writes the vertices
// and normals in place and never changes the vertex quantity.

#include "engine/core/FieldList.h"
#include "engine/core/Geometry.h"

#include <memory>

namespace Tnx {

class Polypoint : public Streamed<Polypoint, Geometry> {
    TNX_DECLARE_TYPE
public:
    // The stream's default object: no points, active quantity 0.
    Polypoint();
    // Takes over the arrays; active quantity = vertexQuantity.
    Polypoint(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0);
    ~Polypoint() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // The label keeps its own trailing blank: "active =  5".
        v.Field("active = ", s.m_activeQuantity);
        if (v.Good()) v.AfterLoad(s, [](auto& loaded) { loaded.BuildIndices(); });
    }

    // Geometry's and the index array.
    int GetMemorySize() const override;

    // The effective states, then the renderer's point operation.
    void Draw(Renderer& renderer) override;
    // Points have no normals to compute.
    void ComputeModelNormals() override;

    // As stored (and saved) whatever its value.
    int GetActiveQuantity() const { return m_activeQuantity; }
    void SetActiveQuantity(int quantity) { m_activeQuantity = quantity; }
    // The active quantity clamped into [0, vertex quantity]: the number of
    // points any pass may touch.
    int ActiveInRange() const;
    // 0, 1, ..., n-1; null on the stream's default object.
    const int* GetIndices() const { return m_indices.get(); }

private:
    void BuildIndices();

    int m_activeQuantity = 0;
    std::unique_ptr<int[]> m_indices;
};

} // namespace Tnx
