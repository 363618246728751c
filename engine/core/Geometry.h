#pragma once
// Abstract base of every drawable: per-vertex arrays (positions, normals,
// colours, texture coordinates of four units and a bump-map unit), the
// model-space bound, and the twelve effective render states the render-state
// pass resolves for it. Draw hands those states to the renderer; a derived
// class then issues its own draw call.
//
// The arrays are owned: constructor and SetVertexData take over what they are
// given (allocated with new[]), each array holding vertex-capacity elements.
// Passing an array the geometry already holds keeps it. The vertex quantity
// (what is drawn, saved and picked) may be lowered below that capacity and
// restored again; level-of-detail meshes do. Arrays created later are always
// made for the full capacity.

#include "engine/core/ColorRGB.h"
#include "engine/core/Spatial.h"
#include "engine/core/Vector2.h"

#include <array>

namespace Tnx {

class Geometry : public Streamed<Geometry, Spatial> {
    TNX_DECLARE_TYPE
public:
    // Texture-coordinate arrays: units 0 to 3, then the bump-map unit.
    static constexpr int TEXTURE_ARRAYS = 5;
    static constexpr int BUMP_UNIT = 4;

    class PickResult : public Spatial::PickResult {
    public:
        using Spatial::PickResult::PickResult;
    };

    ~Geometry() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        static constexpr const char* DOES_NOT_FIT = "vertex data does not fit in the bytes left";
        // A load reads the count into the quantity; the walks that only read
        // (save, size, print) take the count the record holds.
        int recorded = s.GetStreamedVertexQuantity();
        int& q = RecordedCount(s.m_vertexQuantity, recorded);
        v.Show("model bound =", s.modelBound);
        v.Count("vertex quantity =", q, sizeof(Vector3));
        // A loaded geometry's arrays are made for the count it read.
        v.AfterLoad(s, [](Geometry& g) { g.m_vertexCapacity = g.m_vertexQuantity; });
        v.Array(s.m_vertices, q, DOES_NOT_FIT);
        v.OptionalArray(s.m_normals, q, DOES_NOT_FIT);
        v.OptionalArray(s.m_colors, q, DOES_NOT_FIT);
        v.OptionalArray(s.m_textures[0], q, DOES_NOT_FIT);
        // Units 1 to 3 and the bump unit exist from layout 1.03 on.
        if (v.Since(1, 3)) {
            for (std::size_t unit = 1; unit < TEXTURE_ARRAYS; ++unit) {
                v.OptionalArray(s.m_textures[unit], q, DOES_NOT_FIT);
            }
        }
        // Stored, never recomputed: authored bounds survive.
        v.Field(nullptr, s.modelBound);
        v.ShowChild([&s] { return s.BuildVertexList(); });
    }

    int GetMemorySize() const override;

    // Applies the effective states when the render-state pass has reached
    // this drawable (its alpha slot is set); derived classes call it first.
    void Draw(Renderer& renderer) override;
    // The model bound moved into the world.
    void ComputeWorldBound() override;
    void ResolveRenderStates(StateStack& stack) override;

    virtual void ComputeModelBound();
    virtual void ComputeModelNormals();

    // Each array that differs from the held one replaces it (the held one is
    // freed); the model bound is recomputed when new, non-null vertices
    // arrive. Quantity and capacity both become vertexQuantity.
    void SetVertexData(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors,
                       Vector2* texture0, Vector2* texture1, Vector2* texture2, Vector2* texture3,
                       Vector2* textureBump);
    // New zeroed arrays of the new size for the arrays that exist (none for a
    // quantity <= 0); the bound is kept. Quantity and capacity both become
    // vertexQuantity.
    void Reallocate(int vertexQuantity);

    int GetVertexQuantity() const { return m_vertexQuantity; }
    // Lowers (or restores) the number of vertices drawn, saved and picked,
    // clamped into 0..GetVertexCapacity(); the arrays stay as they are.
    void SetVertexQuantity(int quantity);
    // The number of vertices the arrays were made for.
    int GetVertexCapacity() const { return m_vertexCapacity; }
    Vector3* GetVertices() const { return m_vertices.get(); }
    Vector3* GetNormals() const { return m_normals.get(); }
    ColorRGB* GetColors() const { return m_colors.get(); }
    // Units 0..3, or BUMP_UNIT.
    Vector2* GetTextures(int unit) const { return m_textures[static_cast<std::size_t>(unit)].get(); }

    BoundingSphere modelBound;
    // Indexed by state type; empty until the render-state pass runs.
    const RefPointer<RenderState>* GetStates() const { return m_states.data(); }

protected:
    Geometry() = default;
    // Takes the arrays (vertices required). Bump coordinates without colours
    // get a zeroed colour array; the model bound is computed.
    Geometry(int vertexQuantity, Vector3* vertices, Vector3* normals, ColorRGB* colors, Vector2* texture0,
             Vector2* texture1 = nullptr, Vector2* texture2 = nullptr, Vector2* texture3 = nullptr,
             Vector2* textureBump = nullptr);

    // The vertex count Save, GetStreamSize, GetMemorySize and the print tree
    // use: the current quantity. A class that draws fewer vertices than it
    // keeps may stream another count, up to the vertex capacity.
    virtual int GetStreamedVertexQuantity() const { return m_vertexQuantity; }
    // For field lists: the quantity itself when the walk may write it (a
    // load), else the count the record holds.
    static int& RecordedCount(int& quantity, int&) { return quantity; }
    static int& RecordedCount(const int&, int& recorded) { return recorded; }

private:
    void ComputeBoundFromVertices();
    // One line per vertex with all its arrays, under "vertices".
    std::unique_ptr<PrintTree> BuildVertexList() const;

    int m_vertexQuantity = 0;
    int m_vertexCapacity = 0;
    std::unique_ptr<Vector3[]> m_vertices;
    std::unique_ptr<Vector3[]> m_normals;
    std::unique_ptr<ColorRGB[]> m_colors;
    std::array<std::unique_ptr<Vector2[]>, TEXTURE_ARRAYS> m_textures;
    std::array<RefPointer<RenderState>, RenderState::MAX_STATE> m_states;
};

} // namespace Tnx
