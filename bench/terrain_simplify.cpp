// Terrain simplification per frame: a 129 x 129 page and a stitched 2 x 2
// grid of 65 x 65 pages, both with fractal relief, driven by the test host
// along three camera paths (a fly-over above the relief, a walk 2 units above
// the ground looking along the path, jumps between random points), at pixel
// tolerances 0.5 to 8, with the distant and the close error measure.
//
//   BM_Frame        reset, simplify and draw (one host frame);
//   BM_Update       reset and simplify only;
//   BM_Triangulate  the draw alone, after the same simplification.
//
// Counters: "time_per_page" (seconds per page and iteration), "active_vertices"
// (a rate: active vertices drawn per second), and the means of the active
// triangles, active vertices and queued blocks over all pages and frames.
//
// Run (builds it optimised, without sanitizers, in build-bench):
//   bash scripts/bench terrain_simplify

#include "engine/geometry/tests/support/TerrainHost.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

using Tnx::RefPointer;
using Tnx::TerrainPage;
using Tnx::Vector2;
using Tnx::Vector3;

// A renderer that draws nothing and remembers nothing.
class NullRenderer : public Tnx::Renderer {
public:
    NullRenderer() : Renderer(1280, 960) {}
    void ClearBackBuffer() override {}
    void PresentBackBuffer() override {}
    void ClearDepthBuffer() override {}
    void ClearAllBuffers() override {}
    void SetAlphaState(Tnx::AlphaState*) override {}
    void SetCullState(Tnx::CullState*) override {}
    void SetDitherState(Tnx::DitherState*) override {}
    void SetFogState(Tnx::FogState*) override {}
    void SetLightState(Tnx::LightState*) override {}
    void SetMaterialState(Tnx::MaterialState*) override {}
    void SetPolygonOffsetState(Tnx::PolygonOffsetState*) override {}
    void SetShadeState(Tnx::ShadeState*) override {}
    void SetTextureState(Tnx::TextureState*) override {}
    void SetVertexColorState(Tnx::VertexColorState*) override {}
    void SetWireframeState(Tnx::WireframeState*) override {}
    void SetZBufferState(Tnx::ZBufferState*) override {}
};

constexpr float TOLERANCES[] = {0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
constexpr int FRAMES = 64;
constexpr float RELIEF = 24.0f;

enum Layout { ONE_129, GRID_65 };
enum Path { FLY_OVER, GROUND_WALK, JUMPS };

struct Scene {
    explicit Scene(int layout) : host(renderer, MakePages(layout), layout == ONE_129 ? 1 : 2), width(128.0f) {}

    static std::vector<RefPointer<TerrainPage>> MakePages(int layout)
    {
        std::vector<RefPointer<TerrainPage>> pages;
        if (layout == ONE_129) {
            pages.emplace_back(
                new TerrainPage(129, Tnx::test::FractalHeights(129, 1), Vector2(0, 0), 0.0f, RELIEF, 1.0f));
            return pages;
        }
        for (int i = 0; i < 4; ++i) {
            const Vector2 origin(static_cast<float>(64 * (i % 2)), static_cast<float>(64 * (i / 2)));
            pages.emplace_back(new TerrainPage(65, Tnx::test::FractalHeights(65, 1 + i), origin, 0.0f, RELIEF, 1.0f));
        }
        return pages;
    }

    float Ground(float x, float y)
    {
        for (int i = 0; i < host.GetPageQuantity(); ++i) {
            const float h = host.GetPage(i).GetHeight(x, y);
            if (h != FLT_MAX)
                return h;
        }
        return 0.0f;
    }

    // The camera frames of a path, looked up per iteration.
    void MakePath(int path)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> inside(0.0f, width);
        std::uniform_real_distribution<float> above(2.0f, 2.0f * RELIEF);
        for (int f = 0; f < FRAMES; ++f) {
            const float t = static_cast<float>(f) / FRAMES;
            Vector3 eye;
            Vector3 target;
            switch (path) {
            case FLY_OVER:
                eye = Vector3(-0.1f * width + 1.2f * width * t, 0.4f * width, 2.0f * RELIEF);
                target = eye + Vector3(0.4f * width, 0.1f * width, -2.0f * RELIEF);
                break;
            case GROUND_WALK: {
                const float x = 0.05f * width + 0.9f * width * t;
                const float y = 0.5f * width + 0.25f * width * std::sin(6.0f * t);
                eye = Vector3(x, y, Ground(x, y) + 2.0f);
                target = eye + Vector3(0.9f, 1.5f * std::cos(6.0f * t), 0.0f);
                break;
            }
            default:
                eye = Vector3(inside(rng), inside(rng), above(rng));
                target = Vector3(inside(rng), inside(rng), 0.0f);
                break;
            }
            eyes.push_back(eye);
            targets.push_back(target);
        }
    }

    void Place(std::size_t frame) { host.LookAt(eyes[frame % eyes.size()], targets[frame % targets.size()]); }

    NullRenderer renderer;
    Tnx::test::TerrainHost host;
    float width;
    std::vector<Vector3> eyes;
    std::vector<Vector3> targets;
};

