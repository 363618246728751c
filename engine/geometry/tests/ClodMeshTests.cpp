/*
 * Tests a mesh whose level of detail is set by collapse records: drawing steps the records toward
 * a target, saving writes level fields after the triangle mesh, loading rejects malformed level
 * data, and construction keeps the input arrays when the builder refuses them. The helpers build
 * meshes from test meshes and replay records over the full connectivity to get the expected arrays
 * at any level. They also patch saved bytes at offsets counted from the triangle mesh's stream
 * size, and capture what the renderer sees at its single draw call. DebugLines swaps the debug
 * sink while it lives, so a test can count the lines that construction prints.
 */
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/core/tests/support/RecordingRenderer.h"
#include "engine/geometry/ClodBuilder.h"
#include "engine/geometry/ClodMesh.h"
#include "engine/geometry/tests/support/TestMeshes.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A mesh that wants whatever level the test sets.
class TargetedMesh : public ClodMesh {
public:
    // Every array is made from the test mesh by NewArray. With withNormals false the mesh gets
    // nullptr for normals, so it starts without them; the normals test relies on this.
    TargetedMesh(const TestMesh& mesh, bool withNormals = true)
        : ClodMesh(mesh.VertexQuantity(), NewArray(mesh.vertices), withNormals ? NewArray(mesh.normals) : nullptr,
                   NewArray(mesh.colors), NewArray(mesh.textures), mesh.TriangleQuantity(), NewArray(mesh.connectivity))
    {
    }
    // Drawing steps toward this value, so a test picks the level by setting target before each
    // DrawAndLook.
    int GetTargetRecord() const override { return target; }
    int target = 0;
};

// With no records given, the tests expect the mesh to build its own. Given records are kept only
// when they fit the mesh, as the last construction test checks.
RefPointer<ClodMesh> Make(const TestMesh& mesh, std::vector<CollapseRecord> records = {})
{
    return new ClodMesh(mesh.VertexQuantity(), NewArray(mesh.vertices), NewArray(mesh.normals), NewArray(mesh.colors),
                        NewArray(mesh.textures), mesh.TriangleQuantity(), NewArray(mesh.connectivity),
                        std::move(records));
}

// Takes only the first 3 * triangles indices, so a caller can compare a coarse level's prefix or
// the whole array.
std::vector<std::int32_t> Connectivity(const TriMesh& mesh, int triangles)
{
    return std::vector<std::int32_t>(mesh.GetConnectivity(), mesh.GetConnectivity() + 3 * triangles);
}

// The full connectivity with records 1..level applied in order.
std::vector<std::int32_t> LevelConnectivity(std::vector<std::int32_t> full, const std::vector<CollapseRecord>& records,
                                            int level)
{
    // Record 0 is never applied, so level 0 is the full connectivity unchanged. Level 2, for
    // example, rewrites record 1's positions to its keep vertex and then record 2's.
    for (int n = 1; n <= level; ++n) {
        for (std::int32_t p : records[static_cast<std::size_t>(n)].positions) {
            full[static_cast<std::size_t>(p)] = records[static_cast<std::size_t>(n)].keep;
        }
    }
    return full;
}

// Where the level fields start in the saved records of a top-level mesh.
std::size_t LevelFieldsAt(const ClodMesh& mesh)
{
    // Offsets from this point, as the tests use them: +0 current record, +4 stored target, +8
    // record quantity, +12 the first record. Each record takes 20 bytes plus 4 per position: keep
    // at +0, throw at +4, vertex count at +8, triangle count at +12, position count at +16,
    // positions from +20.
    return SceneStream::TOP_LEVEL_SIZE + static_cast<std::size_t>(mesh.TriMesh::GetStreamSize());
}

// Yields null both when the load fails and when the object is not a ClodMesh. The failure reason
// is written to error.
RefPointer<ClodMesh> LoadMesh(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr)
{
    RefPointer<Object> object = LoadRecords(bytes, StreamVersion::Current(), error);
    return object ? object->CastTo<ClodMesh>() : nullptr;
}

