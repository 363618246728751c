// Ad pictures on a real scene graph: the texture they become, what happens
// to the one they replace, and the names they never reach.
#include "chat/AdServerLink.h"
#include "client/EngineAdScene.h"

#include "engine/core/EngineClasses.h"
#include "engine/core/ImageCatalog.h"
#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/core/tests/support/RecordingRenderer.h"
#include "engine/effects/TextureState.h"
#include "engine/effects/ZBufferState.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvanth::client::test {

using namespace Tnx;

namespace {

RefPointer<TriMesh> Triangle(const char* name)
{
    auto* vertices = new Vector3[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    RefPointer<TriMesh> mesh = new TriMesh(3, vertices, nullptr, nullptr, nullptr, 1, new std::int32_t[3]{0, 1, 2});
    mesh->SetName(name);
    return mesh;
}

// width x height, every byte distinct from its neighbours' and from the
// other pictures' (seed).
chat::AdPicture Picture(int width, int height, unsigned char seed, const std::string& name)
{
    chat::AdPicture picture;
    picture.width = width;
    picture.height = height;
    picture.name = name;
    for (int i = 0; i < width * height * 3; ++i)
        picture.rgb.push_back(static_cast<unsigned char>(seed + i));
    return picture;
}

TextureState* TextureStateOf(const Spatial& spatial)
{
    return static_cast<TextureState*>(spatial.GetRenderState(RenderState::TEXTURE));
}

// The texture a drawable samples in unit 0 when it is drawn next.
Texture* DrawnTexture(const TriMesh& mesh)
{
    const RefPointer<RenderState>& effective = mesh.GetStates()[RenderState::TEXTURE];
    return effective ? static_cast<TextureState*>(effective.get())->Get(0) : nullptr;
}

// A scene as a loaded one stands before the first ad arrives:
//
//   scene (z-buffer state "depth")
//   `- house (texture state: texture "brick" with image "brick.tnf")
//      `- board (mesh)
//   `- sign (mesh)
//
// with world and render states resolved, so the meshes hold their effective
// states (and through them the brick texture) the way a drawn scene does.
class EngineAdSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineClasses();
        m_root = new Node(2);
        m_root->SetName("scene");
        RefPointer<ZBufferState> depth = new ZBufferState;
        depth->SetName("depth");
        m_root->SetRenderState(depth);

        m_house = new Node;
        m_house->SetName("house");
        RefPointer<Texture> brick = new Texture;
        brick->SetName("brick");
        brick->image = new Image(Image::IT_RGB888, 1, 1, std::make_unique<std::uint8_t[]>(3), "brick.tnf");
        RefPointer<TextureState> bricks = new TextureState;
        bricks->Set(0, brick);
        m_house->SetRenderState(bricks);
        m_board = Triangle("board");
        m_house->AttachChild(m_board);
        m_sign = Triangle("sign");
        m_root->AttachChild(m_house);
        m_root->AttachChild(m_sign);

        m_root->UpdateWorld(0.0f, true);
        m_root->UpdateRenderStates();
        m_renderer->Clear();
    }

    RefPointer<Node> m_root;
    RefPointer<Node> m_house;
    RefPointer<TriMesh> m_board;
    RefPointer<TriMesh> m_sign;
    RefPointer<Tnx::test::RecordingRenderer> m_renderer = new Tnx::test::RecordingRenderer;
    EngineAdScene m_scene{[this] { return m_root.get(); }};
};

} // namespace

TEST_F(EngineAdSceneTest, ThePictureBecomesALinearClampedTextureInUnitZeroDrawnFromTheNextFrame)
{
    // A move the world pass has not seen yet: the apply's update carries it.
    m_house->localTranslate = Vector3(5, 0, 0);
    ASSERT_TRUE(m_scene.HasSpatial("house"));
    m_scene.ApplyPicture("house", Picture(4, 2, 10, "cache//ad.png"));

    TextureState* state = TextureStateOf(*m_house);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetQuantity(), 1);
    Texture* texture = state->Get(0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->uvMode, Texture::WM_CLAMP_S_CLAMP_T);
    EXPECT_EQ(texture->filter, Texture::FM_LINEAR);
    EXPECT_EQ(texture->mipmap, Texture::MM_NONE);
    EXPECT_EQ(texture->apply, Texture::AM_REPLACE);
    EXPECT_EQ(texture->correction, Texture::CM_PERSPECTIVE);

    const Image* image = texture->image.get();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetType(), Image::IT_RGB888);
    EXPECT_EQ(image->GetWidth(), 4);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_STREQ(image->GetName(), "cache//ad.png");
    const chat::AdPicture expected = Picture(4, 2, 10, "");
    EXPECT_TRUE(std::equal(expected.rgb.begin(), expected.rgb.end(), image->GetPixels()));

    // The mesh below picks the picture up, its sibling keeps no texture, and
    // the subtree's world transform is current.
    EXPECT_EQ(DrawnTexture(*m_board), texture);
    EXPECT_EQ(DrawnTexture(*m_sign), nullptr);
    EXPECT_EQ(m_board->worldTranslate, Vector3(5, 0, 0));

    // A drawable itself carries pictures too.
    m_scene.ApplyPicture("sign", Picture(2, 2, 50, "cache//sign.png"));
    ASSERT_NE(DrawnTexture(*m_sign), nullptr);
    EXPECT_STREQ(DrawnTexture(*m_sign)->image->GetName(), "cache//sign.png");
    EXPECT_EQ(DrawnTexture(*m_board), texture);
}