enum class Measure { FRAME, UPDATE, TRIANGULATE };

// Arguments: layout, path, tolerance index, close assumption.
void Run(benchmark::State& state, Measure measure)
{
    Scene scene(static_cast<int>(state.range(0)));
    scene.MakePath(static_cast<int>(state.range(1)));
    scene.host.SetPixelTolerance(TOLERANCES[state.range(2)]);
    scene.host.closeAssumption = state.range(3) != 0;

    double triangles = 0.0;
    double vertices = 0.0;
    double queued = 0.0;
    std::size_t frame = 0;
    for (auto _ : state) {
        scene.Place(frame++);
        if (measure == Measure::TRIANGULATE) {
            state.PauseTiming();
            scene.host.Reset();
            scene.host.Simplify();
            state.ResumeTiming();
            scene.host.Draw();
        } else {
            scene.host.Reset();
            scene.host.Simplify();
            if (measure == Measure::FRAME)
                scene.host.Draw();
        }
        if (measure == Measure::UPDATE) {
            // The active mesh is what the update chose; count it untimed.
            state.PauseTiming();
            scene.host.Draw();
            state.ResumeTiming();
        }
        for (int i = 0; i < scene.host.GetPageQuantity(); ++i) {
            const TerrainPage& page = scene.host.GetPage(i);
            triangles += page.GetTriangleQuantity();
            vertices += page.GetVertexQuantity();
            queued += page.GetQueueCount();
        }
    }
    const double pages = scene.host.GetPageQuantity();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["time_per_page"] =
        benchmark::Counter(pages * iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["active_vertices"] = benchmark::Counter(vertices, benchmark::Counter::kIsRate);
    state.counters["mean_triangles"] = triangles / (iterations * pages);
    state.counters["mean_vertices"] = vertices / (iterations * pages);
    state.counters["mean_queue"] = queued / (iterations * pages);
}

void BM_Frame(benchmark::State& state)
{
    Run(state, Measure::FRAME);
}
void BM_Update(benchmark::State& state)
{
    Run(state, Measure::UPDATE);
}
void BM_Triangulate(benchmark::State& state)
{
    Run(state, Measure::TRIANGULATE);
}

void Cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"layout", "path", "tolerance", "close"});
    for (int layout = ONE_129; layout <= GRID_65; ++layout) {
        for (int path = FLY_OVER; path <= JUMPS; ++path) {
            for (int tolerance = 0; tolerance < 5; ++tolerance) {
                for (int close = 0; close <= 1; ++close)
                    b->Args({layout, path, tolerance, close});
            }
        }
    }
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_Frame)->Apply(Cases);
BENCHMARK(BM_Update)->Apply(Cases);
BENCHMARK(BM_Triangulate)->Apply(Cases);
