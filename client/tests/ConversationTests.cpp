// The 3D view following the conversations and the roster: the buddy's
// avatar and the world view's figures, start points, conversation types,
// log-out and shutdown.

#include "client/tests/support/ClientTestSupport.h"

#include "chat/BuddyList.h"
#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "engine/core/Node.h"

namespace korvanth::client::test {
namespace {

class ConversationTest : public ClientFixture {
protected:
    // Counts the free start points on the walk path of the current scene, or returns 0 when the
    // library has no path for it, so a missing path and a full one look the same.
    std::size_t FreeStartPoints()
    {
        const WalkPath* path = walkPaths->Find(ScenePath());
        return path != nullptr ? path->GetFreeCount() : 0;
    }
};

TEST_F(ConversationTest, ASameSceneBuddysAvatarReplacesTheFiguresAndGoesWithTheConversation)
{
    // Bob is added with status 1 before Start, so the world view already shows his figure when the
    // client starts.
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob", 1);
    Start();
    ASSERT_NE(client->GetBuddyMeshes(), nullptr);
    EXPECT_EQ(figures.lastMeshes->Shown(), std::vector<std::string>{"bob@localhost"});
    // The cut camera is started so the checks below can show that the command resets its start to
    // -1.
    client->StartCutCamera();
    // This baseline is taken while only figures are shown; placing the remote avatar must take
    // exactly one point from it.
    const std::size_t free = FreeStartPoints();

    // After this command for Bob, the current conversation has state 1, the state the
    // conversation-type test pairs with KOR_SAME.
    windows.OnCommand(502, "bob@localhost", 0);
    ASSERT_EQ(windows.GetCurrentConversation()->state, 1);
    EXPECT_EQ(client->GetCutStart(), -1.0f);
    // While the avatar is shown, the world view's figure meshes are gone.
    EXPECT_EQ(client->GetBuddyMeshes(), nullptr);
    AvatarFigure* remote = client->GetRemoteAvatar();
    ASSERT_NE(remote, nullptr);
    // The avatar hangs under the opaque root and its dust under the alpha root.
    EXPECT_EQ(remote->GetNode().GetParent(), client->GetOpaqueRoot());
    EXPECT_EQ(remote->GetDustNode()->GetParent(), client->GetAlphaRoot());
    // It stands on a start point of the walk path, which it walks to.
    const Tnx::Vector3& at = remote->GetNode().localTranslate;
    // Its walk target equals its own x and y, and it stands at z = 0, so it is placed on the point
    // it walks to.
    EXPECT_EQ(remote->GetTarget(), Tnx::Vector2(at.x, at.y));
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_EQ(FreeStartPoints(), free - 1);
    // The file loaded for Bob's avatar must be BEE's base model.
    EXPECT_NE(figures.lastRemote->file.find("01_BEE.TNX"), std::string::npos);
    Frame();

    // After this command the remote avatar is gone and the figure meshes return. meshLists
    // reaching 2 shows a second list was built rather than the first being kept.
    windows.OnCommand(504, "Buddies", 0);
    EXPECT_EQ(client->GetRemoteAvatar(), nullptr);
    ASSERT_NE(client->GetBuddyMeshes(), nullptr);
    EXPECT_EQ(client->GetBuddyMeshes()->GetNode().GetParent(), client->GetOpaqueRoot());
    EXPECT_EQ(figures.lastMeshes->Shown(), std::vector<std::string>{"bob@localhost"});
    EXPECT_EQ(figures.meshLists, 2);
    (void)bob;
}

TEST_F(ConversationTest, AnOlderSettingsFileWithMixedSeparatorsStillLoadsAndMatchesItsScene)
{
    // As an earlier version wrote them: the folder text "<program>\scenes/"
    // and the names after a '\'.
    const std::string older = WorkPath() + "\\scenes/\\ONE\\ONE.TNX";
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", older.c_str());
    Settings::Instance().WriteString(SETTINGS_CHAT, "avatar", (WorkPath() + "\\avatars/\\BEE\\01_BEE.TNX").c_str());
    // The buddy's scene as a choice received from the buddy names it.
    AddBuddy("bob@localhost", "Bob", 1);
    Start();
    ASSERT_NE(client->GetModel(), nullptr);
    ASSERT_NE(figures.lastLocal, nullptr);
    // The local avatar still loads from the mixed-separator avatar path.
    EXPECT_NE(figures.lastLocal->file.find("01_BEE.TNX"), std::string::npos);

    // The count is taken after Start, so any drop to free - 1 can only come from placing Bob's
    // avatar.
    const std::size_t free = FreeStartPoints();
    windows.OnCommand(502, "bob@localhost", 0);
    EXPECT_EQ(windows.GetCurrentConversation()->state, 1) << "the same scene";
    EXPECT_EQ(FreeStartPoints(), free - 1) << "a start point of the scene's walk path";
    // Kept as it was: only a choice in the configuration window writes it.
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_CHAT, "scene"), older);
}

