// Device textures live exactly as long as their engine textures: made once,
// released exactly once, by the renderer that made them, however the scene,
// the textures or the renderer go.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "engine/core/SceneStream.h"
#include "platform/paths/ScopedWorkingFolder.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <map>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Three textures: the first in units 0 and 1 of one mesh, the second shared
// by both meshes, the third on the second mesh only.
struct TexturedScene {
    // Builds three 1x1 grey images with shades 60, 120 and 180. Their names let the loading
    // constructor find each texture again.
    TexturedScene()
    {
        root = new Node;
        for (int i = 0; i < 3; ++i) {
            const auto shade = static_cast<std::uint8_t>(60 * (i + 1));
            RefPointer<Image> image = MakeImage(Image::IT_RGBA8888, 1, 1, {shade, shade, shade, 255});
            const std::string name = "texture " + std::to_string(i + 1);
            textures.push_back(MakeTexture(image.get(), name.c_str()));
        }
        // The two quads sit side by side. Texture 1 fills units 0 and 1 of the first mesh, so one
        // texture appears in several places yet must be uploaded only once.
        RefPointer<TriMesh> first = MakeQuad(-3.0f, -1.0f, -1.0f, 1.0f);
        RefPointer<TriMesh> second = MakeQuad(1.0f, -1.0f, 3.0f, 1.0f);
        RefPointer<TextureState> firstState = new TextureState;
        firstState->Set(0, textures[0].get());
        firstState->Set(1, textures[0].get());
        firstState->Set(2, textures[1].get());
        RefPointer<TextureState> secondState = new TextureState;
        secondState->Set(0, textures[1].get());
        secondState->Set(1, textures[2].get());
        first->SetRenderState(firstState.get());
        second->SetRenderState(secondState.get());
        root->AttachChild(first.get());
        root->AttachChild(second.get());
        // Prepare runs only after all the states are attached.
        Prepare(*root);
    }
    // The scene of a file written by Save.
    explicit TexturedScene(const std::string& file)
    {
        SceneStream stream;
        // The working folder is held for the whole load.
        platform::paths::ScopedWorkingFolder folder(file);
        EXPECT_TRUE(stream.LoadFile(file)) << stream.GetLastError();
        // If nothing was loaded, root stays null and the caller's ASSERT on root stops the test.
        if (stream.GetObjectCount() < 1)
            return;
        root = stream.GetObjectAt(0)->CastTo<Node>();
        for (const char* name : {"texture 1", "texture 2", "texture 3"}) {
            Object* found = root ? root->FindByName(name) : nullptr;
            // A missing name still adds a null entry, which keeps textures[i] tied to "texture
            // i+1".
            textures.emplace_back(found ? found->CastTo<Texture>() : nullptr);
            EXPECT_NE(textures.back(), nullptr) << name;
        }
        if (root)
            Prepare(*root);
    }
    void Save(const std::string& file) const
    {
        SceneStream stream;
        stream.InsertTopLevel(root.get());
        platform::paths::ScopedWorkingFolder folder(file);
        EXPECT_TRUE(stream.SaveFile(file)) << stream.GetLastError();
    }
    // Lets go of everything, the textures last.
    void Release()
    {
        // Root goes first, so the meshes and states drop their references before the vector drops
        // the last ones.
        root = nullptr;
        textures.clear();
    }

    RefPointer<Node> root;
    std::vector<RefPointer<Texture>> textures;
};

struct Fixture : RecordedRenderer {
    Fixture() : RecordedRenderer(d3d8::RecordConfig::Default(), true) {}
    // How often each texture object was destroyed, by name.
    std::map<std::string, int> Releases() const
    {
        std::map<std::string, int> count;
        // Keyed by the whole record text, so distinct textures give distinct keys and a double
        // release shows up as a count of 2.
        for (const std::string& text : recording.Texts({"Release"})) {
            if (text.find("Texture#") != std::string::npos)
                ++count[text];
        }
        return count;
    }
    std::size_t Uploads() const { return recording.Texts({"D3DXCreateTextureFromFileInMemoryEx"}).size(); }
};

// Passes only if exactly the given number of distinct textures was released, each exactly once.
void ExpectEachOnce(const std::map<std::string, int>& releases, std::size_t textures)
{
    EXPECT_EQ(releases.size(), textures);
    for (const auto& [name, count] : releases)
        EXPECT_EQ(count, 1) << name;
}

} // namespace

TEST(TextureLifetime, TexturesAreUploadedOnceAndReleasedOnceThroughReleaseTextures)
{
    platform::paths::test::TempFolder folder("renderer-textures");
    const std::string file = folder.Internal() + "\\textured.tnx";
    // The scene is written and then dropped, so each round loads fresh texture objects.
    TexturedScene().Save(file);
    Fixture f;
    // The file loaded, drawn, released; then loaded again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "load " << round + 1);
        f.recording->ClearCalls();
        TexturedScene scene(file);
        ASSERT_TRUE(scene.root);
        DrawFrame(*f.renderer, *scene.root);
        // Three uploads for three textures, even though textures 1 and 2 are each used in two
        // places.
        EXPECT_EQ(f.Uploads(), 3u);
        EXPECT_EQ(d3d8::GetLiveObjects().textures, 3);
        f.recording->ClearCalls();
        // The second frame reuses the device textures, so nothing is uploaded.
        DrawFrame(*f.renderer, *scene.root);
        EXPECT_EQ(f.Uploads(), 0u);

        f.recording->ClearCalls();
        f.renderer->ReleaseTextures(scene.root.get());
        ExpectEachOnce(f.Releases(), 3);
        EXPECT_EQ(d3d8::GetLiveObjects().textures, 0);
        for (const RefPointer<Texture>& texture : scene.textures)
            EXPECT_EQ(texture->rendererHandle, nullptr);
        // The recording is not cleared here, so a count still at 3 shows that destroying the
        // textures released nothing more.
        scene.Release();
        ExpectEachOnce(f.Releases(), 3);
    }
}