// What the renderer sees while it draws the mesh.
struct Seen {
    // A value of -1 means no draw call was seen.
    int vertices = -1;
    int triangles = -1;
    std::vector<std::int32_t> connectivity;
};

// The counts and connectivity are read inside the renderer's hook, at the moment of the draw,
// rather than after Draw returns. The hook reacts only to calls whose name starts with "draw", and
// exactly one such call is expected per Draw.
Seen DrawAndLook(ClodMesh& mesh)
{
    RecordingRenderer renderer;
    Seen seen;
    renderer.onCall = [&](const std::string& call) {
        if (call.rfind("draw", 0) != 0) return;
        seen.vertices = mesh.GetVertexQuantity();
        seen.triangles = mesh.GetTriangleQuantity();
        seen.connectivity = Connectivity(mesh, mesh.GetTriangleQuantity());
    };
    mesh.Draw(renderer);
    EXPECT_EQ(renderer.CallsStartingWith("draw").size(), 1u);
    return seen;
}

// Collects debug lines while it lives.
class DebugLines {
public:
    // The previous sink is kept and put back by the destructor, so nested collectors unwind in
    // reverse order. The lambda captures this, so the collector must stay where it was made.
    DebugLines() : m_previous(platform::win32::SetDebugSink([this](const std::string& text) { lines.push_back(text); }))
    {
    }
    ~DebugLines() { platform::win32::SetDebugSink(m_previous); }
    std::vector<std::string> lines;

private:
    platform::win32::DebugSink m_previous;
};

} // namespace

TEST(ClodMeshDraw, StepsToTheTargetAndBack)
{
    // Loaded with current 0 and target 2: from the first draw on, record 2's
    // counts and records 1 and 2 applied.
    RefPointer<ClodMesh> built = Make(Grid(6, 6, 0.3f, 1));
    // Records are taken from the built mesh. The TargetedMesh below is built from the same grid,
    // and the test expects it to have the same records.
    const std::vector<CollapseRecord> records = built->GetRecords();
    ASSERT_GE(records.size(), 4u);
    const std::vector<std::int32_t> full = Connectivity(*built, built->GetTriangleQuantity());
    std::vector<std::uint8_t> bytes = SaveRecords(built.get());
    // Writes 2 into the stored target field, so the loaded mesh wants level 2 while it still sits
    // at level 0.
    PutInt(bytes, LevelFieldsAt(*built) + 4, 2);
    RefPointer<ClodMesh> loaded = LoadMesh(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetCurrentRecord(), 0);
    const Seen seen = DrawAndLook(*loaded);
    EXPECT_EQ(seen.vertices, records[2].vertexQuantity);
    EXPECT_EQ(seen.triangles, records[2].triangleQuantity);
    // The whole array is compared, not just the active triangles, because positions past the
    // level's triangle count must also carry the applied records.
    EXPECT_EQ(Connectivity(*loaded, static_cast<int>(full.size() / 3)), LevelConnectivity(full, records, 2));
    EXPECT_EQ(loaded->GetCurrentRecord(), 2);
    EXPECT_EQ(Connectivity(*loaded, records[2].triangleQuantity), seen.connectivity);

    // A subclass moves both ways; stepping down writes the throw vertices
    // back from the coarsest record first, so every level matches the full
    // connectivity with the records up to it applied.
    RefPointer<TargetedMesh> mesh = new TargetedMesh(Grid(6, 6, 0.3f, 1));
    const int last = mesh->GetRecordQuantity() - 1;
    // The sequence goes up, down to full detail, to both ends, one step at a time and by jumps.
    // Each visit must rebuild the same arrays whatever level came before.
    for (int target : {2, 0, last, 1, last - 1, 0, last, 3}) {
        SCOPED_TRACE("target " + std::to_string(target));
        mesh->target = target;
        const Seen level = DrawAndLook(*mesh);
        EXPECT_EQ(mesh->GetCurrentRecord(), target);
        EXPECT_EQ(level.vertices, records[static_cast<std::size_t>(target)].vertexQuantity);
        EXPECT_EQ(level.triangles, records[static_cast<std::size_t>(target)].triangleQuantity);
        EXPECT_EQ(Connectivity(*mesh, static_cast<int>(full.size() / 3)), LevelConnectivity(full, records, target));
    }
    // Out-of-range targets settle on the nearest level.
    mesh->target = -5;
    // -5 settles on record 0. last + 10 settles on the last record.
    EXPECT_EQ(DrawAndLook(*mesh).triangles, records[0].triangleQuantity);
    mesh->target = last + 10;
    EXPECT_EQ(DrawAndLook(*mesh).triangles, records.back().triangleQuantity);

    // Without records the mesh draws as it is.
    TestMesh loose = Grid(3, 3, 0.0f);
    loose.vertices.emplace_back(9, 9, 9);
    loose.FillAttributes();
    RefPointer<ClodMesh> plain;
    {
        DebugLines quiet;
        plain = Make(loose);
    }
    ASSERT_EQ(plain->GetRecordQuantity(), 0);
    const Seen asIs = DrawAndLook(*plain);
    // 10 vertices are the grid's 9 plus the loose one. 8 triangles are two for each of the four
    // grid cells.
    EXPECT_EQ(asIs.vertices, 10);
    EXPECT_EQ(asIs.triangles, 8);
    EXPECT_EQ(asIs.connectivity, loose.connectivity);
}

