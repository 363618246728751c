// Adding a buddy: GUI command 561 with the real dialog in its real modal
// loop (the case acts from inside it), the exact roster addition and
// subscription the connection writes, the error box for an empty name; and
// the JID composition as a pure function.

#include "gui/AddBuddyDialog.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "gui/GuiCommandDispatcher.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceTable.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"

namespace korvanth::gui::test {

namespace {

// A message box, answered with OK; what it said is kept.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
public:
    // Drives GUI command 561 through the dispatcher. WhenModal acts inside the dialog's modal
    // loop: it fills the name, nickname and network choice, then presses a button or Escape. The
    // stanza the fake sockets received is then compared with the roster addition and subscription
    // RosterAdd builds. ExpectMessageBox answers the error box with OK through wxTEST_DIALOG and
    // records its message, caption, style and call count into a Seen the caller owns.
    // ComposeBuddyAddress is checked alone: the name is trimmed and lower-cased, its first '@'
    // becomes '%', and a blank nickname falls back to the trimmed name.
    struct Seen {
        std::string message, caption;
        long style = 0;
        int count = 0;
    };
    // Only a pointer is kept, so the Seen must outlive the wxTEST_DIALOG that uses this
    // expectation.
    explicit ExpectMessageBox(Seen& seen) : m_seen(&seen) {}

protected:
    // Returning wxID_OK ends the box as if OK were pressed, so the button handler can carry on.
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        m_seen->message = dialog->GetMessage().utf8_string();
        m_seen->caption = dialog->GetCaption().utf8_string();
        m_seen->style = dialog->GetMessageDialogStyle();
        ++m_seen->count;
        return wxID_OK;
    }

private:
    Seen* m_seen;
};

class AddBuddyCase : public DispatchingWindowCase {
protected:
    // Fills the dialog once it is modal and presses `button`.
    static void FillAndPress(const std::string& name, const std::string& nickname, int network, const char* button)
    {
        // The lambda captures by value because it runs later inside the modal loop, after this
        // function and its arguments are gone.
        WhenModal("AddBuddyDialog", [=](wxDialog& dialog) {
            FindResourceControl<wxTextCtrl>(&dialog, "m_txt_buddy_name")->SetValue(wxString::FromUTF8(name));
            FindResourceControl<wxTextCtrl>(&dialog, "m_txt_buddy_nickname")->SetValue(wxString::FromUTF8(nickname));
            FindResourceControl<wxChoice>(&dialog, "m_cho_protocol")->SetSelection(network);
            if (std::string(button) == "Escape") {
                PressEscape(dialog);
                // If Escape left the dialog modal, button7 ends the loop so the test fails instead
                // of hanging.
                if (dialog.IsModal()) {
                    ADD_FAILURE() << "Escape left the dialog open";
                    PressButton(&dialog, "button7");
                }
            } else {
                EXPECT_TRUE(PressButton(&dialog, button));
            }
        });
    }
};

std::string RosterAdd(const std::string& jid, const std::string& name)
{
    // Both stanzas quote attributes with ', so a ' inside a name must arrive as &apos;, as the
    // O'Hara case expects.
    return "<iq id='adduser1' type='set'><query xmlns='jabber:iq:roster'><item jid='" + jid + "' name='" + name +
           "'/></query></iq><presence to='" + jid + "' type='subscribe' />";
}

} // namespace

