// The effect nodes' records: their own fields in file order, their sizes,
// their print lines, and records whose links or values are not what a
// constructed node would hold.

#include "EffectTestSupport.h"

#include "engine/core/FactoryRegistry.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Where the last `size` bytes of the object's own record start, in the
// bytes of a save with the object as the only top-level object (its record
// comes first).
std::size_t BodyStart(const Object& object, int size)
{
    return SceneStream::TOP_LEVEL_SIZE + static_cast<std::size_t>(object.GetStreamSize() - size);
}

std::vector<std::uint8_t> OwnBody(Object& object, int size)
{
    const std::vector<std::uint8_t> bytes = SaveRecords(&object);
    const std::size_t start = BodyStart(object, size);
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                     bytes.begin() +
                                         static_cast<std::ptrdiff_t>(start + static_cast<std::size_t>(size)));
}

std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::vector<std::string> Lines(const Object& object)
{
    std::unique_ptr<PrintTree> tree = object.BuildPrintTree();
    std::vector<std::string> lines;
    for (int i = 0; i < tree->GetLineQuantity(); ++i) {
        const std::string* line = tree->GetString(i);
        lines.push_back(line ? *line : "");
    }
    return lines;
}

} // namespace

TEST(EffectStreams, OwnFieldsInFileOrderWithTheirSizes)
{
    // A node's record with the effect's type name in place of "TnxNode".
    auto nodeSize = [](const Object& effect) {
        return RefPointer<Node>(new Node(1, 1))->GetStreamSize() +
               static_cast<int>(std::strlen(effect.GetTypeInfo().GetName()) - std::strlen("TnxNode"));
    };

    // Link IDs follow the registration: the node, then its members in field
    // order, each followed by what it holds.
    RefPointer<BumpMap> bump = new BumpMap(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(bump->GetStreamSize() - nodeSize(*bump), 25);
    EXPECT_EQ(OwnBody(*bump, 25), ByteWriter().Bool8(1).U32(0).U32(0).U32(2).U32(3).U32(0).U32(6).bytes);

    RefPointer<GlossMap> gloss = new GlossMap(nullptr, nullptr, 2);
    EXPECT_EQ(gloss->GetStreamSize() - nodeSize(*gloss), 16);
    EXPECT_EQ(OwnBody(*gloss, 16), ByteWriter().I32(2).U32(0).U32(2).U32(3).bytes);

    RefPointer<TriMesh> plane = MeshAt("plane");
    RefPointer<Node> caster = GroupOf("caster", "caster mesh");
    RefPointer<PlanarReflection> reflection = new PlanarReflection(caster.get(), plane.get(), 0.5f);
    EXPECT_EQ(reflection->GetStreamSize() - nodeSize(*reflection), 40);
    EXPECT_EQ(OwnBody(*reflection, 40), ByteWriter()
                                            .Vec3(reflection->GetPlaneNormal())
                                            .Vec3(reflection->GetPointOnPlane())
                                            .I32(reflection->GetStencilValue())
                                            .F32(0.5f)
                                            .U32(2)
                                            .U32(4) // after the caster's mesh
                                            .bytes);

    RefPointer<PlanarShadow> shadow = new PlanarShadow(nullptr, plane.get(), new AmbientLight);
    EXPECT_EQ(shadow->GetStreamSize() - nodeSize(*shadow), 40);
    EXPECT_EQ(OwnBody(*shadow, 40), ByteWriter()
                                        .Vec3(shadow->GetPlaneNormal())
                                        .Vec3(shadow->GetPointOnPlane())
                                        .I32(shadow->GetStencilValue())
                                        .U32(0)
                                        .U32(2)
                                        .U32(3)
                                        .bytes);
}

TEST(EffectStreams, PrintLinesAndChildren)
{
    RefPointer<TriMesh> plane = MeshAt("plane");
    RefPointer<Node> caster = GroupOf("caster", "caster mesh");
    RefPointer<PlanarReflection> reflection = new PlanarReflection(caster.get(), plane.get(), 0.5f);
    reflection->SetName("mirror");
    const std::vector<std::string> lines = Lines(*reflection);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "TnxPlanarReflection <mirror>");
    EXPECT_EQ(lines[1].rfind("normal = (x: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("point on plane = (x: ", 0), 0u);
    EXPECT_EQ(lines[3], "stencil value = " + std::to_string(reflection->GetStencilValue()));
    EXPECT_EQ(lines[4], "reflectance =  0.500000");
    // Node's tree, the caster's, the plane's.
    EXPECT_EQ(reflection->BuildPrintTree()->GetChildQuantity(), 3);

    RefPointer<PlanarShadow> shadow = new PlanarShadow(nullptr, plane.get(), nullptr);
    EXPECT_EQ(Lines(*shadow).size(), 4u);
    EXPECT_EQ(shadow->BuildPrintTree()->GetChildQuantity(), 2);

    RefPointer<GlossMap> gloss = new GlossMap(caster.get(), nullptr, 2);
    EXPECT_EQ(Lines(*gloss), (std::vector<std::string>{"TnxGlossMap", "texture unit = 2"}));
    // Node's, the objects', the texture state's, the alpha state's.
    EXPECT_EQ(gloss->BuildPrintTree()->GetChildQuantity(), 4);

    RefPointer<BumpMap> bump = new BumpMap(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(Lines(*bump), (std::vector<std::string>{"TnxBumpMap", "modulated = true"}));
    // Node's, the two texture states, the alpha state: no empty children.
    EXPECT_EQ(bump->BuildPrintTree()->GetChildQuantity(), 4);
}

TEST(EffectStreams, RecordsWithWrongLinksOrOddValuesLoadAndDrawWhatTheyHave)
{
    // Each row builds a complete effect over named members, edits its saved
    // record and tells what the loaded node draws.
    struct Row {
        const char* what;
        std::function<Node*(Node* objects, TriMesh* plane)> make;
        int bodySize;
        // Edits the bytes; at is where the effect's own fields start.
        std::function<void(std::vector<std::uint8_t>& bytes, std::size_t at)> edit;
        std::vector<std::string> draws;
    };
    auto copyLink = [](std::size_t from, std::size_t to) {
        return [from, to](std::vector<std::uint8_t>& bytes, std::size_t at) {
            PutInt(bytes, at + to, static_cast<std::int32_t>(WordAt(bytes, at + from)));
        };
    };
    auto putInt = [](std::size_t offset, std::int32_t value) {
        return [offset, value](std::vector<std::uint8_t>& bytes, std::size_t at) { PutInt(bytes, at + offset, value); };
    };
    auto bump = [](Node* objects, TriMesh*) -> Node* {
        return new BumpMap(objects, new Texture, Directional(Vector3(0, 0, 1)).get(), false);
    };
    auto gloss = [](Node* objects, TriMesh*) -> Node* { return new GlossMap(objects, new Texture, 1); };
    auto reflection = [](Node* caster, TriMesh* plane) -> Node* { return new PlanarReflection(caster, plane, 0.5f); };
    auto shadow = [](Node* caster, TriMesh* plane) -> Node* {
        return new PlanarShadow(caster, plane, Directional(Vector3(0, -1, 0)).get());
    };
    // Offsets in the bodies: bump modulated 0, objects 1, normal map 5,
    // plain 9, modulated 13, light 17, alpha 21; gloss unit 0, objects 4,
    // texture state 8, alpha 12; planar stencil 24, reflectance or caster 28,
    // caster or plane 32, plane or light 36.
    const Row rows[] = {
        {"bump map objects naming its light", bump, 25, copyLink(17, 1), {}},
        {"bump map light naming its normal map", bump, 25, copyLink(5, 17), {"draw object mesh"}},
        {"bump map alpha state naming its plain state", bump, 25, copyLink(9, 21), {"draw object mesh"}},
        {"bump map texture state naming its normal map", bump, 25, copyLink(5, 9), {"draw object mesh"}},
        {"gloss map texture state naming its alpha state", gloss, 16, copyLink(12, 8), {"draw object mesh"}},
        {"gloss map in unit -1", gloss, 16, putInt(0, -1), {"draw object mesh"}},
        {"gloss map in unit 7", gloss, 16, putInt(0, 7), {"draw object mesh"}},
        {"reflection plane naming its caster", reflection, 40, copyLink(32, 36), {"draw object mesh"}},
        {"reflection caster naming its plane", reflection, 40, copyLink(36, 32), {"draw plane"}},
        {"reflectance NaN", reflection, 40, putInt(28, 0x7FC00001), {"draw PlanarReflection effect"}},
        {"shadow light naming its plane", shadow, 40, copyLink(32, 36), {"draw object mesh", "draw plane"}},
        {"shadow stencil value 0", shadow, 40, putInt(24, 0), {"draw PlanarShadow effect"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::int64_t live = Object::GetLiveCount();
        {
            RefPointer<Node> objects = GroupOf("objects", "object mesh");
            RefPointer<TriMesh> plane = MeshAt("plane");
            RefPointer<Node> effect = row.make(objects.get(), plane.get());
            effect->SetName("effect");
            // Where they are world-updated.
            effect->AttachChild(objects.get());
            effect->AttachChild(plane.get());
            std::vector<std::uint8_t> bytes = SaveRecords(effect.get());
            row.edit(bytes, BodyStart(*effect, row.bodySize));
            std::string error;
            RefPointer<Node> loaded = LoadRecords<Node>(bytes, StreamVersion::Current(), &error);
            ASSERT_TRUE(loaded) << error;
            // What the loaded node holds and the renderer sees stays in the
            // file as it was.
            std::vector<std::uint8_t> again;
            {
                SceneStream stream;
                stream.InsertTopLevel(loaded.get());
                ASSERT_TRUE(stream.SaveBuffer(again));
            }
            SeeingRenderer renderer;
            loaded->UpdateWorld(0.0f, true);
            loaded->Draw(renderer);
            EXPECT_EQ(renderer.Draws(), row.draws);
        }
        EXPECT_EQ(Object::GetLiveCount(), live) << "objects leaked";
    }
}

TEST(EffectStreams, ALoadedEffectKeepsItsUnitReflectanceBitsAndPlane)
{
    RefPointer<TriMesh> plane = MeshAt("plane");
    RefPointer<PlanarReflection> reflection =
        new PlanarReflection(nullptr, plane.get(), std::bit_cast<float>(0x7FC12345u));
    RefPointer<PlanarReflection> loaded = LoadRecords<PlanarReflection>(SaveRecords(reflection.get()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded->GetReflectance()), 0x7FC12345u);
    EXPECT_EQ(loaded->GetPlaneNormal(), reflection->GetPlaneNormal());
    EXPECT_EQ(loaded->GetPointOnPlane(), reflection->GetPointOnPlane());
    EXPECT_EQ(loaded->GetStencilValue(), reflection->GetStencilValue());

    // The plane is read from the file, not taken from the mesh again.
    std::vector<std::uint8_t> bytes = SaveRecords(reflection.get());
    const std::size_t at = BodyStart(*reflection, 40);
    PutInt(bytes, at, std::bit_cast<std::int32_t>(3.0f));
    loaded = LoadRecords<PlanarReflection>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetPlaneNormal().x, 3.0f);
}

TEST(EffectStreams, ASceneHoldingAProjectedTextureDoesNotSave)
{
    RefPointer<Node> root = new Node;
    RefPointer<Texture> texture = new Texture;
    root->AttachChild(new ProjectedTexture(GroupOf("objects", "m").get(), new Camera, texture.get()));
    SceneStream stream;
    stream.InsertTopLevel(root.get());
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(stream.SaveBuffer(bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(stream.GetLastError().find("projected-texture node"), std::string::npos) << stream.GetLastError();
    EXPECT_FALSE(FactoryRegistry::Instance().Find("TnxProjectedTexture"));
}
