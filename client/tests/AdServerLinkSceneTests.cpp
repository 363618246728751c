// The companion link on a real scene: the real assistant answers an ad
// request and the picture becomes the texture of the named object.
#include "chat/AdServerLink.h"
#include "chat/tests/support/AdServerLinkFixture.h"
#include "client/EngineAdScene.h"

#include "engine/core/EngineClasses.h"
#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/TextureState.h"
#include "platform/dde/InstanceMarker.h"
#include "platform/dde/tests/support/WithEvents.h"
#include "platform/paths/tests/support/FileBytes.h"
#include "platform/paths/tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdint>
#include <filesystem>

namespace korvanth::client::test {

namespace fs = std::filesystem;
using chat::test::AdServerLinkTest;
using platform::dde::test::WithEvents;
using platform::paths::test::ReadAll;
using platform::paths::test::WaitUntil;

TEST_F(AdServerLinkTest, TheRealAssistantAnswersAnAdRequestAndEndsWithTheServer)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // A cached picture above 1024 bytes: the assistant answers it without
    // any network access.
    wxImage image(64, 32);
    unsigned seed = 1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            seed = seed * 1103515245u + 12345u;
            image.SetRGB(x, y, static_cast<unsigned char>(seed >> 16), static_cast<unsigned char>(seed >> 8),
                         static_cast<unsigned char>(seed >> 24));
        }
    const fs::path picture = m_root / "program" / "cache" / "ad.png";
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(picture.string()), wxBITMAP_TYPE_PNG));
    ASSERT_GT(fs::file_size(picture), 1024u);

    // The picture goes onto a real scene: a mesh "board" below the root.
    Tnx::RegisterEngineClasses();
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node;
    root->SetName("scene");
    Tnx::RefPointer<Tnx::TriMesh> board = new Tnx::TriMesh(3, new Tnx::Vector3[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                                           nullptr, nullptr, nullptr, 1, new std::int32_t[3]{0, 1, 2});
    board->SetName("board");
    root->AttachChild(board);
    root->UpdateWorld(0.0f, true);
    root->UpdateRenderStates();
    EngineAdScene scene([&] { return root.get(); });
    auto boardTexture = [&]() -> const Tnx::Texture* {
        auto* state = static_cast<Tnx::TextureState*>(board->GetRenderState(Tnx::RenderState::TEXTURE));
        return state ? state->Get(0) : nullptr;
    };

    chat::AdServerLink& link = chat::AdServerLink::Instance();
    link.SetScene(&scene);
    link.SetAssistantLauncher([this] {
        ++m_launches;
        LaunchAssistant();
        return true;
    });
    link.StartServer();
    ASSERT_EQ(m_launches, 1);
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return link.IsAssistantReady(); }), "the assistant is ready"));
    EXPECT_NE(m_log.find("IPC Connection made\n"), std::string::npos);
    // The assistant holds its marker now: no second start.
    ASSERT_TRUE(WaitUntil(WithEvents([] { return platform::dde::IsInstanceRunning("Quorvale"); }),
                          "the assistant holds its marker"));

    link.RequestAdTexture("ad.png", "board", "spring");
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return boardTexture() != nullptr; }), "the board has its picture"))
        << m_log << ReadAll(m_root / "program" / "debug.txt");
    EXPECT_EQ(m_launches, 1);
    EXPECT_EQ(link.GetCampaign(), "spring");
    const Tnx::Image* applied = boardTexture()->image.get();
    ASSERT_NE(applied, nullptr);
    const std::string name = picture.string().substr(0, picture.string().size() - 7) + "//ad.png";
    EXPECT_STREQ(applied->GetName(), name.c_str());
    ASSERT_EQ(applied->GetWidth(), 64);
    ASSERT_EQ(applied->GetHeight(), 32);
    // The picture's top row is the scene image's last row.
    for (int x = 0; x < 64; ++x) {
        const std::uint8_t* pixel = applied->GetPixels() + (31 * 64 + x) * 3;
        EXPECT_EQ(pixel[0], image.GetRed(x, 0));
        EXPECT_EQ(pixel[1], image.GetGreen(x, 0));
        EXPECT_EQ(pixel[2], image.GetBlue(x, 0));
    }

    // Ending the server tells the assistant, which ends.
    link.StopServer();
    link.SetScene(nullptr);
    EXPECT_NE(m_log.find("IPC Client disconnected\n"), std::string::npos);
    EXPECT_EQ(WaitExit(m_children.at(0)), 0);
}

} // namespace korvanth::client::test
