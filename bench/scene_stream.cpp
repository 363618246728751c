// Scene stream throughput: saving sizes the records and writes them (into one
// buffer, or into a file through a window of bounded size); loading reads
// records, resolves links and checks the graph. Both should grow linearly
// with the number of objects.
//
// The file benchmarks load and save a generated scene of about 50 MB (1,850
// triangle meshes under nodes) through LoadFile and SaveFile, next to their
// limits in the same run: reading the file and copying its bytes once into
// buffers kept from one pass to the next, and writing the same bytes.
//
//   bash scripts/bench scene_stream

#include "SideBySide.h"
#include "engine/core/EngineClasses.h"
#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"
#include "engine/core/TriMesh.h"
#include "engine/core/Vector3.h"
#include "platform/paths/Paths.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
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

// A mesh of a sheet of quads: positions, normals, colours and texture
// coordinates for every vertex, about 27 KB on file.
Tnx::TriMesh* MakeSheet(int seed)
{
    constexpr int side = 21; // vertices per row
    constexpr int vertices = side * side;
    constexpr int triangles = 2 * (side - 1) * (side - 1);
    auto* positions = new Tnx::Vector3[vertices];
    auto* normals = new Tnx::Vector3[vertices];
    auto* colors = new Tnx::ColorRGB[vertices];
    auto* textures = new Tnx::Vector2[vertices];
    for (int i = 0; i < vertices; ++i) {
        const float u = static_cast<float>(i % side);
        const float v = static_cast<float>(i / side);
        positions[i] = Tnx::Vector3(u, v, std::sin(0.1f * (u + v) + static_cast<float>(seed)));
        normals[i] = Tnx::Vector3(0.0f, 0.0f, 1.0f);
        colors[i] = Tnx::ColorRGB(u / side, v / side, 0.5f);
        textures[i] = Tnx::Vector2(u / side, v / side);
    }
    auto* connectivity = new std::int32_t[3 * triangles];
    std::int32_t* index = connectivity;
    for (int row = 0; row + 1 < side; ++row) {
        for (int column = 0; column + 1 < side; ++column) {
            const int corner = row * side + column;
            *index++ = corner;
            *index++ = corner + 1;
            *index++ = corner + side;
            *index++ = corner + 1;
            *index++ = corner + side + 1;
            *index++ = corner + side;
        }
    }
    return new Tnx::TriMesh(vertices, positions, normals, colors, textures, triangles, connectivity);
}

// 1,850 meshes, 50 to a node, under one root.
void BuildMeshScene(Tnx::SceneStream& stream)
{
    Tnx::RegisterEngineClasses();
    auto* root = new Tnx::Node(37);
    for (int group = 0; group < 37; ++group) {
        auto* node = new Tnx::Node(50);
        for (int i = 0; i < 50; ++i)
            node->AttachChild(MakeSheet(50 * group + i));
        root->AttachChild(node);
    }
    stream.InsertTopLevel(root);
}

// A private folder in memory (/dev/shm) where there is one, else in /tmp:
// the file benchmarks measure the program and the system's file calls, not
// the disk.
class ScratchFolder {
public:
    ScratchFolder()
    {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/korvanth-bench-XXXXXX";
            if (::mkdtemp(pattern.data())) {
                m_native = pattern;
                return;
            }
        }
        throw std::runtime_error("cannot create a scratch folder");
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_native, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Native() const { return m_native; }
    std::string Internal() const { return platform::paths::ToInternal(m_native); }

private:
    std::string m_native;
};

// A file written once for the loads, in a folder of its own.
struct MeshSceneFile {
    MeshSceneFile()
    {
        Tnx::SceneStream stream;
        BuildMeshScene(stream);
        path = folder.Internal() + "\\scene.tnx";
        native = folder.Native() + "/scene.tnx";
        if (!stream.SaveFile(path))
            throw std::runtime_error("the scene cannot be saved");
        bytes = static_cast<std::size_t>(platform::paths::FileSize(path).value_or(0));
    }
    ScratchFolder folder;
    std::string path;
    std::string native;
    std::size_t bytes = 0;
};

// Reading the whole file into a kept buffer, and one copy of its bytes into
// another kept buffer (where the arrays would go).
void ReadAndCopy(const std::string& native, std::vector<char>& file, std::vector<char>& arrays)
{
    const int fd = ::open(native.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (fd >= 0 && got < file.size()) {
        const ssize_t n = ::read(fd, file.data() + got, file.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (fd >= 0)
        ::close(fd);
    std::memcpy(arrays.data(), file.data(), got);
    benchmark::DoNotOptimize(arrays.data());
}

void BM_LoadFile(benchmark::State& state)
{
    const MeshSceneFile scene;
    std::vector<char> file(scene.bytes);
    std::vector<char> arrays(scene.bytes);
    korvanth::bench::SideBySide(
        state,
        [&] {
            Tnx::SceneStream stream;
            if (!stream.LoadFile(scene.path))
                state.SkipWithError(stream.GetLastError().c_str());
            benchmark::DoNotOptimize(stream.GetObjectAt(0));
        },
        [&] { ReadAndCopy(scene.native, file, arrays); });
    state.counters["MB"] = static_cast<double>(scene.bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(scene.bytes));
}

void BM_SaveFile(benchmark::State& state)
{
    Tnx::SceneStream stream;
    BuildMeshScene(stream);
    ScratchFolder folder;
    const std::string path = folder.Internal() + "\\saved.tnx";
    const std::string reference = folder.Native() + "/reference.tnx";
    std::vector<std::uint8_t> bytes;
    stream.SaveBuffer(bytes);
    korvanth::bench::SideBySide(
        state,
        [&] {
            if (!stream.SaveFile(path))
                state.SkipWithError(stream.GetLastError().c_str());
        },
        [&] {
            const int fd = ::open(reference.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            std::size_t put = 0;
            while (fd >= 0 && put < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
                if (n <= 0)
                    break;
                put += static_cast<std::size_t>(n);
            }
            if (fd >= 0)
                ::close(fd);
        });
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

} // namespace

BENCHMARK(BM_LoadFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SaveScene)->RangeMultiplier(8)->Range(64, 32768)->Complexity(benchmark::oN);
BENCHMARK(LoadScene)->RangeMultiplier(8)->Range(64, 32768)->Complexity(benchmark::oN);
