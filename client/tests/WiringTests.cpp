// The program's wiring over the generated content: the chat module's
// stanzas reach the 3D client and the content folders through the
// installed adapters, the ad rotation runs on the program clock, ad
// pictures reach the scene, a stream conflict logs the user off, the tool
// windows, the tray icon and the accept dialog are the real ones, every text
// and picture of the windows lies within its place on the generated skin
// (in the toolkit's real font metrics), a settings save that finds the
// file's lock held is said once per user action, in the world console and
// in the current conversation's, and the ports go back to their defaults.

#include "client/tests/support/ClientTestSupport.h"

#include "chat/BuddyList.h"
#include "chat/CommandHandler.h"
#include "chat/PeerText.h"
#include "chat/StanzaPorts.h"
#include "chat/XMLCommandParser.h"
#include "client/ClientWiring.h"
#include "client/ProgramIcon.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/Settings.h"
#include "engine/core/Node.h"
#include "engine/effects/TextureState.h"
#include "gui/AboutDialog.h"
#include "gui/AcceptFileDialog.h"
#include "gui/AddBuddyDialog.h"
#include "gui/AvatarChooserDialog.h"
#include "gui/BuddyConfigDialog.h"
#include "gui/BuddyListWindow.h"
#include "gui/ChatConsole.h"
#include "gui/ConfigDialog.h"
#include "gui/ConversationManager.h"
#include "gui/EmoticonPanel.h"
#include "gui/FileTransferWindow.h"
#include "gui/FirstTimeUserDialog.h"
#include "gui/GuiPorts.h"
#include "gui/NewVersionUpdate.h"
#include "gui/SkinPicture.h"
#include "gui/StatusWindow.h"
#include "gui/TrayIcon.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/PeerTextChecks.h"
#include "platform/paths/Paths.h"
#include "platform/win32/CredentialStore.h"
#include "tools/mkcontent/ContentWriter.h"

#include <regex>
#include <sstream>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <fcntl.h>
#include <unistd.h>

