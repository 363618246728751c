// The first-time-user dialog and the new-version notice: what their buttons
// send or open, the product page's address, the notice's message, and the
// lookups of "m_txt_message" that stay inside each dialog.

#include "gui/FirstTimeUserDialog.h"
#include "gui/NewVersionUpdate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "chat/PeerText.h"
#include "client/base/Settings.h"
#include "gui/AcceptFileDialog.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ToolWindowFixtures.h"

namespace korvanth::gui::test {

namespace {

using client::Settings;
using client::SETTINGS_CHAT;

// Writes one key of the chat section of the shared settings, or deletes it when value is null, so
// a case can also test a setting that is absent.
void SetChatSetting(const char* key, const char* value)
{
    if (value == nullptr)
        Settings::Instance().DeleteKey(SETTINGS_CHAT, key);
    else
        Settings::Instance().WriteString(SETTINGS_CHAT, key, value);
}

// Each test gets a 400 by 400 host frame plus recorders for the commands sent and the web pages
// opened, and the chat keys it writes are removed afterwards.
class NoticeCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        EnsureDialogResources();
        // The frame is built only here, after the display check and resource loading, which is why
        // host is an optional.
        host.emplace(wxPoint(0, 0), wxSize(400, 400));
    }
    void TearDown() override
    {
        // Both keys are deleted because the settings object is shared, and a value left behind
        // would change ProductPageUrl in every later test.
        SetChatSetting("product_url", nullptr);
        SetChatSetting("dav_server", nullptr);
        // The frame goes last, after the settings are cleared.
        host.reset();
    }

    std::optional<TestFrame> host;
    InstalledCommands commands;
    RecordedWebPages pages;
};

} // namespace

TEST_F(NoticeCase, TheProductPageIsTheSettingOrTheWebServersRoot)
{
    struct Case {
        const char* productUrl;
        const char* davServer;
        const char* page;
    } cases[] = {
        {"https://accounts.example.org/new", "files.example.org", "https://accounts.example.org/new"},
        {nullptr, "files.example.org", "http://files.example.org/"},
        {nullptr, nullptr, "http://localhost/"},
    };
    for (const Case& c : cases) {
        // A null field deletes the key, so each case starts from exactly the settings it lists.
        SetChatSetting("product_url", c.productUrl);
        SetChatSetting("dav_server", c.davServer);
        EXPECT_EQ(ProductPageUrl(), c.page);
    }
}

TEST_F(NoticeCase, EachFirstTimeButtonActsAndClosesTheDialog)
{
    // The register button is expected to open this address.
    SetChatSetting("product_url", "https://accounts.example.org/new");
    // Open config sends command "501" and quit sends "554"; neither opens a page. Register sends
    // no command and opens the product page.
    struct Case {
        const char* button;
        std::vector<std::string> commands;
        std::vector<std::string> pages;
    } cases[] = {
        {"m_btn_open_config", {"501"}, {}},
        {"m_btn_quit", {"554"}, {}},
        {"m_btn_register", {}, {"https://accounts.example.org/new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The recorders are shared by all cases, so they are emptied before each button to see
        // only its effects.
        commands.port.commands.clear();
        commands.port.lengths.clear();
        pages.opened.clear();
        // The weak reference turns null once the dialog is destroyed, which is how the wait below
        // sees it close.
        wxWeakRef<FirstTimeUserDialog> dialog(new FirstTimeUserDialog(host->get()));
        ASSERT_TRUE(dialog->IsBuilt());
        EXPECT_EQ(dialog->GetName(), "FirstTimeUserDialog");
        // The dialog is registered under its own name, so a lookup by that name finds this
        // instance.
        EXPECT_EQ(FindLiveWindowByName("FirstTimeUserDialog"), dialog.get());
        ASSERT_TRUE(PressButton(dialog.get(), c.button));
        EXPECT_EQ(commands.port.commands, c.commands);
        if (!c.commands.empty()) {
            // Each command the dialog sends carries a length of 0.
            EXPECT_EQ(commands.port.lengths, std::vector<int>{0});
        }
        EXPECT_EQ(pages.opened, c.pages);
        // The close goes through the event loop, so events are pumped until the weak reference
        // clears.
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return !dialog; }), "the dialog to close"));
    }
}

TEST_F(NoticeCase, TheNoticeShowsItsMessageAndOpensOnlyAWebPage)
{
    // Only download with an https address opens a page. A javascript: address and an empty address
    // open nothing, and skip never opens one.
    struct Case {
        const char* address;
        const char* button;
        std::vector<std::string> opened;
    } cases[] = {
        {"https://example.invalid/get", "m_btn_download", {"https://example.invalid/get"}},
        {"https://example.invalid/get", "m_btn_skip", {}},
        {"javascript:x", "m_btn_download", {}},
        {"", "m_btn_download", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.button);
        pages.opened.clear();
        wxWeakRef<NewVersionUpdate> notice(
            new NewVersionUpdate(host->get(), "Version 99 is out: caf\xc3\xa9 & more", c.address));
        ASSERT_TRUE(notice->IsBuilt());
        EXPECT_EQ(FindLiveWindowByName("NewVersionUpdate"), notice.get());
        wxTextCtrl* message = notice->GetMessageBox();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetName(), "m_txt_message");
        // The box holds the text as IsolatedPeerText returns it, not the raw string.
        EXPECT_EQ(message->GetValue().utf8_string(), chat::IsolatedPeerText("Version 99 is out: caf\xc3\xa9 & more"));
        EXPECT_FALSE(message->IsEditable());
        EXPECT_TRUE(message->IsMultiLine());
        ASSERT_TRUE(PressButton(notice.get(), c.button));
        EXPECT_EQ(pages.opened, c.opened);
        // Every case, whichever button, ends with the notice closed.
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return !notice; }), "the notice to close"));
    }
}

TEST_F(NoticeCase, TheAcceptDialogFillsItsOwnMessageBesideAnOpenNotice)
{
    // The notice stays open while a second dialog with a control named "m_txt_message" is built.
    wxWeakRef<NewVersionUpdate> notice(new NewVersionUpdate(host->get(), "Version 99 is out", "https://x.invalid/"));
    ASSERT_TRUE(notice->IsBuilt());
    {
        AcceptFileDialog offer("back to you", "report.pdf", "bob@localhost");
        ASSERT_TRUE(offer.IsBuilt());
        // The lookup is limited to offer, so it finds the accept dialog's static text and not the
        // notice's text box.
        auto* text = dynamic_cast<wxStaticText*>(FindLiveWindowByName("m_txt_message", &offer));
        ASSERT_NE(text, nullptr);
        EXPECT_NE(text->GetLabelText().utf8_string().find("File: " + IsolatedFileName("report.pdf")),
                  std::string::npos);
    }
    // The offer was destroyed at the end of the block above, and the notice's message must be
    // untouched by it.
    EXPECT_EQ(notice->GetMessageBox()->GetValue().utf8_string(), chat::IsolatedPeerText("Version 99 is out"));
    DestroyAndWait(notice.get());
}

} // namespace korvanth::gui::test
