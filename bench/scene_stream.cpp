// Scene stream throughput: saving sizes one buffer and fills it; loading reads
// records, resolves links and checks the graph. Both should grow linearly
// with the number of objects.

#include "engine/core/EngineClasses.h"
#include "engine/core/SceneStream.h"
#include "engine/core/Vector3.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A mesh-like record: a vertex array and links to child records.
class BenchMesh : public Tnx::Object {
    TNX_DECLARE_TYPE
public:
    void Load(Tnx::SceneStream& stream, Tnx::ObjectLink& link) override
    {
        Object::Load(stream, link);
        stream.ReadArray(vertices, stream.ReadCount(sizeof(Tnx::Vector3)));
        children.assign(static_cast<std::size_t>(stream.ReadLinkArray(link)), nullptr);
    }
    void Link(Tnx::SceneStream& stream, Tnx::ObjectLink& link) override
    {
        Object::Link(stream, link);
        for (auto& child : children) child = Tnx::ResolveLink<BenchMesh>(stream, link);
    }
    bool Register(Tnx::SceneStream& stream) const override
    {
        if (!Object::Register(stream)) return false;
        for (const auto& child : children) {
            if (child) child->Register(stream);
        }
        return true;
    }
    void Save(Tnx::SceneStream& stream) const override
    {
        Object::Save(stream);
        stream.WriteInt(static_cast<std::int32_t>(vertices.size()));
        stream.WriteArray(vertices.data(), vertices.size());
        stream.WriteInt(static_cast<std::int32_t>(children.size()));
        for (const auto& child : children) stream.WriteLink(child.get());
    }
    int GetStreamSize() const override
    {
        return Object::GetStreamSize() + 4 + 12 * static_cast<int>(vertices.size()) + 4 +
               4 * static_cast<int>(children.size());
    }
    void ForEachCountedLink(const std::function<void(Tnx::Object*)>& fn) const override
    {
        Object::ForEachCountedLink(fn);
        for (const auto& child : children) {
            if (child) fn(child.get());
        }
    }
    void ReleaseLinks() override
    {
        Object::ReleaseLinks();
        children.clear();
    }

    std::vector<Tnx::Vector3> vertices;
    std::vector<Tnx::RefPointer<BenchMesh>> children;
};

TNX_IMPLEMENT_TYPE(BenchMesh, Tnx::Object)

// A tree of count meshes, eight children per inner mesh, 24 vertices each.
void BuildScene(Tnx::SceneStream& stream, int count)
{
    Tnx::RegisterEngineClasses();
    Tnx::RegisterClass<BenchMesh>();
    std::vector<BenchMesh*> meshes;
    for (int i = 0; i < count; ++i) {
        auto* mesh = new BenchMesh;
        mesh->vertices.assign(24, Tnx::Vector3(1.0f, 2.0f, static_cast<float>(i)));
        if (i > 0) meshes[static_cast<std::size_t>((i - 1) / 8)]->children.emplace_back(mesh);
        meshes.push_back(mesh);
    }
    stream.InsertTopLevel(meshes.front());
}

void SaveScene(benchmark::State& state)
{
    Tnx::SceneStream stream;
    BuildScene(stream, static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (!stream.SaveBuffer(bytes)) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.SetComplexityN(state.range(0));
}

void LoadScene(benchmark::State& state)
{
    Tnx::SceneStream source;
    BuildScene(source, static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> bytes;
    source.SaveBuffer(bytes);
    for (auto _ : state) {
        Tnx::SceneStream stream;
        if (!stream.LoadBuffer(bytes.data(), bytes.size(), 0)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(stream.GetObjectAt(0));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(SaveScene)->RangeMultiplier(8)->Range(64, 32768)->Complexity(benchmark::oN);
BENCHMARK(LoadScene)->RangeMultiplier(8)->Range(64, 32768)->Complexity(benchmark::oN);
