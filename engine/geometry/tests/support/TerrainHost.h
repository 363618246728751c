#pragma once
// The host that runs terrain pages' per-frame protocol, for the tests and
// the benchmark (nothing in the client runs it). It owns a camera, set on the
// given renderer, and a root node holding pages laid out row-major in a grid
// of the given column count, each stitched to its +x and +y neighbours. The
// pages carry their own origins; the host does not move them.
//
// One frame:
//   1. ResetBlocks of every page;
//   2. Simplify of every page, with the camera's location and direction
//      taken into the page's model space by its world transform:
//      eye = R^T (E - T) / s, direction = R^T D;
//   3. the renderer draws the scene (each page retriangulates once).
// Every page is reset before any is simplified: the stitching links cross
// pages, so resetting a page after its neighbour has been simplified would
// disable border vertices the neighbour has just enabled (and their
// dependents inside the neighbour).
//
// Header only, so that the benchmark can use it too.

#include "engine/core/Camera.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Renderer.h"
#include "engine/geometry/TerrainPage.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace Tnx::test {

class TerrainHost {
public:
    TerrainHost(Renderer& renderer, std::vector<RefPointer<TerrainPage>> pages, int columns)
        : m_renderer(renderer), m_camera(new Camera), m_root(new Node(static_cast<int>(pages.size()), 1)),
          m_pages(std::move(pages)), m_columns(columns)
    {
        assert(columns > 0 && m_pages.size() % static_cast<std::size_t>(columns) == 0);
        m_camera->SetFrustum(1.0f, 1000.0f, -0.55f, 0.55f, 0.4125f, -0.4125f);
        m_renderer.SetCamera(m_camera.get());
        for (const RefPointer<TerrainPage>& page : m_pages) m_root->AttachChild(page.get());
        const int rows = static_cast<int>(m_pages.size()) / columns;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                if (column + 1 < columns) Page(row, column).StitchNextColumn(&Page(row, column + 1));
                if (row + 1 < rows) Page(row, column).StitchNextRow(&Page(row + 1, column));
            }
        }
        UpdateWorld();
        m_root->UpdateRenderStates();
    }

    ~TerrainHost() { m_renderer.SetCamera(nullptr); }

    TerrainHost(const TerrainHost&) = delete;
    TerrainHost& operator=(const TerrainHost&) = delete;

    Camera& GetCamera() { return *m_camera; }
    Node& GetRoot() { return *m_root; }
    Renderer& GetRenderer() { return m_renderer; }
    int GetPageQuantity() const { return static_cast<int>(m_pages.size()); }
    TerrainPage& GetPage(int i) { return *m_pages[static_cast<std::size_t>(i)]; }
    TerrainPage& Page(int row, int column) { return GetPage(row * m_columns + column); }

    // After moving the root or a page.
    void UpdateWorld() { m_root->UpdateWorld(0.0f, true); }

    // Every page's pixel tolerance.
    void SetPixelTolerance(float tolerance)
    {
        for (RefPointer<TerrainPage>& page : m_pages) page->SetPixelTolerance(m_renderer, tolerance);
    }

    // The camera at eye looking at target, +z up.
    void LookAt(const Vector3& eye, const Vector3& target)
    {
        Vector3 direction = target - eye;
        direction.Unitize();
        Vector3 left = Vector3::UNIT_Z.Cross(direction);
        if (left.Unitize() == 0.0f) left = Vector3::UNIT_X;
        const Vector3 up = direction.Cross(left);
        m_camera->SetFrame(eye, left, up, direction);
    }

    // The camera's location and view direction in the page's model space.
    void ModelEye(const TerrainPage& page, Vector3& eye, Vector3& direction) const
    {
        eye = ((m_camera->GetLocation() - page.worldTranslate) * page.worldRotate) * (1.0f / page.worldScale);
        direction = m_camera->GetDirection() * page.worldRotate;
    }

    void Reset()
    {
        for (RefPointer<TerrainPage>& page : m_pages) page->ResetBlocks();
    }

    void Simplify()
    {
        for (RefPointer<TerrainPage>& page : m_pages) {
            if (page->worldScale == 0.0f) continue;
            Vector3 eye;
            Vector3 direction;
            ModelEye(*page, eye, direction);
            page->Simplify(m_renderer, eye, direction, closeAssumption);
        }
    }

    void Draw() { m_renderer.DrawScene(m_root.get()); }

    // The update (reset and simplify) and the drawing.
    void Frame()
    {
        Reset();
        Simplify();
        Draw();
    }

    bool closeAssumption = false;

private:
    Renderer& m_renderer;
    RefPointer<Camera> m_camera;
    RefPointer<Node> m_root;
    std::vector<RefPointer<TerrainPage>> m_pages;
    int m_columns;
};

// size x size heights by midpoint displacement (diamond-square) with the
// engine's random generator, reseeded with seed; roughness in (0, 1]
// scales the displacement per halving. The samples span 0..65535.
inline std::uint16_t* FractalHeights(int size, int seed, float roughness = 0.55f)
{
    const std::size_t count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    std::vector<float> h(count, 0.0f);
    auto at = [&](int r, int q) -> float& { return h[static_cast<std::size_t>(r * size + q)]; };
    Math::UnitRandom(static_cast<float>(seed));
    at(0, 0) = Math::SymmetricRandom();
    at(0, size - 1) = Math::SymmetricRandom();
    at(size - 1, 0) = Math::SymmetricRandom();
    at(size - 1, size - 1) = Math::SymmetricRandom();
    float amplitude = 1.0f;
    for (int step = size - 1; step > 1; step /= 2) {
        const int half = step / 2;
        for (int r = half; r < size; r += step) {
            for (int q = half; q < size; q += step) {
                const float mean = 0.25f * (at(r - half, q - half) + at(r - half, q + half) + at(r + half, q - half) +
                                            at(r + half, q + half));
                at(r, q) = mean + amplitude * Math::SymmetricRandom();
            }
        }
        for (int r = 0; r < size; r += half) {
            for (int q = (r / half) % 2 ? 0 : half; q < size; q += step) {
                float sum = 0.0f;
                int n = 0;
                const int neighbours[4][2] = {{r - half, q}, {r + half, q}, {r, q - half}, {r, q + half}};
                for (const auto& nb : neighbours) {
                    if (nb[0] >= 0 && nb[0] < size && nb[1] >= 0 && nb[1] < size) {
                        sum += at(nb[0], nb[1]);
                        ++n;
                    }
                }
                at(r, q) = sum / static_cast<float>(n) + amplitude * Math::SymmetricRandom();
            }
        }
        amplitude *= roughness;
    }
    float low = h[0];
    float high = h[0];
    for (float v : h) {
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    const float range = high > low ? high - low : 1.0f;
    auto* heights = new std::uint16_t[count];
    for (std::size_t i = 0; i < count; ++i) heights[i] = static_cast<std::uint16_t>((h[i] - low) / range * 65535.0f);
    return heights;
}

} // namespace Tnx::test
