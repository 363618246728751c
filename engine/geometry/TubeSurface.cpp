/*
 * Builds the tube once, in the constructor. Build fills the vertex positions, then the normals
 * derived from those positions, the texture coordinates and the triangle indices, hands the new
 * arrays to SetVertexData and computes the model bound. Every helper assumes the same layout:
 * vertex (i, j) sits at i (S + 1) + j, and there are M strips when closed or M - 1 when open. The
 * counts passed to SetVertexData must therefore match what each helper allocates. The curve and
 * radial function are used only by ComputeVertices.
 */
#include "engine/geometry/TubeSurface.h"

#include "engine/core/DebugOutput.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Tnx {

TNX_IMPLEMENT_TYPE(TubeSurface, TriMesh)

TubeSurface::TubeSurface(std::unique_ptr<ParametricCurve> medial, RadialFunction radial, bool closed,
                         int medialSamples, int sliceSamples, bool sampleByArcLength, bool wantNormals,
                         const Vector3& up, const Vector2& uvMin, const Vector2& uvMax)
    : m_medial(std::move(medial)), m_radial(radial), m_closed(closed), m_medialSamples(medialSamples),
      m_sliceSamples(sliceSamples), m_sampleByArcLength(sampleByArcLength), m_wantNormals(wantNormals), m_up(up),
      m_uvMin(uvMin), m_uvMax(uvMax)
{
    // The ring spacing divides by M (closed) or M - 1 (open), the ring by S.
    if (!m_medial || !m_radial || sliceSamples < 1 || medialSamples < (closed ? 1 : 2)) {
        OutputDebugString("TubeSurface: cannot sweep " + std::to_string(medialSamples) + " medial and " +
                          std::to_string(sliceSamples) + " slice samples; the tube stays empty\n");
        return;
    }
    Build();
}

TubeSurface::~TubeSurface() = default;

void TubeSurface::Build()
{
    Vector3* vertices = ComputeVertices();
    Vector3* normals = m_wantNormals ? ComputeNormals(vertices) : nullptr;
    // A closed tube gets one more strip, joining ring M - 1 to the copied ring M. For M = 4 and S
    // = 8, open gives 3 strips, 9 * 4 = 36 vertices and 48 triangles; closed gives 4 strips, 45
    // vertices and 64 triangles.
    const int strips = m_closed ? m_medialSamples : m_medialSamples - 1;
    SetVertexData((m_sliceSamples + 1) * (strips + 1), vertices, normals, nullptr, ComputeTextures(),
                  2 * strips * m_sliceSamples, ComputeConnectivity());
    ComputeModelBound();
}

Vector3* TubeSurface::ComputeVertices() const
{
    const int s = m_sliceSamples;
    const int m = m_medialSamples;
    std::vector<float> cosines(static_cast<std::size_t>(s + 1));
    std::vector<float> sines(static_cast<std::size_t>(s + 1));
    // Angles step by 2π / S, so S = 4 gives 0, π/2, π and 3π/2. The table is computed once and
    // reused for every ring.
    for (int j = 0; j < s; ++j) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(s);
        cosines[static_cast<std::size_t>(j)] = std::cos(angle);
        sines[static_cast<std::size_t>(j)] = std::sin(angle);
    }
    cosines[static_cast<std::size_t>(s)] = cosines[0];
    sines[static_cast<std::size_t>(s)] = sines[0];

    const int rings = m_closed ? m + 1 : m;
    auto* vertices = new Vector3[static_cast<std::size_t>((s + 1) * rings)];
    const float tMin = m_medial->GetMinTime();
    const float tRange = m_medial->GetMaxTime() - tMin;
    // Open tubes divide by M - 1 so the last ring lands on the curve's end. Closed tubes divide by
    // M because ring M, the copy of ring 0, takes the end. Over t in [0, 3] with M = 4, open gives
    // 0, 1, 2, 3 and closed gives 0, 0.75, 1.5, 2.25.
    const float spacing = static_cast<float>(m_closed ? m : m - 1);
    const float totalLength = m_sampleByArcLength ? m_medial->GetTotalLength() : 0.0f;
    for (int i = 0; i < m; ++i) {
        // By arc length, ring i sits i / spacing of the way along the curve's total length, and
        // GetTime returns the parameter at that length.
        const float t = m_sampleByArcLength
                            ? m_medial->GetTime(static_cast<float>(i) * totalLength / spacing, 32, 1e-6f)
                            : tMin + static_cast<float>(i) * tRange / spacing;
        const float radius = m_radial(t);
        Vector3 position;
        Vector3 tangent;
        Vector3 normal;
        Vector3 binormal;
        // The binormal is perpendicular to both the tangent and up, and the normal completes the
        // frame, so each ring lies in the plane perpendicular to the tangent.
        if (m_up != Vector3::ZERO) {
            position = m_medial->GetPosition(t);
            tangent = m_medial->GetTangent(t);
            binormal = tangent.UnitCross(m_up);
            normal = binormal.UnitCross(tangent);
        } else {
            m_medial->GetFrame(t, position, tangent, normal, binormal);
        }
        Vector3* ring = vertices + i * (s + 1);
        for (int j = 0; j < s; ++j) {
            const auto k = static_cast<std::size_t>(j);
            ring[j] = position + radius * (cosines[k] * normal + sines[k] * binormal);
        }
        // Column S repeats column 0, so the seam can carry u = 1 while sharing the position of u =
        // 0.
        ring[s] = ring[0];
    }
    if (m_closed) {
        for (int j = 0; j <= s; ++j) vertices[m * (s + 1) + j] = vertices[j];
    }
    return vertices;
}

