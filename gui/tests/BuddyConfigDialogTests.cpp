// Configuring a buddy in the real dialog's modal loop: the real roster, the
// real settings file, a generated avatars folder, the scene hooks recorded,
// deletion through the real dispatcher, and the buddy removed while the
// dialog is open; the dialog's placement as a pure function.

#include "gui/BuddyConfigDialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/checkbox.h>
#include <wx/choice.h>

#include "chat/BuddyList.h"
#include "chat/tests/support/StanzaFakes.h"
#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "gui/GuiCommandDispatcher.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceTable.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "platform/paths/TextRules.h"
#include "platform/paths/tests/support/FileBytes.h"

namespace korvanth::gui::test {

namespace {

// Runs BuddyConfigDialog modally for three buddies added in SetUp: two native ones and a gateway
// one whose JID is Gateway. SetUp writes a generated avatars folder, and TearDown removes it with
// the avatar settings stored for two of the buddies. Run registers the steps with WhenModal before
// ShowModal and returns the dialog's end code. Look snapshots the block box and avatar choice.
// scene.calls records the scene hooks and sockets->peer the written stanzas. KeepInsideDesktop is
// checked alone as a clamp into the desktop.
const char* const Gateway = "carl%aol.com@aim.localhost";

// What the dialog showed when the case looked.
struct Shown {
    bool blocked = false;
    bool avatarEnabled = false;
    std::vector<std::string> avatars;
    // GetStringSelection gives the empty string when nothing is selected, as with an empty
    // catalogue.
    std::string chosen;
};

class BuddyConfigCase : public DispatchingWindowCase {
protected:
    void SetUp() override
    {
        DispatchingWindowCase::SetUp();
        // When the base fixture skipped or failed there is no window to work with, so no files or
        // buddies are set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        WriteAvatars();
        AddBuddy("bob@localhost", "Bob", 1);
        AddBuddy(Gateway, "Carl", 1);
        AddBuddy("dave@localhost", "Dave", 3);
        // Drops whatever adding the buddies wrote, so each case sees only its own stanzas.
        sockets->peer.clear();
    }
    void TearDown() override
    {
        RemoveAvatars();
        // The avatar choice is stored in the settings file, so it is deleted here to keep later
        // cases from reading it.
        client::Settings::Instance().DeleteKey(client::SETTINGS_BUDDY_AVATAR_FILES, Gateway);
        client::Settings::Instance().DeleteKey(client::SETTINGS_BUDDY_AVATAR_FILES, "bob@localhost");
        DispatchingWindowCase::TearDown();
    }

    static std::filesystem::path AvatarsFolder() { return WorkFolder() / "avatars"; }

    // Three avatars of the catalogue, and one it leaves out (no "01_").
    static void WriteAvatars()
    {
        using platform::paths::test::WriteAll;
        // The expected names show that each entry takes the first line of desc.txt, with the
        // trailing \r of "Cleo\r" dropped.
        const struct {
            const char* folder;
            const char* file;
            const char* description;
        } avatars[] = {{"01_anna", "anna.tnx", "Anna the Archer"},
                       {"01_bert", "bert.tnx", "Bert"},
                       {"01_cleo", "cleo.tnx", "Cleo\r"},
                       {"02_dora", "dora.tnx", "Dora"}};
        for (const auto& a : avatars) {
            WriteAll((AvatarsFolder() / a.folder / a.file).string(), std::string("scene"));
            WriteAll((AvatarsFolder() / a.folder / "desc.txt").string(), std::string(a.description) + "\nmore\n");
        }
    }
    static void RemoveAvatars()
    {
        // The error_code overload reports a missing folder instead of throwing, so calling this
        // twice is harmless.
        std::error_code ignored;
        std::filesystem::remove_all(AvatarsFolder(), ignored);
    }

    static chat::Buddy* Find(const std::string& jid) { return chat::BuddyList::Instance().Find(jid); }
    static std::string StoredAvatar(const std::string& jid)
    {
        // The cases expect "nothing" for a JID with no stored avatar.
        return client::Settings::Instance().ReadString(client::SETTINGS_BUDDY_AVATAR_FILES, jid.c_str());
    }

    // Opens the dialog for `jid` modally and runs `steps` inside its loop;
    // the code it ended with.
    int Run(const std::string& jid, std::function<void(wxDialog&)> steps)
    {
        BuddyConfigDialog dialog(jid, wxPoint(100, 100));
        EXPECT_TRUE(dialog.IsBuilt());
        if (!dialog.IsBuilt())
            return -1;
        WhenModal("BuddyConfigDialog", std::move(steps));
        // The steps were queued before ShowModal since they can act only once the modal loop runs;
        // -1 above marks a dialog never built.
        return dialog.ShowModal();
    }

