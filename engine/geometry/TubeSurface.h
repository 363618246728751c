#pragma once
// A triangle mesh swept along a medial curve: at M samples of the curve a
// ring of S vertices (plus a seam copy of the first) lies around it at the
// radius a radial function gives for the curve parameter. A closed tube adds
// ring M as a copy of ring 0. Rings are spaced evenly in the parameter or in
// arc length; ring frames come from an up vector or, when that is zero, from
// the curve's own frame (which collapses on straight pieces).
//
// Vertex (i, j) is at i (S + 1) + j; texture coordinates span [uv min, uv max]
// with u across the rings and v along the tube. The triangles wind so that
// their right-hand normals point into the tube, against the vertex normals.
//
// Files carry the finished mesh and the parameters, not the curve: a loaded
// tube is a fixed mesh.

#include "engine/core/ParametricCurve.h"
#include "engine/core/TriMesh.h"

#include <memory>

namespace Tnx {

class TubeSurface : public Streamed<TubeSurface, TriMesh> {
    TNX_DECLARE_TYPE
public:
    using RadialFunction = float (*)(float t);

    TubeSurface() = default;
    // Takes the curve and builds the mesh. Counts it cannot build from (no
    // slice sample, fewer than 2 medial samples open or 1 closed) and a
    // missing curve or radial function leave an empty mesh and a debug line.
    TubeSurface(std::unique_ptr<ParametricCurve> medial, RadialFunction radial, bool closed, int medialSamples,
                int sliceSamples, bool sampleByArcLength, bool wantNormals, const Vector3& up, const Vector2& uvMin,
                const Vector2& uvMax);
    ~TubeSurface() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("closed =", s.m_closed);
        v.Field("medial samples=", s.m_medialSamples);
        v.Field("slice samples=", s.m_sliceSamples);
        v.Field("sample by arc length =", s.m_sampleByArcLength);
        v.Field("want normals =", s.m_wantNormals);
        v.Field("up vector =", s.m_up);
        v.Field("uv min =", s.m_uvMin);
        v.Field("uv max =", s.m_uvMax);
        // A loaded tube is a fixed mesh: no curve, no radial function.
        v.AfterLoad(s, [](TubeSurface& tube) {
            tube.m_medial.reset();
            tube.m_radial = nullptr;
        });
    }

    int GetMemorySize() const override;

    const ParametricCurve* GetMedial() const { return m_medial.get(); }
    RadialFunction GetRadial() const { return m_radial; }
    bool IsClosed() const { return m_closed; }
    int GetMedialSamples() const { return m_medialSamples; }
    int GetSliceSamples() const { return m_sliceSamples; }
    bool SamplesByArcLength() const { return m_sampleByArcLength; }
    bool WantsNormals() const { return m_wantNormals; }
    const Vector3& GetUpVector() const { return m_up; }
    const Vector2& GetUVMin() const { return m_uvMin; }
    const Vector2& GetUVMax() const { return m_uvMax; }

private:
    void Build();
    Vector3* ComputeVertices() const;
    Vector3* ComputeNormals(const Vector3* vertices) const;
    Vector2* ComputeTextures() const;
    std::int32_t* ComputeConnectivity() const;

    std::unique_ptr<ParametricCurve> m_medial;
    RadialFunction m_radial = nullptr;
    bool m_closed = false;
    std::int32_t m_medialSamples = 0;
    std::int32_t m_sliceSamples = 0;
    bool m_sampleByArcLength = false;
    bool m_wantNormals = false;
    Vector3 m_up;
    Vector2 m_uvMin;
    Vector2 m_uvMax;
};

} // namespace Tnx