Vector3* TubeSurface::ComputeNormals(const Vector3* vertices) const
{
    const int s = m_sliceSamples;
    const int m = m_medialSamples;
    const int rings = m_closed ? m + 1 : m;
    auto* normals = new Vector3[static_cast<std::size_t>((s + 1) * rings)];
    auto at = [&](int i, int j) { return vertices[i * (s + 1) + j]; };
    // Across the ring: V(i, j-1) - V(i, j+1), j - 1 wrapping to S - 1.
    auto across = [&](int i, int j) { return at(i, j > 0 ? j - 1 : s - 1) - at(i, j + 1); };
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < s; ++j) {
            Vector3 along;
            if (m_closed) {
                // Ring 0's predecessor is ring M - 1; ring M - 1's successor is the copy of ring 0.
                along = at(i > 0 ? i - 1 : m - 1, j) - at(i + 1, j);
            } else if (i == 0) {
                // The open ends have no neighbour on one side, so they use a one-sided difference
                // over their end strip.
                along = at(0, j) - at(1, j);
            } else if (i == m - 1) {
                along = at(m - 2, j) - at(m - 1, j);
            } else {
                along = at(i - 1, j) - at(i + 1, j);
            }
            // The normal is the normalised cross product of the difference around the ring and the
            // difference along the tube.
            normals[i * (s + 1) + j] = across(i, j).UnitCross(along);
        }
        normals[i * (s + 1) + s] = normals[i * (s + 1)];
    }
    if (m_closed) {
        for (int j = 0; j <= s; ++j) normals[m * (s + 1) + j] = normals[j];
    }
    return normals;
}

Vector2* TubeSurface::ComputeTextures() const
{
    const int s = m_sliceSamples;
    const int strips = m_closed ? m_medialSamples : m_medialSamples - 1;
    auto* textures = new Vector2[static_cast<std::size_t>((s + 1) * (strips + 1))];
    const Vector2 range = m_uvMax - m_uvMin;
    for (int i = 0; i <= strips; ++i) {
        // v runs from uvMin.y on ring 0 to uvMax.y on the last ring, which for a closed tube is
        // the copied ring M.
        const float v = m_uvMin.y + static_cast<float>(i) / static_cast<float>(strips) * range.y;
        for (int j = 0; j <= s; ++j) {
            const float u = m_uvMin.x + static_cast<float>(j) / static_cast<float>(s) * range.x;
            textures[i * (s + 1) + j] = Vector2(u, v);
        }
    }
    return textures;
}

std::int32_t* TubeSurface::ComputeConnectivity() const
{
    const int s = m_sliceSamples;
    const int strips = m_closed ? m_medialSamples : m_medialSamples - 1;
    // Each quad takes six indices and each strip has S quads: three indices for each of Build's 2
    // * strips * S triangles.
    auto* connectivity = new std::int32_t[6 * static_cast<std::size_t>(strips) * static_cast<std::size_t>(s)];
    std::int32_t* out = connectivity;
    for (int i = 0; i < strips; ++i) {
        const int a = i * (s + 1);
        const int b = a + s + 1;
        // Each quad between ring a and the next ring b gives the triangles (a+j, b+j, a+j+1) and
        // (a+j+1, b+j, b+j+1). With S = 4 the first quad is (0, 5, 1) and (1, 5, 6). The seam
        // column means j + 1 never has to wrap.
        for (int j = 0; j < s; ++j) {
            *out++ = a + j;
            *out++ = b + j;
            *out++ = a + j + 1;
            *out++ = a + j + 1;
            *out++ = b + j;
            *out++ = b + j + 1;
        }
    }
    return connectivity;
}

// ---- Stream ----------------------------------------------------------------------

int TubeSurface::GetMemorySize() const { return TriMesh::GetMemorySize() + 52; }

} // namespace Tnx
