// Bezier tessellation cost per vertex, by patch kind, degree and level 6..10,
// with every optional array (normals, colours, texture coordinates) and with
// positions only; the "Again" runs rebuild at the same level, so the
// difference to the first shows the allocation cost.
//
// Each runs next to its limit in the same run: a streaming write of the same
// output bytes (every array the tessellation fills, and its triangles) into
// arrays of the same kinds, fresh ones for a first build and kept ones for a
// rebuild. The "ratio" counter is the distance to that write.
//
// Run (builds it optimised, without sanitizers, in build-bench):
//   bash scripts/bench bezier_tessellation

#include "SideBySide.h"
#include "engine/geometry/BezierCylinder.h"
#include "engine/geometry/BezierMesh.h"
#include "engine/geometry/BezierRectangle.h"
#include "engine/geometry/BezierTriangle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

enum Kind { RECT2, RECT3, CYL2, CYL3, TRI2, TRI3 };

Tnx::BezierPatch* MakePatch(int kind)
{
    auto indices = [](int count) {
        auto* array = new std::int32_t[static_cast<std::size_t>(count)];
        for (int i = 0; i < count; ++i) array[i] = i;
        return array;
    };
    switch (kind) {
    case RECT2: return new Tnx::BezierRectangle2(indices(9));
    case RECT3: return new Tnx::BezierRectangle3(indices(16));
    case CYL2: return new Tnx::BezierCylinder2(indices(6));
    case CYL3: return new Tnx::BezierCylinder3(indices(8));
    case TRI2: return new Tnx::BezierTriangle2(indices(6));
    default: return new Tnx::BezierTriangle3(indices(10));
    }
}

Tnx::RefPointer<Tnx::BezierMesh> MakeMesh(int kind, bool everything)
{
    auto* points = new Tnx::Vector3[16];
    Tnx::ColorRGB* colors = everything ? new Tnx::ColorRGB[16] : nullptr;
    Tnx::Vector2* textures = everything ? new Tnx::Vector2[16] : nullptr;
    for (int i = 0; i < 16; ++i) {
        const float a = 0.7f * static_cast<float>(i);
        points[i] = Tnx::Vector3(std::sin(a), std::cos(1.3f * a), 0.25f * static_cast<float>(i));
        if (colors) colors[i] = Tnx::ColorRGB(0.5f, std::sin(a), 1.0f);
        if (textures) textures[i] = Tnx::Vector2(std::cos(a), 0.5f);
    }
    std::vector<Tnx::RefPointer<Tnx::BezierPatch>> patches;
    patches.emplace_back(MakePatch(kind));
    return Tnx::RefPointer<Tnx::BezierMesh>(new Tnx::BezierMesh(16, points, everything, colors, textures, std::move(patches)));
}

// Arrays of the kinds and sizes a tessellation fills, written value by
// value from start to end.
class StreamingWrite {
public:
    StreamingWrite(const Tnx::TriMesh& shape) : m_shape(shape) {}

    // Fresh arrays (as a first build allocates them) or the kept ones.
    void Write(bool fresh)
    {
        const auto vertices = static_cast<std::size_t>(m_shape.GetVertexQuantity());
        const std::size_t indices = 3 * static_cast<std::size_t>(m_shape.GetTriangleQuantity());
        if (fresh || !m_vertices) {
            m_vertices.reset(new Tnx::Vector3[vertices]);
            m_connectivity.reset(new std::int32_t[indices]);
            if (m_shape.GetNormals())
                m_normals.reset(new Tnx::Vector3[vertices]);
            if (m_shape.GetColors())
                m_colors.reset(new Tnx::ColorRGB[vertices]);
            if (m_shape.GetTextures(0))
                m_textures.reset(new Tnx::Vector2[vertices]);
        }
        std::fill_n(m_vertices.get(), vertices, Tnx::Vector3(1.0f, 2.0f, 3.0f));
        if (m_normals)
            std::fill_n(m_normals.get(), vertices, Tnx::Vector3(0.0f, 0.0f, 1.0f));
        if (m_colors)
            std::fill_n(m_colors.get(), vertices, Tnx::ColorRGB(0.5f, 0.5f, 0.5f));
        if (m_textures)
            std::fill_n(m_textures.get(), vertices, Tnx::Vector2(0.25f, 0.75f));
        for (std::size_t i = 0; i < indices; ++i)
            m_connectivity[i] = static_cast<std::int32_t>(i);
        benchmark::DoNotOptimize(m_vertices.get());
        benchmark::ClobberMemory();
    }

private:
    const Tnx::TriMesh& m_shape;
    std::unique_ptr<Tnx::Vector3[]> m_vertices;
    std::unique_ptr<Tnx::Vector3[]> m_normals;
    std::unique_ptr<Tnx::ColorRGB[]> m_colors;
    std::unique_ptr<Tnx::Vector2[]> m_textures;
    std::unique_ptr<std::int32_t[]> m_connectivity;
};

// Arguments: kind, level, all arrays (1) or positions only (0).
void Tessellate(benchmark::State& state, bool again)
{
    const int level = static_cast<int>(state.range(1));
    Tnx::RefPointer<Tnx::BezierMesh> mesh = MakeMesh(static_cast<int>(state.range(0)), state.range(2) != 0);
    mesh->SetTessellationLevel(level);
    StreamingWrite reference(*mesh->GetTessellation());
    korvanth::bench::SideBySide(
        state,
        [&] {
            if (!again)
                mesh->SetTessellationLevel(0);
        },
        [&] {
            mesh->SetTessellationLevel(level);
            benchmark::DoNotOptimize(mesh->GetTessellation()->GetVertices());
        },
        [&] { reference.Write(!again); });
    const double vertices = mesh->GetTessellation()->GetVertexQuantity();
    state.counters["vertices"] = vertices;
    state.counters["ns_per_vertex"] =
        benchmark::Counter(vertices * 1e-9 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Tessellate(benchmark::State& state) { Tessellate(state, false); }
void BM_TessellateAgain(benchmark::State& state) { Tessellate(state, true); }

void Levels(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "level", "all"});
    for (int kind = RECT2; kind <= TRI3; ++kind) {
        for (int level = 6; level <= 10; ++level) {
            for (int all = 0; all <= 1; ++all) b->Args({kind, level, all});
        }
    }
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_Tessellate)->Apply(Levels)->UseManualTime();
BENCHMARK(BM_TessellateAgain)->Apply(Levels)->UseManualTime();