namespace korvanth::client::test {
namespace {

// The lock of the settings file `ini`'s lock file, taken through an opening
// of its own: held elsewhere, whether in this process or another. The
// descriptor that holds it, or -1.
int HoldLockFileOf(const std::string& ini)
{
    const int holder = ::open((ini + ".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (holder >= 0 && ::fcntl(holder, F_OFD_SETLK, &lock) != 0) {
        ::close(holder);
        return -1;
    }
    return holder;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The lines of a conversation's console that begin with `start`.
std::vector<std::string> ConsoleLinesBeginning(const gui::Conversation& conversation, const std::string& start)
{
    std::vector<std::string> lines;
    std::istringstream text(conversation.GetConsole()->GetTextControl()->GetValue().utf8_string());
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(start, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// `text` matched literally inside a regular expression.
std::string RegexQuoted(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

class WiringTest : public ClientFixture {
protected:
    void SetUp() override
    {
        generatedContent = true;
        ClientFixture::SetUp();
        if (IsSkipped())
            return;
        // The wiring puts the client's scene on the process-wide link.
        chat::AdServerLink& link = chat::AdServerLink::Instance();
        link.SetSender(&sender);
        link.SetAssistantLauncher([this] {
            ++launches;
            return true;
        });
        link.SetCacheFolder(WorkPath() + "\\cache");
        linkOverride = &link;
        gui::ConversationManager::ResetInstance();
        wiring = std::make_unique<ClientWiring>();
        shellWindows = &wiring->Windows();
        MakeClient();
        wiring->Install(*client);
        gui::GuiPorts::Install(connection.get());
        parser = std::make_unique<chat::XMLCommandParser>(std::make_unique<chat::CommandHandler>(connection.get()));
        chat::ChatPorts::Install(static_cast<chat::ReceivedTextSink*>(parser.get()));
        // The host frame with its view and the main window on it, as the
        // program builds them (on the recording renderer).
        client->CreateFrame(client.get(), Chat3DClient::ViewWidth, Chat3DClient::ViewHeight, nullptr);
        ASSERT_NE(client->GetFrame(), nullptr) << debug;
        ASSERT_TRUE(client->IsInitialised()) << debug;
        parser->Feed("<?xml version='1.0'?><stream:stream xmlns='jabber:client' from='localhost'>");
    }

    void TearDown() override
    {
        if (client) {
            if (client->GetFrame() != nullptr)
                gui::test::DestroyAndWait(client->GetFrame());
            client->OnTerminate();
            client.reset();
        }
        gui::ConversationManager::ResetInstance();
        if (wiring)
            wiring->Reset();
        wiring.reset();
        parser.reset();
        chat::AdServerLink& link = chat::AdServerLink::Instance();
        link.StopServer();
        link.SetSender(nullptr);
        link.SetAssistantLauncher(nullptr);
        ClientFixture::TearDown();
    }

    void Receive(const std::string& text)
    {
        sockets->Arrive(text);
        Frame(0.6);
    }

    std::unique_ptr<ClientWiring> wiring;
    std::unique_ptr<chat::XMLCommandParser> parser;
};

TEST_F(WiringTest, AFilesRequestIsAnsweredWithTheGeneratedAvatarAndScene)
{
    AddBuddy("bob@localhost", "Bob", 1);
    sockets->peer.clear();
    Receive("<message from='bob@localhost/korvanth' to='alice@localhost'><x xmlns='korvanth'><files/></x></message>");
    EXPECT_NE(sockets->peer.find("<avatar file='\\AGUY\\01_AGUY.TNX'>"), std::string::npos) << sockets->peer;
    EXPECT_NE(sockets->peer.find("<scene file='\\PLAZA\\PLAZA.TNX'>"), std::string::npos) << sockets->peer;
}

TEST_F(WiringTest, RosterItemsAndPresenceBringTheBuddysFigureIntoTheWorldView)
{
    Receive("<iq type='result' id='roster_0'><query xmlns='jabber:iq:roster'>"
            "<item jid='bob@localhost' name='Bob' subscription='both'/></query></iq>");
    ASSERT_NE(chat::BuddyList::Instance().Find("bob@localhost"), nullptr);
    Receive("<presence from='bob@localhost/korvanth'><status>Online</status></presence>");
    EXPECT_EQ(figures.lastMeshes->Shown(), std::vector<std::string>{"bob@localhost"});
    // The buddy's avatar file comes from the content folders.
    EXPECT_NE(chat::BuddyList::Instance().Find("bob@localhost")->GetAvatarFile().find("01_"), std::string::npos);
}

TEST_F(WiringTest, TheAdRotationRunsOnTheProgramClockAndStandsStillWhileIconised)
{
    clock.now = 0.0;
    sender.sent.clear();
    for (int second = 1; second <= 61; ++second)
        Frame(1.0);
    EXPECT_EQ(sender.sent, (std::vector<std::string>{"preferences", "preferences"}));
    client->OnIconize();
    for (int second = 0; second < 61; ++second)
        Frame(1.0);
    EXPECT_EQ(sender.sent.size(), 2u);
}

TEST_F(WiringTest, AnAdAnswerPutsTheCachedPictureOnTheScenesAdBoard)
{
    std::filesystem::create_directories(WorkFolder() / "cache");
    wxImage picture(8, 4);
    picture.SetRGB(wxRect(0, 0, 8, 4), 200, 30, 40);
    ASSERT_TRUE(picture.SaveFile((WorkFolder() / "cache" / "ad1.png").string(), wxBITMAP_TYPE_PNG));
    chat::AdServerLink::Instance().HandleReply("ad1.png,ad_board_1,spring");
    Tnx::Object* board = client->GetOpaqueRoot()->FindByName("ad_board_1");
    ASSERT_NE(board, nullptr);
    auto* textures =
        static_cast<Tnx::TextureState*>(board->CastTo<Tnx::Spatial>()->GetRenderState(Tnx::RenderState::TEXTURE));
    ASSERT_NE(textures, nullptr);
    ASSERT_NE(textures->Get(0), nullptr);
    EXPECT_EQ(textures->Get(0)->image->GetWidth(), 8);
    EXPECT_EQ(textures->Get(0)->image->GetPixels()[0], 200);
    EXPECT_EQ(chat::AdServerLink::Instance().GetCampaign(), "spring");
    Frame();
}

TEST_F(WiringTest, AStreamConflictLogsTheUserOffForGood)
{
    connection->SetReconnectInterval(1);
    AddBuddy("bob@localhost", "Bob", 1)->SetAvatarFile(WorkPath() + "\\avatars\\BALLER\\01_BALLER.TNX");
    wiring->Windows().OnCommand(502, "bob@localhost", 0);
    ASSERT_NE(client->GetRemoteAvatar(), nullptr);
    debug.clear();
    Receive("<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error></stream:stream>");
    EXPECT_EQ(connection->GetState(), chat::JabberConnection::State::LoggedOff);
    const wxString world = gui::ConversationManager::Instance().GetWorldConsole()->GetTextControl()->GetValue();
    EXPECT_NE(world.utf8_string().find(chat::CommandHandler::LoggedInElsewhereLine), std::string::npos) << world;
    // The client logged out keeping the roster.
    EXPECT_EQ(gui::ConversationManager::Instance().GetConversationCount(), 1);
    EXPECT_EQ(client->GetRemoteAvatar(), nullptr);
    ASSERT_NE(chat::BuddyList::Instance().Find("bob@localhost"), nullptr);
    EXPECT_EQ(chat::BuddyList::Instance().Find("bob@localhost")->GetStatus(), 3);
    for (int i = 0; i < 10; ++i)
        Frame(1.0);
    EXPECT_EQ(debug.find("Attempting reconnect"), std::string::npos) << debug;
}

// The log-outs that keep the roster (Offline in the status window, logged in
// elsewhere) keep each conversation in which the buddy or the user wrote,
// saying that the user is offline, and close the others; the kept one goes
// on in the same tab once the user is back, and the user closes it. A new
// account (new credentials in the configuration) closes them all.
TEST_F(WiringTest, ALogOutKeepsTheConversationsThatHoldLinesUnlessTheAccountChanges)
{
    platform::win32::SetCredentialStore(platform::win32::MakeMemoryCredentialStore());
    gui::test::EnsureDialogResources();
    gui::ConversationManager& manager = gui::ConversationManager::Instance();
    chat::GuiCommandPort& commands = chat::ChatPorts::Gui();
    const auto text = [](const gui::Conversation* c) {
        return c->GetConsole()->GetTextControl()->GetValue().utf8_string();
    };
    const auto conversations = [&] {
        std::string list;
        for (int i = 0; i < manager.GetConversationCount(); ++i) {
            const gui::Conversation* c = manager.GetConversation(i);
            list += std::string(i > 0 ? "," : "") + (i == 0 ? "world" : c->GetBuddy()->GetJid()) +
                    (c == manager.GetCurrentConversation() ? "*" : "");
        }
        return list;
    };
    const std::string header = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' from='localhost'>";
    const struct {
        const char* what;
        std::function<void()> logOut;
        bool keepsRoster;
    } rows[] = {
        {"Offline in the status window",
         [&] {
             commands.OnCommand(565, nullptr, 0);
             auto* status = dynamic_cast<gui::StatusWindow*>(gui::FindLiveWindowByName("m_status_window"));
             ASSERT_NE(status, nullptr);
             gui::PresenceButton* offline = status->GetButton(gui::PresenceChoice::Offline);
             wxMouseEvent press(wxEVT_LEFT_DOWN);
             press.SetEventObject(offline);
             offline->GetEventHandler()->ProcessEvent(press);
         },
         true},
        {"logged in elsewhere",
         [&] {
             Receive("<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"
                     "</stream:stream>");
         },
         true},
        {"a new account",
         [&] {
             commands.OnCommand(501, nullptr, 0);
             auto* config = dynamic_cast<gui::ConfigDialog*>(gui::FindLiveWindowByName("m_config_window"));
             ASSERT_NE(config, nullptr);
             config->GetUserNameEntry()->SetText("carol");
             config->GetPasswordEntry()->SetText("her-own");
             sockets->connectScript.push_back(chat::test::Connected());
             config->OnOk();
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Logged in, bob and dave online; bob wrote a line, dave's
        // conversation, current, holds none.
        if (!connection->IsConnected()) {
            sockets->connectScript.push_back(chat::test::Connected());
            ASSERT_TRUE(connection->Connect());
            Receive(header);
        }
        commands.OnCommand(101, nullptr, 0);
        AddBuddy("bob@localhost", "Bob", 1);
        AddBuddy("dave@localhost", "Dave", 1);
        Receive("<message from='bob@localhost/korvanth' to='alice@localhost'><body>call me</body></message>");
        commands.OnCommand(502, "dave@localhost", 0);
        ASSERT_EQ(conversations(), "world,bob@localhost,dave@localhost*");
        gui::Conversation* bob = manager.FindConversation("bob@localhost");
        const std::string bobBefore = text(bob);
        EXPECT_NE(bobBefore.find("call me"), std::string::npos) << bobBefore;

        row.logOut();
        gui::test::Pump();

        if (!row.keepsRoster) {
            // Logged in again at once, as the new user.
            EXPECT_EQ(conversations(), "world*");
            EXPECT_EQ(chat::BuddyList::Instance().GetCount(), 0u);
            EXPECT_EQ(connection->GetUsername(), "carol");
            continue;
        }
        EXPECT_FALSE(connection->IsConnected());
        EXPECT_EQ(connection->presenceState, 3);
        ASSERT_EQ(conversations(), "world,bob@localhost*");
        ASSERT_EQ(manager.FindConversation("bob@localhost"), bob);
        EXPECT_EQ(text(bob), bobBefore + "You are now offline\n");
        EXPECT_EQ(bob->GetBuddy()->GetStatus(), 3);

        // Back online: bob's next line goes on in the same tab.
        gui::PresenceButton* online = nullptr;
        commands.OnCommand(565, nullptr, 0);
        auto* status = dynamic_cast<gui::StatusWindow*>(gui::FindLiveWindowByName("m_status_window"));
        ASSERT_NE(status, nullptr);
        online = status->GetButton(gui::PresenceChoice::Online);
        sockets->connectScript.push_back(chat::test::Connected());
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(online);
        online->GetEventHandler()->ProcessEvent(press);
        ASSERT_TRUE(connection->IsConnected());
        Receive(header);
        commands.OnCommand(101, nullptr, 0);
        Receive("<presence from='bob@localhost/korvanth'><status>Online</status></presence>");
        Receive("<message from='bob@localhost/korvanth' to='alice@localhost'><body>back again</body></message>");
        EXPECT_EQ(conversations(), "world,bob@localhost*");
        EXPECT_EQ(text(bob).substr(bobBefore.size()),
                  "You are now offline\n" + gui::test::IncomingLineText("bob", "back again"));

        // The user closes it (Close Current Chat).
        commands.OnCommand(503, nullptr, 0);
        EXPECT_EQ(conversations(), "world*");
        chat::BuddyList::Instance().RemoveAll();
        gui::test::Pump();
    }
    platform::win32::SetCredentialStore(nullptr);
}

TEST_F(WiringTest, TheMainWindowIsBuiltOnTheHostFrameAndFollowsTheConversations)
{
    gui::ConversationManager& manager = gui::ConversationManager::Instance();
    ASSERT_EQ(manager.GetConversationCount(), 1);
    EXPECT_EQ(manager.GetCurrentConversation()->GetState(), 4);
    // The chrome leaves the 3D view its size.
    EXPECT_EQ(manager.GetRenderWidth(), 396);
    EXPECT_EQ(manager.GetRenderHeight(), 297);
    EXPECT_TRUE(client->GetFrame()->GetWindowStyleFlag() & wxFRAME_SHAPED);

    AddBuddy("bob@localhost", "Bob", 1)->SetAvatarFile(WorkPath() + "\\avatars\\BALLER\\01_BALLER.TNX");
    chat::BuddyList::Instance().Find("bob@localhost")->SetSceneFile(WorkPath() + "\\scenes\\PLAZA\\PLAZA.TNX");
    // A click on the buddy's figure (command 502) opens the conversation.
    wiring->Windows().OnCommand(502, "bob@localhost", 0);
    ASSERT_EQ(manager.GetConversationCount(), 2);
    EXPECT_EQ(manager.GetCurrentBuddy(), chat::BuddyList::Instance().Find("bob@localhost"));
    EXPECT_EQ(manager.GetCurrentConversation()->GetState(), 1);
    ASSERT_NE(client->GetRemoteAvatar(), nullptr);
    EXPECT_EQ(client->GetBuddyMeshes(), nullptr);
    // Positions of the partner move the buddy's avatar.
    Receive("<message from='bob@localhost/korvanth'><x xmlns='korvanth'><pos x='10' y='20'></pos></x></message>");
    EXPECT_EQ(client->GetRemoteAvatar()->GetTarget(), Tnx::Vector2(10.0f, 20.0f));
    // Control + F4 closes it again.
    host->keys.held = {ModifierKey::Control};
    client->OnSpecialKeyDown(345, 0, 0);
    host->keys.held.clear();
    EXPECT_EQ(manager.GetConversationCount(), 1);
    EXPECT_EQ(client->GetRemoteAvatar(), nullptr);
    EXPECT_NE(client->GetBuddyMeshes(), nullptr);
    Frame();
}

// Where something is drawn and where it must lie, both in the coordinates
// of one window.
struct Fit {
    std::string what;
    wxRect drawn;
    wxRect place;
};

// A text as the toolkit lays it out in `label`'s font, at the label's place
// in its parent.
wxRect TextRect(wxStaticText* label)
{
    return wxRect(label->GetPosition(), label->GetTextExtent(label->GetLabel()));
}

// The interior of a skinned frame: between its four border pieces.
wxRect Interior(const gui::SkinnedFrame& frame)
{
    const std::vector<gui::SkinBorder*>& pieces = frame.GetBorders();
    if (pieces.size() != 4)
        return wxRect();
    const wxRect left = pieces[0]->GetRect(), top = pieces[1]->GetRect(), right = pieces[2]->GetRect(),
                 bottom = pieces[3]->GetRect();
    return wxRect(wxPoint(left.GetRight() + 1, top.GetBottom() + 1), wxPoint(right.x - 1, bottom.y - 1));
}

// The box of the pure black pixels of a picture control, in its parent's
// coordinates; empty when there are none or they do not fill their box.
wxRect BlackBox(gui::SkinPicture* picture)
{
    const wxImage image = picture->GetPicture().ConvertToImage();
    wxRect box;
    int black = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0) {
                box.Union(wxRect(x, y, 1, 1));
                ++black;
            }
    if (box.IsEmpty() || black != box.width * box.height)
        return wxRect();
    box.Offset(picture->GetPosition());
    return box;
}

TEST_F(WiringTest, EveryTextAndPictureLiesWithinItsPlaceOnTheGeneratedSkin)
{
    // What the local demo shows: its user, online, and its buddy.
    gui::test::EnsureDialogResources();
    AddBuddy("demobuddy@localhost", "Demo Buddy (local demo)", 1);
    connection->SetCredentials("demo1", "secret");
    connection->presenceState = 1;
    Frame();
    chat::GuiCommandPort& commands = chat::ChatPorts::Gui();
    std::vector<Fit> fits;

    // The status display: each text whole in its box, which lies on the
    // skin's black display (white on black, as on the display itself).
    gui::ConversationManager& manager = gui::ConversationManager::Instance();
    auto* display = dynamic_cast<gui::SkinPicture*>(gui::FindLiveWindowByName("IMG_Spacer_02", client->GetFrame()));
    ASSERT_NE(display, nullptr);
    for (wxStaticText* text : {manager.GetUserNameText(), manager.GetStatusText()}) {
        ASSERT_NE(text, nullptr);
        const std::string label = text->GetLabel().utf8_string();
        fits.push_back({"status text " + label + " in its box", TextRect(text), text->GetRect()});
        fits.push_back({"status text " + label + " on the display", text->GetRect(), BlackBox(display)});
    }
    EXPECT_EQ(manager.GetUserNameText()->GetLabel(), "demo1");
    EXPECT_EQ(manager.GetStatusText()->GetLabel(), "Online");

    // The buddy list: the nickname and the transport whole in their boxes,
    // on the row and left of the list's visible right edge.
    commands.OnCommand(558, nullptr, 0);
    auto* list = dynamic_cast<gui::BuddyListWindow*>(gui::FindLiveWindowByName("m_buddy_window"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetList()->GetRows().size(), 1u);
    gui::BuddyRow* row = list->GetList()->GetRows()[0];
    const wxRect visibleRow(
        wxPoint(0, 0), wxSize(std::min(row->GetSize().x, list->GetList()->GetClientSize().x), gui::BuddyRowHeight));
    for (wxStaticText* text : {row->GetNameText(), row->GetProtocolText()}) {
        const std::string label = text->GetLabel().utf8_string();
        fits.push_back({"buddy row text " + label + " in its box", TextRect(text), text->GetRect()});
        fits.push_back({"buddy row text " + label + " on the visible row", text->GetRect(), visibleRow});
    }

    // The picture grids inside their windows' borders.
    commands.OnCommand(557, nullptr, 0);
    auto* emoticons = dynamic_cast<gui::EmoticonPanel*>(gui::FindLiveWindowByName("m_emoticon_window"));
    ASSERT_NE(emoticons, nullptr);
    for (gui::EmoticonButton* button : emoticons->GetButtons())
        fits.push_back({"emoticon " + button->GetName().utf8_string(), button->GetRect(), Interior(*emoticons)});
    commands.OnCommand(501, nullptr, 0);
    auto* config = dynamic_cast<gui::ConfigDialog*>(gui::FindLiveWindowByName("m_config_window"));
    ASSERT_NE(config, nullptr);
    auto* avatars =
        new gui::AvatarChooserDialog(config, "m_avatar_window", wxPoint(50, 50), config->GetAvatarPulldown());
    for (int k = 0; k < 16; ++k)
        fits.push_back({"avatar picture " + std::to_string(k), avatars->GetPicture(k)->GetRect(), Interior(*avatars)});

    // The network choice of the add-buddy dialog as high as the toolkit
    // needs to show its item whole.
    gui::AddBuddyDialog addBuddy;
    ASSERT_TRUE(addBuddy.IsBuilt());
    auto* network = dynamic_cast<wxChoice*>(gui::FindLiveWindowByName("m_cho_protocol", &addBuddy));
    ASSERT_NE(network, nullptr);
    fits.push_back(
        {"the network choice's item", wxRect(network->GetPosition(), network->GetBestSize()), network->GetRect()});

    // The file-transfer window's recipient as wide as the toolkit needs to
    // show the buddy's address whole.
    commands.OnCommand(567, nullptr, 0);
    auto* transfer = dynamic_cast<gui::FileTransferWindow*>(gui::FindLiveWindowByName("m_filetxr_window"));
    ASSERT_NE(transfer, nullptr);
    wxComboBox* recipient = transfer->GetRecipients();
    ASSERT_EQ(recipient->GetValue(), "demobuddy@localhost");
    const wxRect given = recipient->GetRect();
    recipient->SetMinSize(wxDefaultSize); // the natural size, not the one given
    recipient->InvalidateBestSize();
    fits.push_back({"the recipient's address",
                    wxRect(given.GetPosition(), wxSize(recipient->GetBestSize().x, given.height)), given});

    for (const Fit& fit : fits) {
        EXPECT_FALSE(fit.place.IsEmpty()) << fit.what;
        EXPECT_TRUE(fit.place.Contains(fit.drawn))
            << fit.what << ": drawn at " << fit.drawn.x << "," << fit.drawn.y << " " << fit.drawn.width << "x"
            << fit.drawn.height << ", its place " << fit.place.x << "," << fit.place.y << " " << fit.place.width << "x"
            << fit.place.height;
    }
    for (short code : {558, 557, 501, 567})
        commands.OnCommand(code, nullptr, 0);
}

TEST_F(WiringTest, AcceptingABuddysConfigurationReloadsThatBuddysFigureOnly)
{
    gui::test::EnsureDialogResources();
    const std::string baller = WorkPath() + "\\avatars\\BALLER\\01_BALLER.TNX";
    for (const char* jid : {"bob@localhost", "carol@localhost"}) {
        chat::Buddy* buddy = AddBuddy(jid, jid, 1);
        buddy->SetAvatarFile(baller);
        client->NotifyBuddyStatusChanged(buddy);
    }
    ASSERT_EQ(figures.lastMeshes->Shown(), (std::vector<std::string>{"bob@localhost", "carol@localhost"}));
    auto accept = [](const char* jid) {
        gui::BuddyConfigDialog dialog(jid, wxPoint(100, 100));
        ASSERT_TRUE(dialog.IsBuilt());
        gui::test::WhenModal("BuddyConfigDialog",
                             [](wxDialog& shown) { EXPECT_TRUE(gui::test::PressButton(&shown, "m_btn_accept")); });
        EXPECT_EQ(dialog.ShowModal(), gui::BuddyConfigDialog::AcceptId);
    };

    // The world view rebuilds Carol's figure alone.
    figures.log.clear();
    accept("carol@localhost");
    EXPECT_EQ(figures.log, (std::vector<std::string>{"meshes remove carol@localhost", "meshes add carol@localhost"}));

    // In Bob's conversation, Carol's configuration leaves Bob where he walked.
    wiring->Windows().OnCommand(502, "bob@localhost", 0);
    AvatarFigure* bob = client->GetRemoteAvatar();
    ASSERT_NE(bob, nullptr);
    const Tnx::Vector3 walkedTo(123.0f, 45.0f, 0.0f);
    bob->GetNode().localTranslate = walkedTo;
    figures.log.clear();
    accept("carol@localhost");
    EXPECT_EQ(client->GetRemoteAvatar(), bob);
    EXPECT_EQ(bob->GetNode().localTranslate, walkedTo);
    EXPECT_TRUE(figures.log.empty()) << figures.log.front();

    // Bob's own configuration reloads his avatar.
    accept("bob@localhost");
    ASSERT_FALSE(figures.log.empty());
    EXPECT_EQ(figures.log.front(), "load remote 01_BALLER.TNX");
    EXPECT_EQ(client->GetRemoteAvatar(), figures.lastRemote);
    Frame();
}

TEST_F(WiringTest, TheToolWindowsTheTrayAndTheFileOffersAreTheRealOnes)
{
    // The dialog resource texts, as the program's start-up registers them.
    gui::test::EnsureDialogResources();
    AddBuddy("bob@localhost", "Bob", 1);
    chat::GuiCommandPort& commands = chat::ChatPorts::Gui();
    struct Row {
        short code;
        const char* name;
        bool (*isReal)(wxWindow*);
    } rows[] = {
        {556, "m_about_window", [](wxWindow* w) { return dynamic_cast<gui::AboutDialog*>(w) != nullptr; }},
        {557, "m_emoticon_window", [](wxWindow* w) { return dynamic_cast<gui::EmoticonPanel*>(w) != nullptr; }},
        {558, "m_buddy_window", [](wxWindow* w) { return dynamic_cast<gui::BuddyListWindow*>(w) != nullptr; }},
        {565, "m_status_window", [](wxWindow* w) { return dynamic_cast<gui::StatusWindow*>(w) != nullptr; }},
        {567, "m_filetxr_window", [](wxWindow* w) { return dynamic_cast<gui::FileTransferWindow*>(w) != nullptr; }},
        {555, "FirstTimeUserDialog", [](wxWindow* w) { return dynamic_cast<gui::FirstTimeUserDialog*>(w) != nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        commands.OnCommand(row.code, nullptr, 0);
        wxWindow* window = gui::FindLiveWindowByName(row.name);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(row.isReal(window));
        EXPECT_EQ(window->GetParent(), client->GetFrame());
        EXPECT_TRUE(window->IsShown());
        commands.OnCommand(row.code, nullptr, 0);
        EXPECT_EQ(gui::FindLiveWindowByName(row.name), nullptr);
    }

    // An open buddy list follows the roster.
    commands.OnCommand(558, nullptr, 0);
    auto* list = dynamic_cast<gui::BuddyListWindow*>(gui::FindLiveWindowByName("m_buddy_window"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetList()->GetRows().size(), 1u);
    AddBuddy("carol@localhost", "Carol", 2);
    client->RefreshBuddyWindow();
    ASSERT_EQ(list->GetList()->GetRows().size(), 2u);
    EXPECT_EQ(list->GetList()->GetRows()[1]->GetJid(), "carol@localhost");
    commands.OnCommand(558, nullptr, 0);

    // Two version notices in one go, without idle time between: the second
    // closes the first.
    commands.OnCommand(559, "Version 99 is out,https://example.invalid/get", 0);
    auto* notice = dynamic_cast<gui::NewVersionUpdate*>(gui::FindLiveWindowByName("NewVersionUpdate"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetMessageBox()->GetValue().utf8_string(), chat::IsolatedPeerText("Version 99 is out"));
    EXPECT_EQ(notice->GetAddress(), "https://example.invalid/get");
    commands.OnCommand(559, "Version 100 is out,https://example.invalid/get", 0);
    EXPECT_EQ(gui::FindLiveWindowByName("NewVersionUpdate"), nullptr);

    EXPECT_NE(dynamic_cast<gui::AcceptFileOffer*>(&gui::GuiPorts::FileOffer()), nullptr);
    std::unique_ptr<wxTaskBarIcon> tray = wiring->Windows().CreateTrayIcon(MakeProgramIcon(), "Korvanth - 1.0.3");
    EXPECT_NE(dynamic_cast<gui::TrayIcon*>(tray.get()), nullptr);
    EXPECT_TRUE(tray->IsIconInstalled());
    gui::test::Pump();
}

// Another program holds the settings file's lock (a hung program, a stale
// lock on a network folder): OK in the configuration window waits for it
// once, not once per setting, and the world console says once that the
// settings were not saved, and why; closing a tool window afterwards (its
// place is saved) is another action, said once more.
TEST_F(WiringTest, ASaveThatFindsTheSettingsLockHeldWaitsOnceAndIsSaidOncePerAction)
{
    platform::win32::SetCredentialStore(platform::win32::MakeMemoryCredentialStore());
    gui::test::EnsureDialogResources();
    Settings& settings = Settings::Instance();
    settings.WriteString(SETTINGS_CHAT, "username", "alice");
    settings.WriteRegistryString("zizuzad", "her-own");
    const std::string ini = platform::paths::ToNative(settings.GetPath());
    const std::optional<std::string> before = platform::paths::ReadFile(settings.GetPath());
    const int holder = HoldLockFileOf(ini);
    ASSERT_GE(holder, 0);
    platform::paths::SetLockWaitForTests(std::chrono::milliseconds(200));

    const std::string said = "Settings not saved: another program holds the lock of \"" + ini + "\" (";
    const auto count = Occurrences;
    const auto worldLines = [&] {
        const wxString world = gui::ConversationManager::Instance().GetWorldConsole()->GetTextControl()->GetValue();
        return count(world.utf8_string(), said);
    };
    chat::GuiCommandPort& commands = chat::ChatPorts::Gui();
    commands.OnCommand(501, nullptr, 0);
    wxWeakRef<wxWindow> config(gui::FindLiveWindowByName("m_config_window"));
    ASSERT_NE(dynamic_cast<gui::ConfigDialog*>(config.get()), nullptr);
    debug.clear();
    // Three settings, and the window's place once it is deleted.
    dynamic_cast<gui::ConfigDialog*>(config.get())->OnOk();
    EXPECT_EQ(worldLines(), 0u) << "said once the program is back in the event loop";
    EXPECT_TRUE(gui::test::WaitUntil(gui::test::WithEvents([&] { return !config && worldLines() > 0; }),
                                     "the window to go and the console to say why nothing was saved"));
    for (int round = 0; round < 3; ++round)
        gui::test::Pump();
    EXPECT_EQ(worldLines(), 1u);
    EXPECT_EQ(count(debug, "(waited 200 ms); not saved\n"), 1u) << debug;
    EXPECT_EQ(count(debug, "ms ago; not waited); not saved\n"), 3u) << debug;
    EXPECT_EQ(count(debug, "Settings: could not write a key"), 4u) << debug;

    commands.OnCommand(557, nullptr, 0);
    wxWeakRef<wxWindow> emoticons(gui::FindLiveWindowByName("m_emoticon_window"));
    ASSERT_NE(emoticons.get(), nullptr);
    commands.OnCommand(557, nullptr, 0);
    EXPECT_TRUE(gui::test::WaitUntil(gui::test::WithEvents([&] { return !emoticons && worldLines() > 1; }),
                                     "the tool window to go and the console to say so again"));
    for (int round = 0; round < 3; ++round)
        gui::test::Pump();
    EXPECT_EQ(worldLines(), 2u);

    ::close(holder);
    platform::paths::SetLockWaitForTests(platform::paths::LockWaitBound);
    EXPECT_EQ(platform::paths::ReadFile(settings.GetPath()), before);
}

// A save that fails while the user is in a buddy conversation is said there
// as well as in Buddy World, once each; from Buddy World it is said there
// once. The line names the file, says that the change is not kept and what
// to do.
TEST_F(WiringTest, ASettingsSaveThatFailsIsSaidOnceWhereTheUserIsAndInBuddyWorld)
{
    platform::win32::SetCredentialStore(platform::win32::MakeMemoryCredentialStore());
    gui::test::EnsureDialogResources();
    Settings& settings = Settings::Instance();
    settings.WriteString(SETTINGS_CHAT, "username", "alice");
    settings.WriteRegistryString("zizuzad", "her-own");
    gui::ConversationManager& manager = gui::ConversationManager::Instance();
    chat::GuiCommandPort& commands = chat::ChatPorts::Gui();
    AddBuddy("bob@localhost", "Bob", 1);
    commands.OnCommand(502, "bob@localhost", 0);
    gui::Conversation* bob = manager.FindConversation("bob@localhost");
    ASSERT_NE(bob, nullptr);
    gui::Conversation& world = *manager.GetConversation(0);

    const std::string ini = platform::paths::ToNative(settings.GetPath());
    const int holder = HoldLockFileOf(ini);
    ASSERT_GE(holder, 0);
    platform::paths::SetLockWaitForTests(std::chrono::milliseconds(200));
    const std::string start = "Settings not saved";
    // However the wait the lock was kept through is said.
    const std::regex said(start + ": another program holds the lock of \"" + RegexQuoted(ini) +
                          "\" \\(it kept it through a wait of [^)]+\\)\\. "
                          "The change applies until Korvanth ends but is not kept\\. "
                          "Close the other program that uses the file, then change it again\\.");

    const struct {
        const char* what;
        gui::Conversation* current;
    } rows[] = {{"in a buddy conversation", bob}, {"in Buddy World", &world}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        manager.SelectConversation(row.current);
        ASSERT_EQ(manager.GetCurrentConversation(), row.current);
        const std::size_t worldBefore = ConsoleLinesBeginning(world, start).size();
        const std::size_t bobBefore = ConsoleLinesBeginning(*bob, start).size();

        // OK in the configuration window: three settings and its place.
        commands.OnCommand(501, nullptr, 0);
        wxWeakRef<wxWindow> config(gui::FindLiveWindowByName("m_config_window"));
        ASSERT_NE(dynamic_cast<gui::ConfigDialog*>(config.get()), nullptr);
        dynamic_cast<gui::ConfigDialog*>(config.get())->OnOk();
        EXPECT_TRUE(gui::test::WaitUntil(
            gui::test::WithEvents([&] { return !config && ConsoleLinesBeginning(world, start).size() > worldBefore; }),
            "the window to go and Buddy World to say why nothing was saved"));
        for (int round = 0; round < 3; ++round)
            gui::test::Pump();

        const std::vector<std::string> inWorld = ConsoleLinesBeginning(world, start);
        const std::vector<std::string> inBob = ConsoleLinesBeginning(*bob, start);
        ASSERT_EQ(inWorld.size(), worldBefore + 1);
        EXPECT_TRUE(std::regex_match(inWorld.back(), said)) << inWorld.back();
        ASSERT_EQ(inBob.size(), bobBefore + (row.current == bob ? 1 : 0));
        if (row.current == bob) {
            EXPECT_TRUE(std::regex_match(inBob.back(), said)) << inBob.back();
        }
    }

    ::close(holder);
    platform::paths::SetLockWaitForTests(platform::paths::LockWaitBound);
}

// The start-up finds the settings file's lock held: it waits for it once,
// not once per setting it writes back, and the world console says once,
// with the reason the first write met, that the settings were not saved.
class WiringWithHeldSettingsLockTest : public WiringTest {
protected:
    void SetUp() override
    {
        ini = platform::paths::ToNative(Settings::Instance().GetPath());
        holder = HoldLockFileOf(ini);
        ASSERT_GE(holder, 0);
        platform::paths::SetLockWaitForTests(std::chrono::milliseconds(200));
        WiringTest::SetUp();
    }

    void TearDown() override
    {
        WiringTest::TearDown();
        ::close(holder);
        platform::paths::SetLockWaitForTests(platform::paths::LockWaitBound);
    }

    std::string ini;
    int holder = -1;
};

TEST_F(WiringWithHeldSettingsLockTest, AStartUpThatFindsTheSettingsLockHeldWaitsOnceAndSaysItOnce)
{
    const std::string said = "Settings not saved: another program holds the lock of \"" + ini + "\" (";
    const auto count = Occurrences;
    const auto world = [] {
        return gui::ConversationManager::Instance().GetWorldConsole()->GetTextControl()->GetValue().utf8_string();
    };
    EXPECT_TRUE(gui::test::WaitUntil(gui::test::WithEvents([&] { return count(world(), said) > 0; }),
                                     "the console to say why the settings were not saved"));
    for (int round = 0; round < 3; ++round)
        gui::test::Pump();
    EXPECT_EQ(count(world(), said), 1u) << world();
    EXPECT_EQ(count(world(), said + "it kept it through a wait of 200 ms)"), 1u) << world();
    EXPECT_EQ(count(debug, "(waited 200 ms); not saved\n"), 1u) << debug;
    EXPECT_GE(count(debug, "ms ago; not waited); not saved\n"), 3u) << debug;
}

TEST_F(WiringTest, ResettingTheWiringPutsEveryPortBackToItsDefault)
{
    EXPECT_EQ(&gui::GuiPorts::Connection(), connection.get());
    EXPECT_EQ(gui::GuiPorts::Shell().GetHostFrame(), static_cast<wxFrame*>(client->GetFrame()));
    auto* scene = &chat::ChatPorts::Scene();
    auto* console = &chat::ChatPorts::Console();
    auto* conversations = &chat::StanzaPorts::Conversations();
    auto* shell = &gui::GuiPorts::Shell();
    auto* mainWindow = &gui::GuiPorts::MainWindow();
    EXPECT_EQ(scene->GetCameraCuts(), client->GetCameraCuts());
    wiring->Reset();
    EXPECT_NE(&chat::ChatPorts::Scene(), scene);
    EXPECT_NE(&chat::ChatPorts::Console(), console);
    EXPECT_NE(&chat::StanzaPorts::Conversations(), conversations);
    EXPECT_NE(&gui::GuiPorts::Shell(), shell);
    EXPECT_NE(&gui::GuiPorts::MainWindow(), mainWindow);
    EXPECT_EQ(chat::ChatPorts::Scene().GetCameraCuts(), 1);
    EXPECT_FALSE(gui::GuiPorts::Shell().LoadScene("anything"));
}

} // namespace
} // namespace korvanth::client::test