TEST(TextureLifetime, ADestroyedTextureTakesItsDeviceTextureAlong)
{
    Fixture f;
    TexturedScene scene;
    DrawFrame(*f.renderer, *scene.root);
    f.recording->ClearCalls();
    scene.Release();
    ExpectEachOnce(f.Releases(), 3);
    EXPECT_EQ(d3d8::GetLiveObjects().textures, 0);
    // A later frame and the renderer's end release nothing more.
    RefPointer<TriMesh> plain = MakeQuad(-1.0f, -1.0f, 1.0f, 1.0f);
    Prepare(*plain);
    DrawFrame(*f.renderer, *plain);
    // Dropping both the renderer and its camera ends the renderer; the count still at 3 shows no
    // texture was released twice.
    f.renderer = nullptr;
    f.camera = nullptr;
    ExpectEachOnce(f.Releases(), 3);
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}

TEST(TextureLifetime, ARendererThatGoesFirstReleasesItsTexturesAndEmptiesTheHandles)
{
    Fixture f;
    TexturedScene scene;
    DrawFrame(*f.renderer, *scene.root);
    f.recording->ClearCalls();
    // The renderer ends while the textures still live. Each device texture is released then and
    // its handle set to null, so the later texture destruction releases nothing.
    f.renderer = nullptr;
    f.camera = nullptr;
    ExpectEachOnce(f.Releases(), 3);
    for (const RefPointer<Texture>& texture : scene.textures)
        EXPECT_EQ(texture->rendererHandle, nullptr);
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
    scene.Release();
    ExpectEachOnce(f.Releases(), 3);
}

TEST(TextureLifetime, AHundredPictureReplacementsLeaveNothingBehind)
{
    Fixture f;
    RefPointer<Node> root = new Node;
    RefPointer<TriMesh> board = MakeQuad(-2.0f, -1.0f, 2.0f, 1.0f, 0.0f, "ad board");
    root->AttachChild(board.get());
    Prepare(*root);
    // As the ad scene does it: a new picture in a new texture state replaces
    // the board's one, the replaced state is dropped, and the states are
    // resolved again.
    auto replace = [&](int round) {
        // 4 × 2 pixels × 3 bytes. Using the round number as the colour makes each picture
        // different.
        std::vector<std::uint8_t> rgb(4 * 2 * 3, static_cast<std::uint8_t>(round));
        RefPointer<Texture> texture = MakeTexture(MakeImage(Image::IT_RGB888, 4, 2, rgb).get());
        texture->filter = Texture::FM_LINEAR;
        RefPointer<TextureState> state = new TextureState;
        state->Set(0, texture.get());
        // SetRenderState returns the state it replaced; clearing replaced drops the last reference
        // held here.
        RefPointer<RenderState> replaced = board->SetRenderState(state.get());
        replaced = nullptr;
        board->UpdateWorld(0.0f, true);
        board->UpdateRenderStates();
        DrawFrame(*f.renderer, *root);
    };
    replace(0);
    // The counts after the first round are the baseline, and later rounds must add neither device
    // textures nor engine objects.
    const int texturesAfterFirst = d3d8::GetLiveObjects().textures;
    const std::int64_t objectsAfterFirst = Object::GetLiveCount();
    EXPECT_EQ(texturesAfterFirst, 1);
    for (int round = 1; round <= 100; ++round)
        replace(round);
    EXPECT_EQ(d3d8::GetLiveObjects().textures, texturesAfterFirst);
    EXPECT_EQ(Object::GetLiveCount(), objectsAfterFirst);
    // 101 pictures give 101 uploads, but only 100 releases, because the last picture is still on
    // the board.
    EXPECT_EQ(f.Uploads(), 101u);
    ExpectEachOnce(f.Releases(), 100);
}

TEST(TextureLifetime, ATextureOfAnotherRendererIsLeftAlone)
{
    Fixture f;
    DebugLines debug;
    TexturedScene scene;
    DrawFrame(*f.renderer, *scene.root);
    std::vector<void*> handles;
    for (const RefPointer<Texture>& texture : scene.textures)
        handles.push_back(texture->rendererHandle);

    {
        RefPointer<DxRenderer> other = MakeRenderer();
        RefPointer<DxCamera> otherCamera = AttachCamera(*other);
        f.recording->ClearCalls();
        // Two frames, to show the other renderer keeps refusing without uploading anything.
        DrawFrame(*other, *scene.root);
        DrawFrame(*other, *scene.root);
        // Nothing uploaded and no stage given another renderer's texture.
        EXPECT_EQ(f.Uploads(), 0u);
        for (const std::string& call : WithoutSerials(f.recording.Texts({"SetTexture"}))) {
            EXPECT_EQ(call.find("Texture#"), std::string::npos) << call;
        }
        // One line per texture.
        EXPECT_EQ(debug.lines.size(), 3u);
        other->ReleaseTextures(scene.root.get());
    }
    // The other renderer's end changed nothing either.
    EXPECT_TRUE(f.Releases().empty());
    // The first renderer's handles are unchanged by the other renderer's frames and its
    // ReleaseTextures.
    for (std::size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(scene.textures[i]->rendererHandle, handles[i]);
    f.renderer->ReleaseTextures(scene.root.get());
    ExpectEachOnce(f.Releases(), 3);
    EXPECT_EQ(d3d8::GetLiveObjects().textures, 0);
}
