#pragma once
// A set of point particles, each with its own size, drawn as one square per
// particle turned toward the camera. The particle locations are the
// Geometry's vertices; normals and colours (optional) are per particle.
//
// The squares live in a private quad mesh (four corners and two triangles per
// particle) built once, when the set is constructed or loaded. Each draw
// rewrites the corners of the active particles from the renderer's camera:
// for particle i, with s = size[i] * size adjust, L and U the camera's left
// and up axes and R the set's world rotation, P = (U + L) R and M = (U - L) R
// as row vectors,
//     quad vertex 4i   = X - sP   texture (0, 0)
//     quad vertex 4i+1 = X + sM   texture (0, 1)
//     quad vertex 4i+2 = X + sP   texture (1, 1)
//     quad vertex 4i+3 = X - sM   texture (1, 0)
// and triangles (4i, 4i+1, 4i+2), (4i, 4i+2, 4i+3). Particles at or beyond the
// active quantity keep the corners they last had; a particle that was never
// active sits at its location (a degenerate, invisible square).
//
// The quad mesh is drawn under its own world transform, which is never
// updated and stays the identity: its corners are world coordinates. A set is
// therefore drawn in place only while its own world transform is the
// identity (the client's dust keeps it so). The quad mesh is not a link: it
// is never saved, registered, reported to the loader or found by name, and it
// dies with its set.
//
// A renderer that addresses quad vertices with 16-bit indices can draw at
// most MAX_DRAWN particles (65,536 quad vertices); refusing larger sets is
// that renderer's business, not this class's.
//
// Contract relied on by the particle controller and the client's dust (keep
// it stable): the full constructor; read and write access to the active
// quantity, the sizes (in place) and the size adjust; read access to the quad
// mesh; Draw overridable (a subclass calls Particles::Draw first). The
// controller writes the locations (Geometry's vertices), normals, sizes, size
// adjust and the local transform in place, and never changes the vertex
// quantity; the model bound stays Geometry's (locations only, sizes left
// out).

#include "engine/core/FieldList.h"
#include "engine/core/Geometry.h"
#include "engine/core/TriMesh.h"

#include <array>
#include <memory>

namespace Tnx {

class Camera;

class Particles : public Streamed<Particles, Geometry> {
    TNX_DECLARE_TYPE
public:
    static constexpr int MAX_DRAWN = 16384;

    // The stream's default object: no particles, active quantity 0, size
    // adjust 0, no quad mesh, every flag false.
    Particles();
    // Takes over the arrays (locations and sizes of quantity elements;
    // normals and colours may be null). Active quantity = quantity, size
    // adjust 1; the quad mesh gets texture coordinates for each unit whose
    // flag is set (the bump flag gives bump coordinates).
    Particles(int quantity, Vector3* locations, Vector3* normals, ColorRGB* colors, float* sizes, bool useTexture0,
              bool useTexture1, bool useTexture2, bool useTexture3, bool useTextureBump);
    ~Particles() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("active quantity =", s.m_activeQuantity);
        v.Field("size adjust =", s.m_sizeAdjust);
        v.Field("use texture0 =", s.m_useTexture[0]);
        // One size per particle, without a count of its own.
        v.Array(s.m_sizes, s.GetVertexQuantity(), "particle sizes do not fit in the bytes left");
        // The other units' flags exist from layout 1.04 on.
        if (v.Since(1, 4)) {
            v.Field("use texture1 =", s.m_useTexture[1]);
            v.Field("use texture2 =", s.m_useTexture[2]);
            v.Field("use texture3 =", s.m_useTexture[3]);
            v.Field("use textureB =", s.m_useTexture[BUMP_UNIT]);
        }
        v.ShowChild([&s] { return s.BuildSizeList(); });
        // A complete record gets its squares.
        if (v.Good()) v.AfterLoad(s, [](auto& particles) { particles.BuildQuads(); });
    }

    // Geometry's, the sizes and the quad mesh.
    int GetMemorySize() const override;

    // Rewrites the corners from the renderer's camera (none: the corners
    // stay as they were), applies the effective states, then the renderer's
    // particle operation.
    void Draw(Renderer& renderer) override;

    // The corners of the first ActiveInRange() particles (see above).
    void ComputeQuadCorners(const Camera& camera);

    // As stored (and saved) whatever its value.
    int GetActiveQuantity() const { return m_activeQuantity; }
    void SetActiveQuantity(int quantity) { m_activeQuantity = quantity; }
    // The active quantity clamped into [0, vertex quantity]: the number of
    // particles any pass may touch.
    int ActiveInRange() const;
    // One size per particle (vertex-quantity floats); null on the stream's
    // default object.
    float* GetSizes() const { return m_sizes.get(); }
    float GetSizeAdjust() const { return m_sizeAdjust; }
    void SetSizeAdjust(float sizeAdjust) { m_sizeAdjust = sizeAdjust; }
    // Null only on the stream's default object before its load.
    TriMesh* GetQuadMesh() const { return m_quadMesh.get(); }
    // Units 0..3, or BUMP_UNIT.
    bool UsesTexture(int unit) const { return m_useTexture[static_cast<std::size_t>(unit)]; }

private:
    // Builds the quad mesh from the locations, normals, colours and flags,
    // every corner at its particle's location (construction and load).
    void BuildQuads();
    // "sizes", then one line per particle.
    std::unique_ptr<PrintTree> BuildSizeList() const;

    int m_activeQuantity = 0;
    std::unique_ptr<float[]> m_sizes;
    float m_sizeAdjust = 0.0f;
    RefPointer<TriMesh> m_quadMesh;
    std::array<bool, TEXTURE_ARRAYS> m_useTexture{};
};

} // namespace Tnx