TEST_F(ConversationTest, PresenceChangesReserveAndFreeStartPointsAndFigures)
{
    // Bob starts at status 3, which holds no start point; moving to status 1 reserves one.
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob", 3);
    Start();
    const std::size_t free = FreeStartPoints();
    ASSERT_GT(free, 0u);

    bob->SetStatus(1);
    client->NotifyBuddyStatusChanged(bob);
    EXPECT_EQ(FreeStartPoints(), free - 1);
    EXPECT_EQ(figures.lastMeshes->Shown(), std::vector<std::string>{"bob@localhost"});
    // The debug log records the change under the buddy's jid.
    EXPECT_NE(debug.find("NotifyBuddyStatusChanged: bob@localhost changed"), std::string::npos);
    // Again online: the same point, no second figure.
    client->NotifyBuddyStatusChanged(bob);
    EXPECT_EQ(FreeStartPoints(), free - 1);

    // Going back to status 3 frees the point and empties the figure list.
    bob->SetStatus(3);
    client->NotifyBuddyStatusChanged(bob);
    EXPECT_EQ(FreeStartPoints(), free);
    EXPECT_TRUE(figures.lastMeshes->Shown().empty());
}

TEST_F(ConversationTest, ANewAvatarFileReloadsTheBuddysAvatarOrFigure)
{
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob", 1);
    Start();
    // Cleared so only the notification's own entries are compared.
    figures.log.clear();
    client->NotifyBuddyAvatarChanged(bob);
    // Without an open conversation, the buddy's figure is removed and then added again, in that
    // order.
    EXPECT_EQ(figures.log, (std::vector<std::string>{"meshes remove bob@localhost", "meshes add bob@localhost"}));

    windows.OnCommand(502, "bob@localhost", 0);
    AvatarFigure* first = client->GetRemoteAvatar();
    // A new file while the conversation is open replaces the avatar with a new object loaded from
    // AVA's base model, placed on its target like the first one.
    bob->SetAvatarFile(WorkPath() + "\\avatars\\AVA\\01_AVA.TNX");
    client->NotifyBuddyAvatarChanged(bob);
    ASSERT_NE(client->GetRemoteAvatar(), nullptr);
    EXPECT_NE(client->GetRemoteAvatar(), first);
    EXPECT_NE(figures.lastRemote->file.find("01_AVA.TNX"), std::string::npos);
    const Tnx::Vector3& at = client->GetRemoteAvatar()->GetNode().localTranslate;
    EXPECT_EQ(client->GetRemoteAvatar()->GetTarget(), Tnx::Vector2(at.x, at.y));

    // A file that does not load leaves the buddy's avatar as and where it is.
    AvatarFigure* shown = client->GetRemoteAvatar();
    // The avatar is moved first, so the checks below show the failed reload neither replaced the
    // avatar nor reset its position.
    const Tnx::Vector3 walkedTo(77.0f, 88.0f, 0.0f);
    shown->GetNode().localTranslate = walkedTo;
    bob->SetAvatarFile(WorkPath() + "\\avatars/\\NONE\\01_NONE.TNX");
    client->NotifyBuddyAvatarChanged(bob);
    EXPECT_EQ(client->GetRemoteAvatar(), shown);
    EXPECT_EQ(shown->GetNode().localTranslate, walkedTo);
}

