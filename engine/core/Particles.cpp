/*
 * Draws a point set as camera-facing squares. Construction builds a triangle mesh with four
 * vertices and two triangles per particle. Each draw first places the active particles' four
 * corners around their locations from the camera axes, then the renderer draws the object.
 * Per-particle normals and colors are copied to all four corners, and texture coordinates are made
 * only for the units asked for. The active quantity and the sizes array decide which squares are
 * placed and how large they are.
 */
#include "engine/core/Particles.h"

#include "engine/core/Camera.h"
#include "engine/core/Renderer.h"

#include <algorithm>

namespace Tnx {

TNX_IMPLEMENT_TYPE(Particles, Geometry)

Particles::Particles() = default;

Particles::Particles(int quantity, Vector3* locations, Vector3* normals, ColorRGB* colors, float* sizes,
                     bool useTexture0, bool useTexture1, bool useTexture2, bool useTexture3, bool useTextureBump)
    : Streamed(quantity, locations, normals, colors, nullptr), m_activeQuantity(quantity), m_sizes(sizes),
      m_sizeAdjust(1.0f), m_useTexture{useTexture0, useTexture1, useTexture2, useTexture3, useTextureBump}
{
    BuildQuads();
}

Particles::~Particles() = default;

// Clamped to [0, vertex count]: an active quantity of 10 over 8 particles gives 8, and a negative
// one gives 0.
int Particles::ActiveInRange() const { return std::clamp(m_activeQuantity, 0, std::max(GetVertexQuantity(), 0)); }

void Particles::BuildQuads()
{
    const int n = std::max(GetVertexQuantity(), 0);
    const auto particles = static_cast<std::size_t>(n);
    const auto corners = 4 * particles;
    const Vector3* locations = GetVertices();
    const Vector3* normals = GetNormals();
    const ColorRGB* colors = GetColors();

    auto* quadVertices = new Vector3[corners];
    Vector3* quadNormals = normals ? new Vector3[corners] : nullptr;
    ColorRGB* quadColors = colors ? new ColorRGB[corners] : nullptr;
    for (std::size_t i = 0; i < particles; ++i) {
        for (std::size_t k = 4 * i; k < 4 * i + 4; ++k) {
            // Until its first draw as an active particle, a square is its
            // location: nothing unset ever reaches a renderer.
            quadVertices[k] = locations ? locations[i] : Vector3::ZERO;
            if (quadNormals) quadNormals[k] = normals[i];
            if (quadColors) quadColors[k] = colors[i];
        }
    }

    Vector2* textures[TEXTURE_ARRAYS] = {};
    static const Vector2 corner[4] = {Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f),
                                      Vector2(1.0f, 0.0f)};
    for (int unit = 0; unit < TEXTURE_ARRAYS; ++unit) {
        if (!m_useTexture[static_cast<std::size_t>(unit)]) continue;
        textures[unit] = new Vector2[corners];
        // k % 4 repeats the four corner coordinates for every square, in the same order in which
        // ComputeQuadCorners places corners 0 to 3.
        for (std::size_t k = 0; k < corners; ++k) textures[unit][k] = corner[k % 4];
    }

    auto* connectivity = new std::int32_t[6 * particles];
    for (std::size_t i = 0; i < particles; ++i) {
        const auto base = static_cast<std::int32_t>(4 * i);
        std::int32_t* triangles = &connectivity[6 * i];
        // Two triangles share the diagonal from corner 0 to corner 2; particle 1 has base 4 and
        // triangles (4, 5, 6) and (4, 6, 7).
        triangles[0] = base;
        triangles[1] = base + 1;
        triangles[2] = base + 2;
        triangles[3] = base;
        triangles[4] = base + 2;
        triangles[5] = base + 3;
    }

    // Units not asked for pass null arrays; the mesh has 4n vertices and 2n triangles.
    m_quadMesh = new TriMesh(4 * n, quadVertices, quadNormals, quadColors, textures[0], 2 * n, connectivity,
                             textures[1], textures[2], textures[3], textures[BUMP_UNIT]);
}

void Particles::ComputeQuadCorners(const Camera& camera)
{
    if (!m_quadMesh || !GetVertices() || !m_sizes) return;
    // Never more than the squares the quad mesh was built with.
    const int active = std::min(ActiveInRange(), m_quadMesh->GetVertexQuantity() / 4);
    const Vector3 p = (camera.GetUp() + camera.GetLeft()) * worldRotate;
    const Vector3 m = (camera.GetUp() - camera.GetLeft()) * worldRotate;
    const Vector3* locations = GetVertices();
    Vector3* quad = m_quadMesh->GetVertices();
    for (int i = 0; i < active; ++i) {
        // Each particle's size times the shared adjustment scales both offsets, so a size of 2
        // with adjustment 0.5 places the corners as a size of 1 would.
        const float s = m_sizes[static_cast<std::size_t>(i)] * m_sizeAdjust;
        const Vector3 sp = p * s;
        const Vector3 sm = m * s;
        const Vector3& x = locations[i];
        Vector3* corners = &quad[4 * static_cast<std::size_t>(i)];
        // With up and left taken as multiplied by worldRotate, corner 0 lies s down and s right of
        // the location, corner 1 up-right, corner 2 up-left and corner 3 down-left. The corners
        // therefore walk around the square in the order the triangles use.
        corners[0] = x - sp;
        corners[1] = x + sm;
        corners[2] = x + sp;
        corners[3] = x - sm;
    }
}

void Particles::Draw(Renderer& renderer)
{
    // Without a camera the squares keep their previous corners and are still drawn.
    if (const RefPointer<Camera> camera = renderer.GetCamera()) ComputeQuadCorners(*camera);
    Geometry::Draw(renderer);
    renderer.Draw(*this);
}

// ---- Description -------------------------------------------------------------------

std::unique_ptr<PrintTree> Particles::BuildSizeList() const
{
    // With no sizes array the list holds only its heading.
    const int q = m_sizes ? std::max(GetVertexQuantity(), 0) : 0;
    auto sizes = std::make_unique<PrintTree>(1 + q, 0, 0, 0);
    sizes->SetString(0, CopyText("sizes"));
    for (int i = 0; i < q; ++i) sizes->SetString(1 + i, FormatText("%f", m_sizes[static_cast<std::size_t>(i)]));
    return sizes;
}

int Particles::GetMemorySize() const
{
    const int q = std::max(GetVertexQuantity(), 0);
    // Four bytes per particle are counted for the sizes, plus the quad mesh's own size.
    return Streamed::GetMemorySize() + 4 * q + (m_quadMesh ? m_quadMesh->GetMemorySize() : 0);
}

} // namespace Tnx
