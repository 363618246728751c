// Edge-collapse builder cost by mesh size: noisy grids of about 10,000,
// 100,000 and 1,000,000 triangles (72 x 72, 225 x 225 and 708 x 708
// vertices) and closed subdivided icosahedra of about the same sizes
// (frequencies 22, 71 and 224). Each run builds from a fresh copy of the
// mesh with every vertex array present. At the smallest sizes the
// step-for-step reference builder runs beside it, so the ratio shows what
// the flat structures buy.
//
// Run (builds it optimised, without sanitizers, in build-bench):
//   bash scripts/bench clod_builder
// items_per_second is triangles per second; "records" is the number of
// levels made.

#include "engine/geometry/ClodBuilder.h"
#include "engine/geometry/tests/support/ReferenceClodBuilder.h"
#include "engine/geometry/tests/support/TestMeshes.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using Tnx::test::TestMesh;

enum Shape { GRID, SPHERE };

// Meshes are made once per shape and size.
const TestMesh& Mesh(int shape, int size)
{
    static std::map<std::pair<int, int>, TestMesh> meshes;
    auto [entry, added] = meshes.try_emplace({shape, size});
    if (added)
        entry->second = shape == GRID ? Tnx::test::Grid(size, size, 0.3f, 12345) : Tnx::test::Icosphere(size);
    return entry->second;
}

template <class Builder>
void Build(benchmark::State& state)
{
    const TestMesh& input = Mesh(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::size_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TestMesh mesh = input;
        std::vector<Tnx::CollapseRecord> output;
        state.ResumeTiming();
        Builder builder(mesh.VertexQuantity(), mesh.vertices.data(), mesh.normals.data(), mesh.colors.data(),
                        mesh.textures.data(), mesh.TriangleQuantity(), mesh.connectivity.data(), output);
        benchmark::DoNotOptimize(output.data());
        records = output.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * input.TriangleQuantity());
    state.counters["triangles"] = input.TriangleQuantity();
    state.counters["records"] = static_cast<double>(records);
}

void BM_ClodBuilder(benchmark::State& state)
{
    Build<Tnx::ClodBuilder>(state);
}
void BM_ReferenceClodBuilder(benchmark::State& state)
{
    Build<Tnx::test::ReferenceClodBuilder>(state);
}

} // namespace

BENCHMARK(BM_ClodBuilder)
    ->ArgNames({"shape", "size"})
    ->Args({GRID, 72})
    ->Args({SPHERE, 22})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceClodBuilder)
    ->ArgNames({"shape", "size"})
    ->Args({GRID, 72})
    ->Args({SPHERE, 22})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClodBuilder)
    ->ArgNames({"shape", "size"})
    ->Args({GRID, 225})
    ->Args({SPHERE, 71})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClodBuilder)
    ->ArgNames({"shape", "size"})
    ->Args({GRID, 708})
    ->Args({SPHERE, 224})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