TEST(ClodMeshStream, SizesFieldsAndLevels)
{
    // A fan of seven triangles around one inner vertex: one collapse, whose
    // record lists the five positions that name the centre afterwards.
    TestMesh fan;
    fan.vertices.emplace_back(0, 0, 0.1f);
    // The outer vertices lie on a unit circle at z 0, and the centre is lifted to z 0.1.
    for (int i = 0; i < 7; ++i) {
        const float a = 0.9f * static_cast<float>(i);
        fan.vertices.emplace_back(std::cos(a), std::sin(a), 0);
    }
    // Triangle i joins the centre, vertex i and the next one. For i = 7, i % 7 + 1 wraps back to
    // vertex 1, closing the fan.
    for (int i = 1; i <= 7; ++i) fan.AddTriangle(0, i, i % 7 + 1);
    fan.FillAttributes();
    RefPointer<ClodMesh> mesh = Make(fan);
    ASSERT_EQ(mesh->GetRecordQuantity(), 2);
    EXPECT_EQ(mesh->GetRecords()[0].positions.size(), 0u);
    EXPECT_EQ(mesh->GetRecords()[1].positions.size(), 5u);
    // The extra stream bytes are 12 for the level header, 20 for record 0 with no positions, and
    // 20 + 4 * 5 = 40 for record 1.
    EXPECT_EQ(mesh->GetStreamSize(), mesh->TriMesh::GetStreamSize() + 12 + 20 + 40);
    EXPECT_EQ(mesh->GetMemorySize(), mesh->TriMesh::GetMemorySize() + 16 + 24 + 44);
    const std::vector<std::uint8_t> bytes = SaveRecords(mesh.get());
    // The saved bytes are the top-level header followed by exactly GetStreamSize bytes.
    EXPECT_EQ(static_cast<int>(bytes.size()) - SceneStream::TOP_LEVEL_SIZE, mesh->GetStreamSize());

    // Saved and loaded at current 0, every field stays; so do the bytes.
    mesh->SetName("fan");
    RefPointer<ClodMesh> loaded = LoadMesh(SaveRecords(mesh.get()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetRecords(), mesh->GetRecords());
    EXPECT_EQ(loaded->GetCurrentRecord(), 0);
    EXPECT_EQ(loaded->GetStoredTargetRecord(), 0);
    EXPECT_EQ(loaded->GetBaseRecord(), 0);
    EXPECT_EQ(Connectivity(*loaded, 7), Connectivity(*mesh, 7));
    EXPECT_EQ(loaded->GetVertices()[3], mesh->GetVertices()[3]);
    EXPECT_EQ(loaded->GetColors()[5], mesh->GetColors()[5]);
    // A load followed by a save must give back the same bytes.
    EXPECT_EQ(SaveRecords(loaded.get()), SaveRecords(mesh.get()));
    std::unique_ptr<PrintTree> tree = loaded->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(0), "TnxClodMesh <fan>");
    EXPECT_EQ(tree->GetLineQuantity(), 1);
    EXPECT_EQ(*tree->GetChild(0)->GetString(1), "triangle quantity = 7");

    // Drawn at level k and saved, a mesh holds only that level's arrays: it
    // loads with base k and never steps below it, whatever its target says.
    RefPointer<TargetedMesh> coarse = new TargetedMesh(Grid(7, 7, 0.3f, 8));
    const std::vector<CollapseRecord> records = coarse->GetRecords();
    coarse->target = 3;
    DrawAndLook(*coarse);
    const std::vector<std::uint8_t> atThree = SaveRecords(coarse.get());
    RefPointer<ClodMesh> reloaded = LoadMesh(atThree);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->GetBaseRecord(), 3);
    EXPECT_EQ(reloaded->GetCurrentRecord(), 3);
    // The subclass picked 3 through its override, so the stored target field still reads 0.
    EXPECT_EQ(reloaded->GetStoredTargetRecord(), 0);
    // The capacity equals record 3's vertex count because only that level's arrays were saved.
    EXPECT_EQ(reloaded->GetVertexCapacity(), records[3].vertexQuantity);
    const Seen kept = DrawAndLook(*reloaded);
    EXPECT_EQ(reloaded->GetCurrentRecord(), 3);
    EXPECT_EQ(kept.triangles, records[3].triangleQuantity);
    // Saving again gives the same bytes, so the base level survives a round trip.
    EXPECT_EQ(SaveRecords(reloaded.get()), atThree);

    // Normals made at a coarse level cover every vertex once the mesh steps
    // back to full detail.
    RefPointer<TargetedMesh> bare = new TargetedMesh(Icosphere(4), false);
    // Normals are computed at the coarsest level first, then again at full detail. Every vertex,
    // including those hidden at the coarse level, must end up with a unit normal.
    bare->target = bare->GetRecordQuantity() - 1;
    DrawAndLook(*bare);
    bare->ComputeModelNormals();
    ASSERT_NE(bare->GetNormals(), nullptr);
    bare->target = 0;
    DrawAndLook(*bare);
    bare->ComputeModelNormals();
    for (int i = 0; i < bare->GetVertexQuantity(); ++i) {
        EXPECT_NEAR(bare->GetNormals()[i].Length(), 1.0f, 1e-4f) << i;
    }
}