TEST_F(ConversationTest, TheConversationTypeComparesScenesWithoutRegardToCase)
{
    // A lower-case copy of the scene path, which must still count as the same scene.
    std::string lower = ScenePath();
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Bob's conversation is opened and then left, so FindConversation has one to report on.
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob", 1);
    Start();
    windows.OnCommand(502, "bob@localhost", 0);
    windows.OnCommand(504, "Buddies", 0);

    // A different scene gives state 2 and the KOR_DIFF line; the lower-cased path and the exact
    // path both give state 1 and KOR_SAME.
    struct Case {
        std::string scene;
        int state;
        const char* line;
    } cases[] = {
        {WorkPath() + "\\scenes\\OTHER\\OTHER.TNX", 2, "Convo type has been changed to KOR_DIFF"},
        {lower, 1, "Convo type has been changed to KOR_SAME"},
        {ScenePath(), 1, "Convo type has been changed to KOR_SAME"},
    };
    // Both logs are cleared before each case, so every case is checked only against its own state,
    // log line and figure rebuild.
    for (const Case& c : cases) {
        bob->SetSceneFile(c.scene);
        debug.clear();
        figures.log.clear();
        client->UpdateConversationType(bob);
        EXPECT_EQ(windows.FindConversation(*bob)->state, c.state) << c.scene;
        EXPECT_NE(debug.find(c.line), std::string::npos) << c.scene;
        // The world view rebuilds the buddy's figure.
        EXPECT_EQ(figures.log, (std::vector<std::string>{"meshes remove bob@localhost", "meshes add bob@localhost"}));
    }
    // A gateway buddy's conversation keeps its state.
    chat::Buddy* gate = AddBuddy("gate@aim.localhost", "Gate", 1);
    windows.OnCommand(502, "gate@aim.localhost", 0);
    gate->SetSceneFile(ScenePath());
    // Updated with no buddy, the gateway conversation stays at state 3 even though its scene
    // equals the client's.
    client->UpdateConversationType(nullptr);
    EXPECT_EQ(windows.GetCurrentConversation()->state, 3);
}

TEST_F(ConversationTest, LoggingOutClosesBuddyConversationsFirstThenKeepsOrEmptiesTheRoster)
{
    // The whole start and log-out runs twice, once keeping the roster and once emptying it. Each
    // pass ends by tearing the client down, so the next pass starts fresh.
    for (const bool keep : {true, false}) {
        AddBuddy("bob@localhost", "Bob", 1);
        AddBuddy("eve@localhost", "Eve", 2);
        Start();
        windows.OnCommand(502, "bob@localhost", 0); // an open, current conversation
        windows.OnCommand(504, "Buddies", 0);
        windows.OnCommand(502, "eve@localhost", 0);
        // Cleared so that the first recorded call is the first one the log-out makes.
        windows.calls.clear();
        figures.log.clear();
        // The roster is touched only after the conversations are gone (or,
        // with the roster kept, those with lines kept).
        const std::string closing = keep ? "CloseBuddyConversationsAtLogOut" : "CloseAllBuddyConversations";
        // Checked at the moment the conversations close: the roster still holds both buddies and
        // Bob is still at status 1, so the roster has not yet been touched.
        windows.onCall = [&](const std::string& call) {
            if (call == closing) {
                EXPECT_EQ(chat::BuddyList::Instance().GetCount(), 2u);
                EXPECT_EQ(chat::BuddyList::Instance().Find("bob@localhost")->GetStatus(), 1);
            }
        };
        client->LogOut(keep);
        windows.onCall = nullptr;
        // The closing call must come before any other call the log-out makes.
        EXPECT_EQ(windows.calls.front(), closing);
        // One conversation remains, and it is at state 4.
        EXPECT_EQ(windows.GetConversationCount(), 1u);
        EXPECT_EQ(windows.GetCurrentConversation()->state, 4);
        // The connection is logged off and its presence state is 3.
        EXPECT_EQ(connection->GetState(), chat::JabberConnection::State::LoggedOff);
        EXPECT_EQ(connection->presenceState, 3);
        if (keep) {
            // A kept roster keeps both buddies, each set to status 3.
            ASSERT_EQ(chat::BuddyList::Instance().GetCount(), 2u);
            EXPECT_EQ(chat::BuddyList::Instance().GetBuddy(0)->GetStatus(), 3);
            EXPECT_EQ(chat::BuddyList::Instance().GetBuddy(1)->GetStatus(), 3);
        } else {
            EXPECT_EQ(chat::BuddyList::Instance().GetCount(), 0u);
        }
        // The last figure change removes all figures.
        EXPECT_EQ(figures.log.back(), "meshes remove all");
        Frame();
        // Teardown terminates and drops the client, empties the roster and queues another
        // successful connect for the next pass's Start.
        client->OnTerminate();
        client.reset();
        chat::BuddyList::Instance().RemoveAll();
        sockets->connectScript.push_back(chat::test::Connected());
    }
}

