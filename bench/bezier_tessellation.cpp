// Bezier tessellation cost per vertex, by patch kind, degree and level 0..10,
// with every optional array (normals, colours, texture coordinates) and with
// positions only; the "Again" runs rebuild at the same level, so the
// difference to the first shows the allocation cost.
//
// Run (builds it optimised, without sanitizers, in build-bench):
//   bash scripts/bench bezier_tessellation
// The "ns_per_vertex" counter is the figure to compare.

#include "engine/geometry/BezierCylinder.h"
#include "engine/geometry/BezierMesh.h"
#include "engine/geometry/BezierRectangle.h"
#include "engine/geometry/BezierTriangle.h"

#include <benchmark/benchmark.h>

#include <cmath>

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

// Arguments: kind, level, all arrays (1) or positions only (0).
void Tessellate(benchmark::State& state, bool again)
{
    const int level = static_cast<int>(state.range(1));
    Tnx::RefPointer<Tnx::BezierMesh> mesh = MakeMesh(static_cast<int>(state.range(0)), state.range(2) != 0);
    if (again) mesh->SetTessellationLevel(level);
    for (auto _ : state) {
        if (!again) {
            state.PauseTiming();
            mesh->SetTessellationLevel(0);
            state.ResumeTiming();
        }
        mesh->SetTessellationLevel(level);
        benchmark::DoNotOptimize(mesh->GetTessellation()->GetVertices());
    }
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
        for (int level = 0; level <= 10; ++level) {
            for (int all = 0; all <= 1; ++all) b->Args({kind, level, all});
        }
    }
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_Tessellate)->Apply(Levels);
BENCHMARK(BM_TessellateAgain)->Apply(Levels);
