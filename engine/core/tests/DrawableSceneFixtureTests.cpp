// The drawables scene that scenetool's tests read
// (tools/scenetool/tests/data/drawables/): drawables.tnx holds a node with a
// textured particle set, a closed line, a point set, a billboard, a switch
// and a level-of-detail node with three children and their distances, plus
// a top-level screen polygon; screen-polygon-103.tnx holds a screen polygon
// in the inline layout of files 1.03. The bytes must not change unnoticed;
// with KORVANTH_WRITE_FIXTURES set the test writes the files instead.

#include "engine/core/tests/support/ByteWriter.h"

#include "engine/core/BillboardNode.h"
#include "engine/core/DlodNode.h"
#include "engine/core/Image.h"
#include "engine/core/Node.h"
#include "engine/core/Particles.h"
#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"
#include "engine/core/SceneStream.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "engine/effects/WireframeState.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// The folder comes from the build's source directory macro, so the test reads and writes the
// scenetool fixtures inside the source tree.
const std::string kFolder = KORVANTH_SOURCE_DIR "/tools/scenetool/tests/data/drawables/";

// A 2 x 2 RGBA picture kept inside the scene (unnamed: no file beside it).
RefPointer<Texture> MakeGlowTexture()
{
    // Sixteen bytes make 2 by 2 pixels of four channels each. Each byte is 40 * (i % 4) + 15, so
    // every pixel holds 15, 55, 95 and 135 across its channels.
    auto pixels = std::make_unique<std::uint8_t[]>(16);
    for (int i = 0; i < 16; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(40 * (i % 4) + 15);
    RefPointer<Image> image = new Image(Image::IT_RGBA8888, 2, 2, std::move(pixels), "glow");
    image->SetName(nullptr); // out of the catalog
    static_cast<Object*>(image.get())->SetName(nullptr); // and unnamed
    RefPointer<Texture> texture = new Texture;
    texture->SetName("glow");
    // The texture holds the image directly. The name "glow" sits on the texture, and the load
    // check later finds it by that name.
    texture->image = image;
    return texture;
}

RefPointer<Node> Named(Spatial* spatial, const char* name)
{
    spatial->SetName(name);
    // Used only with new Node objects, so the cast hands back the same object, now named.
    return spatial->CastTo<Node>();
}

RefPointer<Node> BuildDrawables()
{
    // Room for six children, matching the six drawables and nodes attached below.
    RefPointer<Node> root = new Node(6, 1);
    root->SetName("drawables");

    // Three particles with positions, colours and sizes, but no normals.
    RefPointer<Particles> sparks = new Particles(3, Array<Vector3>({{0, 0, 0}, {2, 1, 0}, {-1, 3, 1}}), nullptr,
                                                 Array<ColorRGB>({{1, 0.5f, 0}, {1, 1, 0}, {1, 0.25f, 0}}),
                                                 Array<float>({1, 2, 0.5f}), true, false, false, false, false);
    sparks->SetName("sparks");
    sparks->SetSizeAdjust(0.5f);
    RefPointer<TextureState> textures = new TextureState;
    textures->Set(0, MakeGlowTexture());
    // The texture state and the alpha state are attached once each; the alpha state turns blending
    // on for the sparks.
    sparks->SetRenderState(textures);
    RefPointer<AlphaState> blend = new AlphaState;
    blend->blendEnabled = true;
    sparks->SetRenderState(blend);
    root->AttachChild(sparks);

    RefPointer<Polyline> outline =
        new Polyline(4, Array<Vector3>({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}), nullptr, nullptr, nullptr, true);
    outline->SetName("outline");
    root->AttachChild(outline);

    RefPointer<Polypoint> stars = new Polypoint(
        5, Array<Vector3>({{0, 9, 0}, {1, 9, 1}, {2, 9, 0}, {3, 9, 1}, {4, 9, 0}}), nullptr, nullptr, nullptr);
    stars->SetName("stars");
    // Only the first three of the five points are active.
    stars->SetActiveQuantity(3);
    root->AttachChild(stars);

    RefPointer<BillboardNode> sign = new BillboardNode(1, 1);
    sign->SetName("sign");
    // Placed five units down -z; its single child is an open two-point line.
    sign->localTranslate = Vector3(0, 0, -5);
    sign->AttachChild(new Polyline(2, Array<Vector3>({{-1, 0, 0}, {1, 0, 0}}), nullptr, nullptr, nullptr, false));
    root->AttachChild(sign);

    RefPointer<SwitchNode> toggle = new SwitchNode(2, 1);
    toggle->SetName("toggle");
    toggle->AttachChild(Named(new Node, "on"));
    toggle->AttachChild(Named(new Node, "off"));
    // Slot 1, the "off" node, is active.
    toggle->SetActiveChild(1);
    root->AttachChild(toggle);

    RefPointer<DlodNode> levels = new DlodNode(3, 1);
    levels->SetName("levels");
    levels->SetModelCenter(Vector3(0, 1, 0));
    const char* names[3] = {"high", "middle", "low"};
    // Child i takes the distance range from bounds[i] to bounds[i + 1]: high 0 to 10, middle 10 to
    // 50, low 50 to 200.
    const float bounds[4] = {0, 10, 50, 200};
    for (int i = 0; i < 3; ++i) {
        levels->AttachChild(Named(new Node, names[i]));
        levels->SetModelDistance(i, bounds[i], bounds[i + 1]);
    }
    root->AttachChild(levels);
    return root;
}

RefPointer<ScreenPolygon> BuildOverlay()
{
    // Four corners with colours and one set of texture coordinates; normals are left out.
    RefPointer<ScreenPolygon> overlay =
        new ScreenPolygon(4, Array<Vector3>({{0.05f, 0.05f, 0}, {0.3f, 0.05f, 0}, {0.3f, 0.2f, 0}, {0.05f, 0.2f, 0}}),
                          nullptr, Array<ColorRGB>({{0, 0, 0}, {0, 0, 0}, {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}}),
                          Array<Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    overlay->SetName("overlay");
    // The mesh has its own name, which the load check uses to find it under the overlay.
    overlay->GetMesh()->SetName("overlay corners");
    RefPointer<AlphaState> blend = new AlphaState;
    blend->blendEnabled = true;
    // Blending is set on the mesh, not on the polygon itself.
    overlay->GetMesh()->SetRenderState(blend);
    return overlay;
}

// A file of layout 1.03 holding a screen polygon inline: four corners,
// normals and colours, no texture coordinates, six render-state links (a
// wireframe and a dither state, the rest empty).
std::string OldScreenPolygonFile()
{
    ByteWriter w;
    // The old header comes first, then a top-level record with object fields for id 1 and its
    // name, then the corner count 4.
    w.Header("1.03").TopLevel().Str("TnxScreenPolygon").ObjectFields(1, "old overlay").I32(4);
    for (const Vector3& corner :
         {Vector3(0.7f, 0.7f, 0), Vector3(0.95f, 0.7f, 0), Vector3(0.95f, 0.95f, 0), Vector3(0.7f, 0.95f, 0)}) {
        w.Vec3(corner);
    }
    // A 1 before the normals and before the colours marks each array as present; the 0 after the
    // colours marks that there are no texture coordinates.
    w.U32(1);
    for (int i = 0; i < 4; ++i) w.Vec3({0, 0, 1});
    w.U32(1);
    for (int i = 0; i < 4; ++i) w.Color({0.5f, 0.5f, 1});
    w.U32(0);
    // Six link ids: 2 and 3 name the records written next, and the zeros are empty links.
    w.U32(2).U32(0).U32(3).U32(0).U32(0).U32(0);
    // Records 2 and 3 follow inline. Their ids match the links above, and each carries one byte of
    // state set to 1.
    w.Str("TnxWireframeState").ObjectFields(2, "lines").Bool8(1);
    w.Str("TnxDitherState").ObjectFields(3).Bool8(1);
    return std::string(w.bytes.begin(), w.bytes.end());
}

// Writes the file under KORVANTH_WRITE_FIXTURES, else compares it.
void MatchFixture(const std::string& name, const std::string& bytes)
{
    // ToInternal converts the path to the platform layer's own form before any file call.
    const std::string path = platform::paths::ToInternal(kFolder + name);
    if (std::getenv("KORVANTH_WRITE_FIXTURES")) {
        // When writing, the test stores the file and skips the comparison for it.
        ASSERT_TRUE(platform::paths::WriteFileAtomic(path, bytes));
        return;
    }
    const std::optional<std::string> kept = platform::paths::ReadFile(path);
    ASSERT_TRUE(kept) << "no fixture " << name << "; run once with KORVANTH_WRITE_FIXTURES=1";
    // The comparison is byte for byte, and the message names the fixture that differs.
    EXPECT_TRUE(*kept == bytes) << "the scene saves other bytes than the scenetool fixture " << name;
}

} // namespace

TEST(DrawableSceneFixture, SavedBytesMatchTheScenetoolFixtures)
{
    SceneStream stream;
    // Top-level order is drawables first and overlay second; the load check indexes the objects in
    // that order.
    stream.InsertTopLevel(BuildDrawables().get());
    stream.InsertTopLevel(BuildOverlay().get());
    std::vector<std::uint8_t> records;
    ASSERT_TRUE(stream.SaveBuffer(records)) << stream.GetLastError();
    // SaveBuffer gives only the records, so the file is the current header followed by them.
    std::string file(StreamVersion::CURRENT_HEADER, StreamVersion::HEADER_SIZE);
    file.append(records.begin(), records.end());
    MatchFixture("drawables.tnx", file);
    MatchFixture("screen-polygon-103.tnx", OldScreenPolygonFile());

    // The fixture loads back into the same scene.
    SceneStream loaded;
    // LoadFromMemory takes the whole file, header included.
    ASSERT_TRUE(loaded.LoadFromMemory(file.data(), file.size())) << loaded.GetLastError();
    ASSERT_EQ(loaded.GetObjectCount(), 2);
    Object* root = loaded.GetObjectAt(0);
    // Each name is searched for from the root, reaching down to a level-of-detail child and the
    // texture.
    for (const char* name : {"sparks", "outline", "stars", "sign", "toggle", "levels", "low", "glow"}) {
        EXPECT_NE(root->FindByName(name), nullptr) << name;
    }
    auto* overlay = loaded.GetObjectAt(1)->CastTo<ScreenPolygon>();
    ASSERT_NE(overlay, nullptr);
    // The mesh is found by its own name and must be the polygon's mesh.
    EXPECT_EQ(overlay->FindByName("overlay corners"), overlay->GetMesh());
}
