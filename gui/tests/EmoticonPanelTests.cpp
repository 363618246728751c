// The emoticon window: where its pictures go, and what a press sends. The
// press with the real pointer is in screen/ToolWindowScreenTests.cpp.

#include "gui/EmoticonPanel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <wx/tooltip.h>
#include <wx/weakref.h>

#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ToolWindowFixtures.h"

namespace korvanth::gui::test {

namespace {

// Keeps each command's payload as the length given says: all its bytes.
struct PayloadBytes : chat::GuiCommandPort {
    // Holds each command's code and payload, in the order they arrived.
    std::vector<std::pair<short, std::string>> commands;
    void OnCommand(short code, const char* payload, int length) override
    {
        // Building the string with its length keeps embedded NUL bytes, where a plain C-string
        // copy would stop at the first one; a null payload is recorded as "".
        commands.emplace_back(code, payload != nullptr ? std::string(payload, static_cast<std::size_t>(length)) : "");
    }
};

} // namespace

// Place k sits at column k%5 and row k/5, 33 pixels apart from (18,29); for example k=7 gives
// (18+2*33, 29+33) = (84,62), and texture numbers are k+1 in two digits.
TEST(EmoticonPlaces, FiveColumnsOfThreeRows)
{
    struct Case {
        int k;
        wxPoint position;
        const char* name;
        const char* toolTip;
        const char* texture;
        const char* highlight;
    } cases[] = {
        {0, {18, 29}, "smile", "Smile", "emoticon_01.tga", "emoticon_01_hl.tga"},
        {4, {150, 29}, "wink", "Wink", "emoticon_05.tga", "emoticon_05_hl.tga"},
        {5, {18, 62}, "embarrassed", "Embarrassed", "emoticon_06.tga", "emoticon_06_hl.tga"},
        {7, {84, 62}, "puppy", "Puppy", "emoticon_08.tga", "emoticon_08_hl.tga"},
        {14, {150, 95}, "disappointed", "Disappointed", "emoticon_15.tga", "emoticon_15_hl.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const EmoticonPlace place = EmoticonPlace::Of(c.k);
        EXPECT_EQ(place.position, c.position);
        EXPECT_EQ(place.name, c.name);
        EXPECT_EQ(place.toolTip, c.toolTip);
        EXPECT_EQ(place.texture, c.texture);
        EXPECT_EQ(place.highlightTexture, c.highlight);
    }
}

TEST(EmoticonPanel, APressSendsTheWholeNameBufferAndClosesThePanel)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    WriteToolWindowSkins();
    TestFrame host;
    // The weak reference becomes null once the panel is destroyed, which is how the close is seen
    // below.
    wxWeakRef<EmoticonPanel> panel(new EmoticonPanel(host.get(), "m_emoticon_window", wxPoint(50, 50)));
    ASSERT_TRUE(panel->HasNativeWindow());
    EXPECT_EQ(panel->GetBackgroundColour(), *wxWHITE);
    const std::vector<EmoticonButton*> buttons = panel->GetButtons();
    // The buttons come in place order, so index k matches EmoticonPlace::Of(k).
    ASSERT_EQ(buttons.size(), 15u);
    for (int k = 0; k < 15; ++k) {
        const EmoticonPlace place = EmoticonPlace::Of(k);
        EXPECT_EQ(buttons[k]->GetName(), place.name);
        EXPECT_EQ(buttons[k]->GetPosition(), place.position);
        ASSERT_NE(buttons[k]->GetToolTip(), nullptr);
        EXPECT_EQ(buttons[k]->GetToolTip()->GetTip(), place.toolTip);
    }
    wxWindow* close = FindLiveWindowByName("BTN_EMO_Close", panel.get());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetPosition(), wxPoint(156, 5));

    PayloadBytes port;
    // The recording port is removed right after the press, so no later code reaches this local
    // object once it is gone.
    chat::ChatPorts::Install(&port);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    // The press goes straight to the button's own handler, with no real pointer involved.
    press.SetEventObject(buttons[7]);
    buttons[7]->GetEventHandler()->ProcessEvent(press);
    chat::ChatPorts::Install(static_cast<chat::GuiCommandPort*>(nullptr));

    ASSERT_EQ(port.commands.size(), 1u);
    EXPECT_EQ(port.commands[0].first, 508);
    // The payload is 50 bytes: the 5 of "puppy", then 45 NUL bytes.
    EXPECT_EQ(port.commands[0].second, std::string("puppy") + std::string(45, '\0'));
    // Destruction is deferred, so the panel still exists when the handler returns.
    ASSERT_TRUE(panel) << "the panel goes after the press's handler";
    // Events are pumped until the deferred destruction clears the weak reference.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !panel; }), "the panel to close"));
}

} // namespace korvanth::gui::test