TEST_F(AddBuddyCase, AcceptSendsTheRosterAdditionAndTheSubscription)
{
    // The values are indices into the choice, whose items the last dialog case reads in this
    // order.
    enum { Aim, Icq, Own };
    const struct {
        const char* name;
        const char* nickname;
        int network;
        const char* button;
        std::string peer;
    } cases[] = {
        {"  Alice ", "", Icq, "button6", RosterAdd("alice@icq.localhost", "Alice")},
        {"Bob", "", Aim, "button6", RosterAdd("bob@aim.localhost", "Bob")},
        {"user@domain", "", Own, "button6", RosterAdd("user%domain@localhost", "user@domain")},
        {"a@b@c", "", Own, "button6", RosterAdd("a%b@c@localhost", "a@b@c")},
        {"Zoe", " Zo\xC3\xAB ", Own, "button6", RosterAdd("zoe@localhost", "Zo\xC3\xAB")},
        {"O'Hara", "", Own, "button6",
         "<iq id='adduser1' type='set'><query xmlns='jabber:iq:roster'><item jid='o&apos;hara@localhost' "
         "name='O&apos;Hara'/></query></iq><presence to='o&apos;hara@localhost' type='subscribe' />"},
        {"Carl", "", Own, "button7", ""},
        {"Dora", "", Own, "Escape", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so each comparison sees only that case's output.
        sockets->peer.clear();
        FillAndPress(c.name, c.nickname, c.network, c.button);
        // The command returns only after the modal dialog closes, so the steps queued by
        // FillAndPress have run by the next check.
        chat::ChatPorts::Gui().OnCommand(561, nullptr, 0);
        EXPECT_EQ(sockets->peer, c.peer);
        EXPECT_EQ(FindLiveWindowByName("AddBuddyDialog"), nullptr) << "the dialog is gone with the command";
    }
}

TEST_F(AddBuddyCase, AnEmptyNameShowsTheErrorAndKeepsTheDialogOpen)
{
    ExpectMessageBox::Seen seen;
    bool stillModal = false;
    WhenModal("AddBuddyDialog", [&](wxDialog& dialog) {
        // A name of blanks and a tab counts as empty, just as "" does.
        FindResourceControl<wxTextCtrl>(&dialog, "m_txt_buddy_name")->SetValue(" \t ");
        FindResourceControl<wxTextCtrl>(&dialog, "m_txt_buddy_nickname")->SetValue("Nobody");
        // wxTEST_DIALOG expects exactly this message box during the press and fails if none
        // appears.
        wxTEST_DIALOG(PressButton(&dialog, "button6"), ExpectMessageBox(seen));
        // Read before button7 is pressed, to show the error left the dialog in its loop.
        stillModal = dialog.IsModal();
        EXPECT_TRUE(PressButton(&dialog, "button7"));
    });
    chat::ChatPorts::Gui().OnCommand(561, nullptr, 0);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.message, "Cannot have an empty buddy name!");
    EXPECT_EQ(seen.caption, "Error!");
    EXPECT_TRUE(seen.style & wxOK);
    EXPECT_TRUE(seen.style & wxCENTRE);
    EXPECT_TRUE(stillModal);
    EXPECT_EQ(sockets->peer, "");
}

TEST_F(AddBuddyCase, TheDialogStartsOnTheFirstNetworkWithEmptyFields)
{
    std::vector<std::string> items;
    // -2 and "?" are values the dialog cannot report, so they survive only if the steps never ran.
    int selection = -2;
    std::string name = "?", nickname = "?";
    WhenModal("AddBuddyDialog", [&](wxDialog& dialog) {
        auto* choice = FindResourceControl<wxChoice>(&dialog, "m_cho_protocol");
        for (const wxString& item : choice->GetStrings())
            items.push_back(item.utf8_string());
        selection = choice->GetSelection();
        name = FindResourceControl<wxTextCtrl>(&dialog, "m_txt_buddy_name")->GetValue().utf8_string();
        nickname = FindResourceControl<wxTextCtrl>(&dialog, "m_txt_buddy_nickname")->GetValue().utf8_string();
        EXPECT_EQ(dialog.GetParent(), nullptr);
        EXPECT_TRUE(PressButton(&dialog, "button7"));
    });
    chat::ChatPorts::Gui().OnCommand(561, nullptr, 0);
    EXPECT_EQ(items, (std::vector<std::string>{"AIM", "ICQ", "Korvanth"}));
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(nickname, "");
}

TEST_F(AddBuddyCase, WithoutItsResourceTheDialogIsNeverShown)
{
    // With its resource gone the dialog cannot be built: the command only logs, writes nothing,
    // and a dialog constructed directly has no handle.
    ResourceTable::Default().Remove("AddBuddyDialog");
    debug.clear();
    chat::ChatPorts::Gui().OnCommand(561, nullptr, 0);
    EXPECT_NE(debug.find("Add buddy: the dialog could not be built"), std::string::npos) << debug;
    EXPECT_EQ(sockets->peer, "");
    AddBuddyDialog dialog;
    EXPECT_FALSE(dialog.IsBuilt());
    EXPECT_EQ(dialog.GetHandle(), nullptr);
}

TEST(AddBuddyAddress, ComposesTheJidAndTheNickname)
{
    // An empty or all-blank name yields no address, whatever the nickname.
    const struct {
        const char* name;
        const char* nickname;
        const char* server;
        std::optional<BuddyAddress> address;
    } cases[] = {
        {"  Alice ", "", "icq.localhost", BuddyAddress{"alice@icq.localhost", "Alice"}},
        {"Alice", " \t", "localhost", BuddyAddress{"alice@localhost", "Alice"}},
        {"Bob", "  Bobby B ", "aim.srv", BuddyAddress{"bob@aim.srv", "Bobby B"}},
        {"user@domain", "", "localhost", BuddyAddress{"user%domain@localhost", "user@domain"}},
        {"a@b@c", "", "localhost", BuddyAddress{"a%b@c@localhost", "a@b@c"}},
        {"MiXeD CaSe", "", "s", BuddyAddress{"mixed case@s", "MiXeD CaSe"}},
        {"J\xC3\x9CRGEN", "", "s", BuddyAddress{"j\xC3\x9Crgen@s", "J\xC3\x9CRGEN"}},
        {"", "Nick", "s", std::nullopt},
        {" \t\r\n ", "Nick", "s", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposeBuddyAddress(c.name, c.nickname, c.server), c.address) << c.name;
}

} // namespace korvanth::gui::test