TEST_F(EngineAdSceneTest, EachNewPictureReleasesTheTextureItReplacesAndTheRendererIsTold)
{
    const std::int64_t before = Object::GetLiveCount();
    const int catalogued = ImageCatalog::GetCount();

    // The scene's own texture goes first.
    m_scene.ApplyPicture("house", Picture(4, 2, 10, "cache//ad.png"));
    EXPECT_EQ(m_renderer->calls, (std::vector<std::string>{"TextureDestroyed brick"}));
    EXPECT_EQ(ImageCatalog::Find("brick.tnf"), nullptr);
    ASSERT_EQ(m_house->GetRenderStates().size(), 1u);

    // Then each ad picture in turn: the same name every time, as the
    // rotation delivers it for one slot.
    m_renderer->Clear();
    const void* first = TextureStateOf(*m_house)->Get(0);
    m_scene.ApplyPicture("house", Picture(4, 2, 20, "cache//ad.png"));
    ASSERT_EQ(m_renderer->calls.size(), 1u);
    EXPECT_EQ(m_renderer->calls[0], "TextureDestroyed ?");
    EXPECT_EQ(m_renderer->states[0], first);
    EXPECT_NE(TextureStateOf(*m_house)->Get(0), first);
    EXPECT_EQ(DrawnTexture(*m_board), TextureStateOf(*m_house)->Get(0));

    // Hours of rotation keep the scene at the size it had.
    m_renderer->Clear();
    for (int i = 0; i < 100; ++i)
        m_scene.ApplyPicture("house", Picture(8, 8, static_cast<unsigned char>(i), "cache//ad.png"));
    EXPECT_EQ(m_renderer->CallsStartingWith("TextureDestroyed").size(), 100u);
    EXPECT_EQ(Object::GetLiveCount(), before);
    EXPECT_LE(ImageCatalog::GetCount(), catalogued);
    EXPECT_EQ(m_house->GetRenderStates().size(), 1u);
}

TEST_F(EngineAdSceneTest, NamesOfNothingOrOfObjectsWithoutRenderStatesLeaveTheSceneAlone)
{
    Texture* brick = TextureStateOf(*m_house)->Get(0);
    const std::int64_t before = Object::GetLiveCount();
    struct Case {
        const char* name;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {"nowhere", "no such object"},
        {"House", "letter case differs"},
        {"", "the unnamed objects"},
        {"depth", "a render state"},
        {"brick", "a texture"},
        {"brick.tnf", "an image"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(m_scene.HasSpatial(c.name));
        m_scene.ApplyPicture(c.name, Picture(2, 2, 1, "cache//x.png"));
        EXPECT_EQ(Object::GetLiveCount(), before);
        EXPECT_EQ(TextureStateOf(*m_house)->Get(0), brick);
        EXPECT_EQ(TextureStateOf(*m_sign), nullptr);
        EXPECT_EQ(m_root->GetRenderStates().size(), 1u);
    }

    // A picture whose bytes do not match its size never reaches the
    // renderer's reads.
    chat::AdPicture shortPicture = Picture(4, 4, 1, "cache//short.png");
    shortPicture.rgb.pop_back();
    const chat::AdPicture pictures[] = {shortPicture, Picture(0, 0, 1, "cache//empty.png"), chat::AdPicture{}};
    for (const chat::AdPicture& picture : pictures) {
        m_scene.ApplyPicture("house", picture);
        EXPECT_EQ(Object::GetLiveCount(), before);
        EXPECT_EQ(TextureStateOf(*m_house)->Get(0), brick);
    }
    EXPECT_TRUE(m_renderer->calls.empty());

    // No scene loaded yet.
    m_root = nullptr;
    EXPECT_FALSE(m_scene.HasSpatial("house"));
    m_scene.ApplyPicture("house", Picture(2, 2, 1, "cache//x.png"));
    EXPECT_EQ(TextureStateOf(*m_house)->Get(0), brick);
}

TEST_F(EngineAdSceneTest, APictureFileReachesTheNamedObjectUpsideDown)
{
    // The test program has started the toolkit already.
    ASSERT_NE(wxTheApp, nullptr);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    platform::paths::test::TempFolder temp{"korvanth-ad-scene"};
    // 4 x 2: top row red, bottom row blue.
    wxImage file(4, 2);
    for (int x = 0; x < 4; ++x) {
        file.SetRGB(x, 0, 255, static_cast<unsigned char>(x), 0);
        file.SetRGB(x, 1, 0, static_cast<unsigned char>(x), 255);
    }
    const std::string path = (std::filesystem::path(temp.Native()) / "ad.png").string();
    ASSERT_TRUE(file.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));

    chat::AdServerLink link;
    link.SetScene(&m_scene);
    link.ApplyAdTexture(path, "board");

    ASSERT_NE(TextureStateOf(*m_board), nullptr);
    const Image* image = TextureStateOf(*m_board)->Get(0)->image.get();
    EXPECT_EQ(DrawnTexture(*m_board), TextureStateOf(*m_board)->Get(0));
    // Mirrored on the way in: the image's first row is the file's last.
    // clang-format off
    const std::vector<unsigned char> expected = {0, 0, 255, 0, 1, 255, 0, 2, 255, 0, 3, 255,
                                                 255, 0, 0, 255, 1, 0, 255, 2, 0, 255, 3, 0};
    // clang-format on
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image->GetPixels()));
}

} // namespace korvanth::client::test