TEST_F(ConversationTest, ShutdownEndsTheConnectionReleasesTheSceneClosesAllAndStopsTheLinkLast)
{
    AddBuddy("bob@localhost", "Bob", 1);
    Start();
    windows.OnCommand(502, "bob@localhost", 0);
    Frame();
    ASSERT_TRUE(adLink->HasServer());
    // Records the shutdown order. A run of ReleaseTexture calls collapses into a single entry.
    std::vector<std::string> order;
    Renderer().onCall = [&](const std::string& call) {
        if (call.rfind("ReleaseTexture", 0) == 0 && (order.empty() || order.back() != "release textures"))
            order.push_back("release textures");
    };
    windows.onCall = [&](const std::string& call) {
        // At CloseAll the connection is already logged off and the scene root released, but the
        // renderer still exists and the ad link still has its server, so the link stops last.
        if (call == "CloseAll") {
            order.push_back("close all");
            EXPECT_EQ(connection->GetState(), chat::JabberConnection::State::LoggedOff);
            EXPECT_EQ(client->GetSceneRoot(), nullptr);
            EXPECT_NE(Application3D::GetRenderer(), nullptr);
            EXPECT_TRUE(adLink->HasServer());
        }
    };
    // This is the socket close count before shutdown; it must rise.
    const int closedBefore = sockets->closed;
    client->OnTerminate();
    // Textures are released before everything is closed.
    EXPECT_EQ(order, (std::vector<std::string>{"release textures", "close all"}));
    EXPECT_GT(sockets->closed, closedBefore);
    // Afterwards the renderer and the camera are gone and the ad link has no server.
    EXPECT_EQ(Application3D::GetRenderer(), nullptr);
    EXPECT_EQ(Application3D::GetCamera(), nullptr);
    EXPECT_FALSE(adLink->HasServer());
    EXPECT_NE(debug.find("Chat3DClient::OnTerminate ()"), std::string::npos);
    // Twice is harmless, and no frame runs any more.
    client->OnTerminate();
    Frame();
    // Only the frame run before shutdown counts; the later Frame call runs none.
    EXPECT_EQ(client->GetFramesRun(), 1);
}

TEST_F(ConversationTest, ClosingTheCurrentConversationSwitchesToTheNextBuddyOrTheWorld)
{
    AddBuddy("bob@localhost", "Bob", 1);
    AddBuddy("eve@localhost", "Eve", 1);
    Start();
    // Eve's conversation, opened last, is the current one when the close runs.
    windows.OnCommand(502, "bob@localhost", 0);
    windows.OnCommand(502, "eve@localhost", 0);
    figures.log.clear();
    windows.OnCommand(503, nullptr, 0); // the current one
    // Closing Eve's conversation makes Bob's current, with his avatar shown.
    EXPECT_EQ(windows.GetCurrentBuddyJid(), "bob@localhost");
    ASSERT_NE(client->GetRemoteAvatar(), nullptr);
    // The buddy goes offline: the chat closes that conversation.
    windows.OnCommand(503, "bob@localhost", 0);
    // With no buddy conversation left, the current conversation has state 4, the avatar is gone
    // and the figure meshes return.
    EXPECT_EQ(windows.GetCurrentConversation()->state, 4);
    EXPECT_EQ(client->GetRemoteAvatar(), nullptr);
    ASSERT_NE(client->GetBuddyMeshes(), nullptr);
}

} // namespace
} // namespace korvanth::client::test