    static Shown Look(wxDialog& dialog)
    {
        Shown shown;
        shown.blocked = FindResourceControl<wxCheckBox>(&dialog, "m_cb_block")->GetValue();
        auto* choice = FindResourceControl<wxChoice>(&dialog, "m_cho_avatar");
        shown.avatarEnabled = choice->IsEnabled();
        for (const wxString& item : choice->GetStrings())
            shown.avatars.push_back(item.utf8_string());
        shown.chosen = choice->GetStringSelection().utf8_string();
        return shown;
    }

    static void Choose(wxDialog& dialog, const char* avatar)
    {
        // The ASSERT leaves only Choose on failure; the steps that follow still run.
        ASSERT_TRUE(FindResourceControl<wxChoice>(&dialog, "m_cho_avatar")->SetStringSelection(avatar));
    }
    static void Block(wxDialog& dialog, bool blocked)
    {
        FindResourceControl<wxCheckBox>(&dialog, "m_cb_block")->SetValue(blocked);
    }

    // Accept reloads the edited buddy's figure and no other.
    static std::vector<std::string> OnlyNotified(const std::string& jid) { return {"avatar " + jid}; }
};

} // namespace

TEST_F(BuddyConfigCase, ANativeBuddyKeepsItsAvatarAndStoresOnlyTheBlockedFlag)
{
    const std::string avatarBefore = Find("bob@localhost")->GetAvatarFile();
    Shown shown;
    // The JID carries a resource part, yet the blocked flag lands on the bare bob@localhost.
    const int result = Run("bob@localhost/korvanth", [&](wxDialog& dialog) {
        shown = Look(dialog);
        Block(dialog, true);
        Choose(dialog, "Cleo");
        EXPECT_TRUE(PressButton(&dialog, "m_btn_accept"));
    });
    // For a native buddy the avatar choice is disabled, so choosing Cleo changes neither its
    // avatar nor the stored setting.
    EXPECT_EQ(result, BuddyConfigDialog::AcceptId);
    EXPECT_FALSE(shown.blocked);
    EXPECT_FALSE(shown.avatarEnabled);
    EXPECT_EQ(shown.avatars, (std::vector<std::string>{"Anna the Archer", "Bert", "Cleo"}));
    EXPECT_TRUE(Find("bob@localhost")->IsBlocked());
    EXPECT_EQ(Find("bob@localhost")->GetAvatarFile(), avatarBefore);
    EXPECT_EQ(StoredAvatar("bob@localhost"), "nothing");
    EXPECT_EQ(scene.calls, OnlyNotified("bob@localhost"));
    EXPECT_EQ(sockets->peer, "");
}

TEST_F(BuddyConfigCase, EscapeLeavesTheBuddyAsItWasLikeCancel)
{
    const std::string avatarBefore = Find("bob@localhost")->GetAvatarFile();
    const int result = Run("bob@localhost", [&](wxDialog& dialog) {
        Block(dialog, true);
        // Escape must end with CancelId and leave every change unapplied, the same as the cancel
        // button.
        PressEscape(dialog);
        if (dialog.IsModal()) {
            ADD_FAILURE() << "Escape left the dialog open";
            PressButton(&dialog, "m_btn_cancel");
        }
    });
    EXPECT_EQ(result, BuddyConfigDialog::CancelId);
    EXPECT_FALSE(Find("bob@localhost")->IsBlocked());
    EXPECT_EQ(Find("bob@localhost")->GetAvatarFile(), avatarBefore);
    EXPECT_TRUE(scene.calls.empty());
}

TEST_F(BuddyConfigCase, AGatewayBuddyGetsTheChosenAvatar)
{
    const client::AvatarCatalogue catalogue = client::BuildAvatarCatalogue();
    ASSERT_EQ(catalogue.size(), 3u);
    // Stored in other letters than the catalogue writes them.
    Find(Gateway)->SetAvatarFile(platform::paths::ToLowerCase(catalogue.at("Bert")));
    Find(Gateway)->SetBlocked(true);
    Shown shown;
    const int result = Run(Gateway, [&](wxDialog& dialog) {
        shown = Look(dialog);
        Block(dialog, false);
        Choose(dialog, "Cleo");
        EXPECT_TRUE(PressButton(&dialog, "m_btn_accept"));
    });
    EXPECT_EQ(result, BuddyConfigDialog::AcceptId);
    EXPECT_TRUE(shown.blocked);
    EXPECT_TRUE(shown.avatarEnabled);
    EXPECT_EQ(shown.chosen, "Bert");
    EXPECT_FALSE(Find(Gateway)->IsBlocked());
    EXPECT_EQ(Find(Gateway)->GetAvatarFile(), catalogue.at("Cleo"));
    EXPECT_EQ(StoredAvatar(Gateway), catalogue.at("Cleo"));
    EXPECT_EQ(scene.calls, OnlyNotified(Gateway));

    // Cancel changes nothing.
    scene.calls.clear();
    // The second run opens on Cleo, the avatar the first run stored.
    EXPECT_EQ(Run(Gateway,
                  [&](wxDialog& dialog) {
                      shown = Look(dialog);
                      Block(dialog, true);
                      Choose(dialog, "Anna the Archer");
                      EXPECT_TRUE(PressButton(&dialog, "m_btn_cancel"));
                  }),
              BuddyConfigDialog::CancelId);
    EXPECT_EQ(shown.chosen, "Cleo");
    EXPECT_FALSE(Find(Gateway)->IsBlocked());
    EXPECT_EQ(StoredAvatar(Gateway), catalogue.at("Cleo"));
    EXPECT_TRUE(scene.calls.empty());
}

TEST_F(BuddyConfigCase, AnEmptyCatalogueLeavesTheAvatarAlone)
{
    RemoveAvatars();
    // With no catalogue entries the old avatar file stays, nothing is stored, but the blocked flag
    // is still applied and the figure reloaded.
    Find(Gateway)->SetAvatarFile("\\01_OLD\\OLD.TNX");
    Shown shown;
    EXPECT_EQ(Run(Gateway,
                  [&](wxDialog& dialog) {
                      shown = Look(dialog);
                      Block(dialog, true);
                      EXPECT_TRUE(PressButton(&dialog, "m_btn_accept"));
                  }),
              BuddyConfigDialog::AcceptId);
    EXPECT_TRUE(shown.avatars.empty());
    EXPECT_EQ(shown.chosen, "");
    EXPECT_EQ(Find(Gateway)->GetAvatarFile(), "\\01_OLD\\OLD.TNX");
    EXPECT_EQ(StoredAvatar(Gateway), "nothing");
    EXPECT_TRUE(Find(Gateway)->IsBlocked());
    EXPECT_EQ(scene.calls, OnlyNotified(Gateway));
}

TEST_F(BuddyConfigCase, DeleteTickedOnlyDeletesTheBuddy)
{
    ASSERT_NE(Manager().OpenConversation(Find(Gateway)), nullptr);
    Manager().SelectConversation(Gateway);
    std::vector<std::string> enabled; // block box and avatar choice after each click
    auto record = [&](wxDialog& dialog) {
        // Each record is two letters, upper case when enabled: B for the block box, A for the
        // avatar choice.
        enabled.push_back(std::string(FindResourceControl<wxCheckBox>(&dialog, "m_cb_block")->IsEnabled() ? "B" : "b") +
                          (FindResourceControl<wxChoice>(&dialog, "m_cho_avatar")->IsEnabled() ? "A" : "a"));
    };
    const int result = Run(Gateway, [&](wxDialog& dialog) {
        Block(dialog, true);
        Choose(dialog, "Anna the Archer");
        EXPECT_TRUE(ClickCheckBox(&dialog, "m_cb_delete_buddy", true));
        record(dialog);
        EXPECT_TRUE(ClickCheckBox(&dialog, "m_cb_delete_buddy", false));
        record(dialog);
        EXPECT_TRUE(ClickCheckBox(&dialog, "m_cb_delete_buddy", true));
        EXPECT_TRUE(PressButton(&dialog, "m_btn_accept"));
    });
    EXPECT_EQ(result, BuddyConfigDialog::AcceptId);
    // Ticking delete disables both controls and clearing it enables both again.
    EXPECT_EQ(enabled, (std::vector<std::string>{"ba", "BA"}));
    EXPECT_EQ(Find(Gateway), nullptr);
    EXPECT_EQ(Manager().GetConversationCount(), 1);
    // Accepting with delete ticked removes the buddy, sends the roster removal and refreshes the
    // scene, while the blocked flag and chosen avatar are not applied.
    EXPECT_EQ(sockets->peer, std::string("<iq type='set' id='roster_1'><query xmlns='jabber:iq:roster'><item jid='") +
                                 Gateway + "' subscription='remove'/></query></iq>");
    EXPECT_EQ(scene.calls, (std::vector<std::string>{std::string("status ") + Gateway, "refresh"}));
    EXPECT_EQ(StoredAvatar(Gateway), "nothing");

    // A native buddy's choice is enabled too once the box is cleared again.
    enabled.clear();
    Run("bob@localhost", [&](wxDialog& dialog) {
        record(dialog);
        EXPECT_TRUE(ClickCheckBox(&dialog, "m_cb_delete_buddy", true));
        record(dialog);
        EXPECT_TRUE(ClickCheckBox(&dialog, "m_cb_delete_buddy", false));
        record(dialog);
        EXPECT_TRUE(PressButton(&dialog, "m_btn_cancel"));
    });
    // A native buddy opens with its avatar choice disabled.
    EXPECT_EQ(enabled, (std::vector<std::string>{"Ba", "ba", "BA"}));
    EXPECT_NE(Find("bob@localhost"), nullptr);
}

TEST_F(BuddyConfigCase, ABuddyRemovedWhileTheDialogIsOpenIsLeftAlone)
{
    for (const char* button : {"accept", "delete"}) {
        SCOPED_TRACE(button);
        AddBuddy(Gateway, "Carl", 1);
        scene.calls.clear();
        sockets->peer.clear();
        const int result = Run(Gateway, [&](wxDialog& dialog) {
            Block(dialog, true);
            Choose(dialog, "Cleo");
            if (std::string(button) == "delete") {
                EXPECT_TRUE(ClickCheckBox(&dialog, "m_cb_delete_buddy", true));
            }
            // The roster entry goes while the dialog waits.
            chat::ChatPorts::Gui().OnCommand(562, Gateway, 0);
            // The removal's own output is dropped so the checks below see only what the accept
            // did.
            scene.calls.clear();
            sockets->peer.clear();
            EXPECT_TRUE(PressButton(&dialog, "m_btn_accept"));
        });
        // Accept on a buddy that is gone ends as CancelId and writes nothing, with or without
        // delete ticked.
        EXPECT_EQ(result, BuddyConfigDialog::CancelId);
        EXPECT_EQ(Find(Gateway), nullptr);
        EXPECT_TRUE(scene.calls.empty());
        EXPECT_EQ(sockets->peer, "");
        EXPECT_EQ(StoredAvatar(Gateway), "nothing");
    }
}

TEST_F(BuddyConfigCase, WithoutItsBuddyOrItsResourceTheDialogIsNotBuilt)
{
    BuddyConfigDialog stranger("zed@localhost", wxPoint(10, 10));
    EXPECT_FALSE(stranger.IsBuilt());
    EXPECT_EQ(stranger.GetHandle(), nullptr);

    ResourceTable::Default().Remove("BuddyConfigDialog");
    BuddyConfigDialog unbuilt("bob@localhost", wxPoint(10, 10));
    EXPECT_FALSE(unbuilt.IsBuilt());
    EXPECT_EQ(unbuilt.GetHandle(), nullptr);
    // Puts the dialog resources back for the part below, which needs a built dialog.
    EnsureDialogResources();

    // Built, it stands where it was asked to, inside the desktop.
    int width = 0, height = 0;
    ASSERT_TRUE(client::ResourcePaths::Instance().GetDesktopSize(&width, &height));
    BuddyConfigDialog nearTheEdge("bob@localhost", wxPoint(width - 10, 100));
    ASSERT_TRUE(nearTheEdge.IsBuilt());
    // The dialog is 246 wide, so asking for width - 10 moves it left to width - 246, its right
    // edge on the desktop's.
    EXPECT_EQ(nearTheEdge.GetPosition(), wxPoint(width - 246, 100));
    EXPECT_EQ(nearTheEdge.GetJid(), "bob@localhost");
}

TEST(BuddyConfigPlacement, KeepsTheDialogInsideTheDesktop)
{
    // The cases clamp each axis to 0 and desktop minus dialog: 1000 + 246 passes 1024, so x
    // becomes 778, and 700 + 155 passes 768, so y becomes 613. Without a desktop size the asked
    // point stays.
    const wxSize dialog(246, 155);
    const struct {
        wxPoint asked;
        std::optional<wxSize> desktop;
        wxPoint placed;
    } cases[] = {
        {{1000, 100}, wxSize(1024, 768), {778, 100}}, {{-30, -5}, wxSize(1024, 768), {0, 0}},
        {{100, 700}, wxSize(1024, 768), {100, 613}},  {{300, 200}, wxSize(1024, 768), {300, 200}},
        {{778, 613}, wxSize(1024, 768), {778, 613}},  {{1000, 700}, std::nullopt, {1000, 700}},
        {{-30, -5}, std::nullopt, {-30, -5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepInsideDesktop(c.asked, dialog, c.desktop), c.placed) << c.asked.x << "," << c.asked.y;
}

} // namespace korvanth::gui::test