TEST(ClodMeshStream, MalformedLevelsFailTheLoad)
{
    RefPointer<ClodMesh> mesh = Make(Grid(5, 5, 0.3f, 3));
    const std::vector<CollapseRecord>& records = mesh->GetRecords();
    ASSERT_GE(records.size(), 3u);
    ASSERT_FALSE(records[1].positions.empty());
    ASSERT_FALSE(records[2].positions.empty());
    const std::vector<std::uint8_t> good = SaveRecords(mesh.get());
    // Byte offsets of the level fields, laid out as described at LevelFieldsAt.
    const std::size_t at = LevelFieldsAt(*mesh);
    const std::size_t first = at + 12; // record 0
    const std::size_t second = first + 20; // record 1
    // Record 1 has positions, so record 2 starts 20 + 4 * positions bytes after it.
    const std::size_t third = second + 20 + 4 * records[1].positions.size(); // record 2
    const int quantity = mesh->GetRecordQuantity();

    using Edit = std::function<void(std::vector<std::uint8_t>&)>;
    const struct {
        const char* what;
        Edit edit;
        const char* reason;
    } cases[] = {
        {"negative record quantity", [&](auto& b) { PutInt(b, at + 8, -1); }, "does not fit"},
        {"more records than bytes", [&](auto& b) { PutInt(b, at + 8, 1 << 28); }, "does not fit"},
        {"index quantity beyond the bytes left", [&](auto& b) { PutInt(b, second + 16, 1 << 28); }, "does not fit"},
        {"negative index quantity", [&](auto& b) { PutInt(b, second + 16, -2); }, "does not fit"},
        {"current past the records", [&](auto& b) { PutInt(b, at, quantity); }, "outside the records"},
        {"negative current", [&](auto& b) { PutInt(b, at, -1); }, "outside the records"},
        {"current record counts differ from the mesh",
         [&](auto& b) { PutInt(b, first + 8, records[0].vertexQuantity + 1); }, "counts differ"},
        {"a position at 3 T", [&](auto& b) { PutInt(b, second + 20, 3 * records[1].triangleQuantity); },
         "position outside"},
        {"a negative position", [&](auto& b) { PutInt(b, second + 20, -1); }, "position outside"},
        {"keep at V", [&](auto& b) { PutInt(b, second, records[1].vertexQuantity); }, "keeps a vertex"},
        {"throw past the level before", [&](auto& b) { PutInt(b, third + 4, records[1].vertexQuantity); },
         "throws away"},
        {"growing triangle count", [&](auto& b) { PutInt(b, third + 12, records[1].triangleQuantity + 1); },
         "more vertices or triangles"},
        {"negative vertex count", [&](auto& b) { PutInt(b, third + 8, -1); }, "negative count"},
        {"a triangle left naming the dropped vertex",
         [&](auto& b) {
             // Record 1 forgets its last position.
             PutInt(b, second + 16, static_cast<std::int32_t>(records[1].positions.size()) - 1);
             // Byte offset of record 1's last position. Erasing its 4 bytes keeps every later
             // field aligned with the smaller count.
             const auto last = static_cast<std::ptrdiff_t>(second + 20 + 4 * (records[1].positions.size() - 1));
             b.erase(b.begin() + last, b.begin() + last + 4);
         },
         "naming a vertex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the good bytes, so the edits never add up.
        std::vector<std::uint8_t> bytes = good;
        c.edit(bytes);
        std::string error;
        EXPECT_FALSE(LoadMesh(bytes, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }

    // A target past the records loads, saves back as stored and draws at the
    // last record.
    std::vector<std::uint8_t> far = good;
    // A stored target of 99, far past the last record.
    PutInt(far, at + 4, 99);
    RefPointer<ClodMesh> loaded = LoadMesh(far);
    ASSERT_TRUE(loaded);
    // The target is saved back as 99, not clamped, so the bytes come back unchanged.
    EXPECT_EQ(SaveRecords(loaded.get()), far);
    const Seen seen = DrawAndLook(*loaded);
    EXPECT_EQ(loaded->GetCurrentRecord(), quantity - 1);
    EXPECT_EQ(seen.triangles, records.back().triangleQuantity);
    // Saved now, it carries only the last level's arrays.
    const std::vector<std::uint8_t> coarse = SaveRecords(loaded.get());
    // Drawing moved the mesh to the last level, and the stream size now covers only that level's
    // arrays.
    EXPECT_EQ(static_cast<int>(coarse.size()) - SceneStream::TOP_LEVEL_SIZE, loaded->GetStreamSize());
    RefPointer<ClodMesh> again = LoadMesh(coarse);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetBaseRecord(), quantity - 1);
    EXPECT_EQ(again->GetVertexQuantity(), records.back().vertexQuantity);
}

TEST(ClodMeshConstruction, InputTheBuilderCannotTakeKeepsTheArrays)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two triangles, (0,1,2) and (0,2,3), over four vertices.
    auto square = [] {
        TestMesh mesh;
        mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh.connectivity = {0, 1, 2, 0, 2, 3};
        return mesh;
    };
    using Edit = std::function<void(TestMesh&)>;
    const struct {
        const char* what;
        Edit edit;
        const char* reason;
    } cases[] = {
        {"a position that is not a number", [&](TestMesh& m) { m.vertices[1].y = nan; },
         "vertex 1 has a position that is not a finite number"},
        {"an infinite position", [&](TestMesh& m) { m.vertices[2].z = INFINITY; },
         "vertex 2 has a position that is not a finite number"},
        {"an index out of range", [](TestMesh& m) { m.connectivity[4] = 4; },
         "triangle 1 names vertex 4, which the mesh does not have"},
        {"a negative index", [](TestMesh& m) { m.connectivity[0] = -1; },
         "triangle 0 names vertex -1, which the mesh does not have"},
        {"an unused vertex", [](TestMesh& m) { m.vertices.emplace_back(5, 5, 5); }, "vertex 4 belongs to no triangle"},
        {"a repeated index", [](TestMesh& m) { m.connectivity[5] = 2; }, "triangle 1 names one vertex twice"},
        {"a triangle given twice", [](TestMesh& m) { m.AddTriangle(2, 3, 0); },
         "triangles 1 and 2 join the same three vertices"},
        {"a triangle and its twin", [](TestMesh& m) { m.AddTriangle(0, 2, 1); },
         "triangles 0 and 2 join the same three vertices"},
        {"no triangles", [](TestMesh& m) { m.connectivity.clear(); }, "the mesh has no triangles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestMesh input = square();
        c.edit(input);
        input.FillAttributes();
        // CheckInput returns the same reason text that the builder gives as its refusal and that
        // construction prints.
        EXPECT_EQ(ClodBuilder::CheckInput(input.VertexQuantity(), input.vertices.data(), input.TriangleQuantity(),
                                          input.connectivity.data()),
                  c.reason);

        RefPointer<ClodMesh> mesh;
        DebugLines lines;
        // Construction must print exactly one debug line carrying the reason, build no records and
        // keep the arrays as given.
        mesh = Make(input);
        ASSERT_EQ(lines.lines.size(), 1u);
        EXPECT_NE(lines.lines[0].find(c.reason), std::string::npos) << lines.lines[0];
        EXPECT_EQ(mesh->GetRecordQuantity(), 0);
        EXPECT_EQ(Connectivity(*mesh, input.TriangleQuantity()), input.connectivity);
        for (int i = 0; i < input.VertexQuantity(); ++i) {
            const Vector3& v = mesh->GetVertices()[i];
            const Vector3& w = input.vertices[static_cast<std::size_t>(i)];
            // Bytes are compared because a NaN position never compares equal with ==.
            EXPECT_EQ(std::memcmp(&v, &w, sizeof v), 0) << i;
            EXPECT_EQ(mesh->GetTextures(0)[i], input.textures[static_cast<std::size_t>(i)]);
        }

        // The builder refuses the same input by itself, touching nothing.
        TestMesh direct = input;
        // The vector starts with three entries, so the check below shows the refusal clears it.
        std::vector<CollapseRecord> records(3);
        const ClodBuilder builder(direct.VertexQuantity(), direct.vertices.data(), direct.normals.data(),
                                  direct.colors.data(), direct.textures.data(), direct.TriangleQuantity(),
                                  direct.connectivity.data(), records);
        EXPECT_EQ(builder.GetRefusal(), c.reason);
        EXPECT_TRUE(records.empty());
        // A refused build must leave the caller's arrays untouched.
        EXPECT_EQ(direct.connectivity, input.connectivity);
        EXPECT_EQ(direct.normals, input.normals);
    }

    // Given records are kept when they fit the mesh and dropped when not.
    const TestMesh grid = Grid(5, 5, 0.3f, 4);
    RefPointer<ClodMesh> built = Make(grid);
    // The input takes the built mesh's vertex and connectivity arrays, because the given records
    // index those arrays.
    TestMesh reordered = grid;
    reordered.vertices.assign(built->GetVertices(), built->GetVertices() + grid.VertexQuantity());
    reordered.connectivity = Connectivity(*built, grid.TriangleQuantity());
    EXPECT_EQ(Make(reordered, built->GetRecords())->GetRecords(), built->GetRecords());
    std::vector<CollapseRecord> wrong = built->GetRecords();
    // 3 * T is one past the last index of T triangles, so this position is out of range.
    wrong[1].positions.push_back(3 * wrong[1].triangleQuantity);
    DebugLines lines;
    RefPointer<ClodMesh> dropped = Make(reordered, wrong);
    // Records that do not fit are dropped whole, and a single line names the fault.
    EXPECT_EQ(dropped->GetRecordQuantity(), 0);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("record 1 lists a position outside its triangles"), std::string::npos);
}
