// Picture buttons, their flashing and their commands, on real toolkit
// windows; the flash timer's own timer is replaced by recording hooks except
// in the case that runs it.

#include "gui/SkinnedButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "gui/ButtonFlashTimer.h"
#include "gui/CommandButton.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/SkinFixtures.h"

namespace korvanth::gui::test {

namespace {

// Green fills the normal picture and Red the highlight, so a painted pixel reading "30,200,30"
// means the normal picture shows and "200,30,30" means the highlight shows.
constexpr Rgba Green{30, 200, 30, 255}, Red{200, 30, 30, 255};

// Records the flash timer's starts and stops instead of running its timer.
struct HookedFlashTimer {
    // Kept in call order, because the cases compare the whole vector and so check both how many
    // starts and stops happened and their sequence.
    std::vector<std::string> calls;
    HookedFlashTimer()
    {
        // Both lambdas capture this, so the object must not move while hooked; the fixture builds
        // it in place with emplace inside a std::optional, which keeps its address fixed.
        ButtonFlashTimer::Instance().SetTimerHooks(
            {[this](int interval) { calls.push_back("start " + std::to_string(interval)); },
             [this] { calls.push_back("stop"); }});
    }
    // Clearing the hooks stops the singleton from calling into a destroyed object in later cases.
    ~HookedFlashTimer() { ButtonFlashTimer::Instance().SetTimerHooks({}); }
};

class ButtonCase : public ::testing::Test {
protected:
    // The display check comes first so a skipped run builds nothing. The hooks go in before any
    // button exists so every timer start is recorded. The pictures are written before any button
    // loads them.
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        hooks.emplace();
        // 20 x 16 green; the highlight red with its top-left pixel transparent.
        WriteSkin("BTN_Test.tga", TestPicture(20, 16, Green));
        // The transparent top-left pixel is what the masked-highlight check in the mouse case
        // probes at (0, 0).
        WriteSkin("BTN_Test_HL.tga", TestPicture(20, 16, Red).Set(0, 0, Clear));
        host.emplace(wxPoint(0, 0), wxSize(300, 100));
        frame = host->get();
    }

    // With the default red highlight the button can light. Passing "" or a file that does not
    // exist gives a button without a highlight, which the end of the highlight case relies on.
    SkinnedButton* Button(const char* highlight = "BTN_Test_HL.tga")
    {
        auto* button = new SkinnedButton(frame, "m_button", wxPoint(4, 4), "BTN_Test.tga", highlight);
        // EXPECT rather than ASSERT, because googletest allows ASSERT only in functions returning
        // void.
        EXPECT_TRUE(button->HasNativeWindow());
        return button;
    }

    // The event is dispatched synchronously through the window's handler, so the button has
    // finished reacting by the time Send returns; the real pointer never moves.
    static void Send(wxWindow* window, wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Paints the button into an off-screen bitmap of its size. The bitmap is cleared to blue
    // first, so a pixel the button leaves unpainted reads "0,0,255" and cannot be mistaken for
    // either picture.
    static std::string Painted(SkinnedButton* button, int x, int y)
    {
        wxBitmap target(button->GetSize().x, button->GetSize().y);
        {
            // The inner scope ends the memory DC before the bitmap is converted, so the drawing is
            // finished and the bitmap released before it is read.
            wxMemoryDC dc(target);
            dc.SetBackground(*wxBLUE_BRUSH);
            dc.Clear();
            button->PaintPicture(dc);
        }
        return PixelText(target.ConvertToImage(), x, y);
    }

    // Members are destroyed in reverse order: host, and the buttons on it, go before hooks. A
    // button that unsubscribes while being torn down therefore still records into live hooks.
    std::optional<HookedFlashTimer> hooks;
    // Optional, so the frame is built only after the display check has passed.
    std::optional<TestFrame> host;
    wxFrame* frame = nullptr;
};

} // namespace

TEST(ButtonLabels, TheButtonGrowsAroundItsTextUpToItsMaximumWidth)
{
    // The layout keeps a 10-pixel margin and caps it at the maximum. Text 60 wide with a maximum
    // of 100 gives width 70, x 5, y (20-13)/2 = 3. Text 91 wide needs 101, so the width is cut to
    // 100 and x is 0. With a maximum of 0 nothing is capped: 50 gives 60 with x 30. Text 21 high
    // in 14 gives y (14-21)/2, which truncates to -3.
    struct Case {
        int textWidth, textHeight, maxWidth, height;
        int width, x, y;
    } cases[] = {
        {60, 13, 100, 20, 70, 5, 3},  {120, 13, 100, 20, 100, 0, 3},   {100, 13, 100, 20, 100, 0, 3},
        {91, 14, 100, 14, 100, 0, 0}, {90, 14, 100, 14, 100, 5, 0},    {50, 13, 0, 20, 60, 30, 3},
        {10, 21, 100, 14, 20, 5, -3}, {40000, 13, 378, 14, 378, 0, 0}, {1000000, 13, 100, 20, 100, 0, 3},
        {40000, 13, 5, 14, 5, 0, 0},
    };
    for (const Case& c : cases) {
        // The arguments are text width, text height, maximum width and button height, in that
        // order.
        const ButtonLabelLayout layout = ButtonLabelLayout::From(c.textWidth, c.textHeight, c.maxWidth, c.height);
        EXPECT_EQ(layout.width, c.width) << c.textWidth << " wide, at most " << c.maxWidth;
        EXPECT_EQ(layout.x, c.x) << c.textWidth << " wide, at most " << c.maxWidth;
        EXPECT_EQ(layout.y, c.y) << c.textHeight << " high in " << c.height;
    }
}

// Flashing is driven by calling FlashStep by hand, one call per tick, because the hooks replace
// the real timer.
TEST_F(ButtonCase, AFlashIsTenLitPhasesOverFortyTicks)
{
    SkinnedButton* button = Button();
    ButtonFlashTimer& timer = ButtonFlashTimer::Instance();
    button->StartFlash();
    // A second start while subscribed must not add the button again; GetCount counts subscribers.
    button->StartFlash();
    EXPECT_EQ(timer.GetCount(), 1u) << "subscribed once";

    // A phase lights on tick 4k+1 and goes dark on tick 4k+3. Ticks between keep the previous
    // state, so each lit phase spans two ticks.
    const std::set<int> on = {1, 5, 9, 13, 17, 21, 25, 29, 33, 37};
    const std::set<int> off = {3, 7, 11, 15, 19, 23, 27, 31, 35, 39};
    bool lit = false;
    for (int tick = 1; tick <= 40; ++tick) {
        button->FlashStep();
        if (on.count(tick) != 0)
            lit = true;
        // Tick 40 ends the flash, so the button goes dark even though 40 is not in the off set.
        if (off.count(tick) != 0 || tick == 40)
            lit = false;
        EXPECT_EQ(button->IsFlashLit(), lit) << "tick " << tick;
        // The mouse never enters in this case, so the highlight follows the flash phase exactly.
        EXPECT_EQ(button->IsHighlightShown(), lit) << "tick " << tick;
        EXPECT_EQ(timer.Contains(button), tick < 40) << "tick " << tick;
        // The count follows the tick and falls back to 0 on tick 40, when the button also leaves
        // the timer.
        EXPECT_EQ(button->GetFlashCount(), tick % 40) << "tick " << tick;
    }
    // The timer is started once at its 250 ms default and stopped once, when its only subscriber
    // leaves.
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"start 250", "stop"}));
}

TEST_F(ButtonCase, StartingAgainKeepsThePlaceAndTheTimerRunsWhileAnyButtonFlashes)
{
    SkinnedButton* first = Button();
    SkinnedButton* second = Button();
    ButtonFlashTimer& timer = ButtonFlashTimer::Instance();

    first->StartFlash();
    for (int tick = 1; tick <= 20; ++tick)
        first->FlashStep();
    // Starting a button that is already flashing keeps its tick count at 20 rather than going back
    // to 0.
    first->StartFlash();
    EXPECT_EQ(first->GetFlashCount(), 20) << "not restarted";
    first->FlashStep();
    EXPECT_EQ(first->GetFlashCount(), 21);
    // Tick 21 is 4*5+1, the start of a lit phase.
    EXPECT_TRUE(first->IsFlashLit()) << "tick 21 lights";

    // The shared timer is already running for the first button, so this start records no second
    // "start 250".
    second->StartFlash();
    for (int tick = 22; tick <= 40; ++tick) {
        // After this loop the first button has reached tick 40 and left, while the second has
        // taken only 19 steps.
        first->FlashStep();
        second->FlashStep();
    }
    EXPECT_FALSE(timer.Contains(first));
    EXPECT_TRUE(timer.Contains(second));
    EXPECT_TRUE(timer.IsRunning()) << "the second button still flashes";
    EXPECT_EQ(hooks->calls, std::vector<std::string>{"start 250"});
    // The second button needs 21 more steps to reach its own tick 40.
    while (timer.Contains(second))
        second->FlashStep();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"start 250", "stop"}));

    // A flashing button that goes unsubscribes first.
    second->StartFlash();
    EXPECT_TRUE(timer.IsRunning());
    // Deleting the flashing button takes it off the timer, which is left with no subscribers and
    // records its stop.
    delete second;
    EXPECT_EQ(timer.GetCount(), 0u);
    EXPECT_EQ(hooks->calls, (std::vector<std::string>{"start 250", "stop", "start 250", "stop"}));
}

TEST_F(ButtonCase, TheHighlightShowsUnderTheMouseAndStaysWhileAFlashPhaseIsLit)
{
    SkinnedButton* button = Button();
    // Before the mouse enters, both the masked corner and an inner pixel show the normal picture.
    EXPECT_EQ(Painted(button, 0, 0), "30,200,30");
    EXPECT_EQ(Painted(button, 5, 5), "30,200,30");

    Send(button, wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(button->IsHighlightShown());
    EXPECT_EQ(Painted(button, 0, 0), "30,200,30") << "a masked-out highlight pixel shows the normal picture";
    EXPECT_EQ(Painted(button, 5, 5), "200,30,30");
    Send(button, wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(button->IsHighlightShown());
    EXPECT_EQ(Painted(button, 5, 5), "30,200,30");

    // One step is tick 1, which lights the first phase.
    button->StartFlash();
    button->FlashStep();
    ASSERT_TRUE(button->IsFlashLit());
    Send(button, wxEVT_ENTER_WINDOW);
    Send(button, wxEVT_LEAVE_WINDOW);
    EXPECT_TRUE(button->IsHighlightShown()) << "leaving during a lit phase keeps the highlight";
    // Stopping resets the count to 0 and drops the flash highlight.
    button->StopFlash();
    EXPECT_FALSE(button->IsHighlightShown());
    EXPECT_EQ(button->GetFlashCount(), 0);

    SkinnedButton* plain = Button("");
    SkinnedButton* missing = Button("BTN_Nowhere_HL.tga");
    // A button without a highlight and one whose highlight file is missing are held to the same
    // rules.
    for (SkinnedButton* dark : {plain, missing}) {
        EXPECT_FALSE(dark->HasHighlight());
        Send(dark, wxEVT_ENTER_WINDOW);
        EXPECT_FALSE(dark->IsHighlightShown());
        dark->StartFlash();
        dark->FlashStep();
        // Ticks and phases still count, but with no highlight loaded the painting stays on the
        // normal picture.
        EXPECT_TRUE(dark->IsFlashLit()) << "the ticks still count";
        EXPECT_EQ(Painted(dark, 5, 5), "30,200,30");
        dark->StopFlash();
    }
}

TEST_F(ButtonCase, TheRealTimerFlashesAButtonToTheEnd)
{
    ButtonFlashTimer& timer = ButtonFlashTimer::Instance();
    // Dropping the hooks makes the singleton run its own toolkit timer; the fixture clears them
    // again on teardown, which changes nothing.
    timer.SetTimerHooks({});
    EXPECT_EQ(ButtonFlashTimer::TimerId, 880);
    EXPECT_EQ(timer.GetInterval(), 250);
    // At a 5 ms interval the 40 ticks take about 200 ms. The checks before the restore at the end
    // are all EXPECTs, which do not return early, so the interval is always put back.
    timer.SetInterval(5);

    SkinnedButton* button = Button();
    int ticks = 0;
    // Counts the timer events that reach the button under TimerId; Skip lets the button's own
    // handler still take each one.
    button->Bind(
        wxEVT_TIMER,
        [&](wxTimerEvent& event) {
            ++ticks;
            event.Skip();
        },
        ButtonFlashTimer::TimerId);
    button->StartFlash();
    EXPECT_TRUE(timer.IsRunning());
    // WithEvents pumps the event loop while polling, so timer events are delivered during the
    // wait.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !timer.Contains(button); }), "the flash to end"));
    EXPECT_GE(ticks, 40);
    EXPECT_FALSE(timer.IsRunning());
    // Extra pumping lets any timer events already queued arrive after the flash has ended.
    for (int round = 0; round < 10; ++round)
        Pump();
    EXPECT_FALSE(button->IsHighlightShown()) << "late ticks do not light it again";
    EXPECT_FALSE(button->IsFlashLit());
    EXPECT_EQ(button->GetFlashCount(), 0);
    // The singleton outlives the case, so later cases would otherwise run at 5 ms.
    timer.SetInterval(ButtonFlashTimer::DefaultInterval);
}

TEST_F(ButtonCase, APressPostsTheCommandOnceAndStopsTheFlash)
{
    InstalledCommands commands;
    // The arguments are parent, name, picture, highlight, x, y, command code 500, then no payload
    // with length 0.
    auto* send = new CommandButton(frame, "ADD_BTN_Send", "BTN_Test.tga", "BTN_Test_HL.tga", 7, 8, 500, nullptr, 0);
    ASSERT_TRUE(send->HasNativeWindow());
    EXPECT_EQ(send->GetPosition(), wxPoint(7, 8));
    EXPECT_TRUE(send->IsShown());
    send->StartFlash();
    send->FlashStep();
    ASSERT_TRUE(send->IsFlashLit());

    // The press alone posts the bare code "500" and stops the flash along with its lit highlight.
    Send(send, wxEVT_LEFT_DOWN);
    EXPECT_EQ(commands.port.commands, std::vector<std::string>{"500"});
    EXPECT_EQ(commands.port.lengths, std::vector<int>{0});
    EXPECT_FALSE(ButtonFlashTimer::Instance().Contains(send));
    EXPECT_FALSE(send->IsFlashLit());
    EXPECT_FALSE(send->IsHighlightShown());
    Send(send, wxEVT_LEFT_UP);
    EXPECT_EQ(commands.port.commands.size(), 1u) << "the release posts nothing";

    // The payload is the button's own copy.
    std::string jid = "ann@example.org";
    // The length includes the terminator: 15 characters plus 1 gives the 16 checked below.
    auto* tab = new CommandButton(frame, "BTN_Convo_Btn_ann", "BTN_Test.tga", "BTN_Test_HL.tga", 0, 0, 504, jid.c_str(),
                                  static_cast<int>(jid.size()) + 1);
    // Overwriting the caller's string after construction shows that the button posts the bytes it
    // took at construction.
    jid = "somebody else entirely";
    Send(tab, wxEVT_LEFT_DOWN);
    EXPECT_EQ(commands.port.commands.back(), "504:ann@example.org");
    EXPECT_EQ(commands.port.lengths.back(), 16);

    // A command that deletes the pressed button.
    auto* closing = new CommandButton(frame, "BTN_Close", "BTN_Test.tga", "", 0, 0, 503, "x", 2);
    closing->StartFlash();
    // The command handler deletes the very button that was pressed, inside its own press. The
    // command is still recorded, and the flash subscription is gone afterwards.
    commands.port.onCommand = [&](short code) {
        if (code == 503)
            delete closing;
    };
    Send(closing, wxEVT_LEFT_DOWN);
    EXPECT_EQ(commands.port.commands.back(), "503:x");
    EXPECT_EQ(ButtonFlashTimer::Instance().GetCount(), 0u);
}

TEST_F(ButtonCase, ALabelIsWrittenOntoBothPicturesOfAButtonMadeToFit)
{
    // The exact-width check below holds only if the button measures its label with this same
    // 8-point Arial face.
    const wxFont font(wxFontInfo(8).FaceName("Arial"));
    struct Case {
        std::string text;
        int maxWidth;
    } cases[] = {{"Ann", 100}, {"A conversation with a long name", 40}, {std::string(5000, 'M'), 378}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        wxCoord textWidth = 0, textHeight = 0;
        {
            wxBitmap scratch(1, 1);
            wxMemoryDC dc(scratch);
            dc.SetFont(font);
            dc.GetTextExtent(c.text, &textWidth, &textHeight);
        }
        auto* tab = new CommandButton(frame, "BTN_Tab", "BTN_Test.tga", "BTN_Test_HL.tga", 0, 0, 504, nullptr, 0,
                                      c.text.c_str(), c.maxWidth);
        // As wide as the text and its margin, or cut to the maximum width.
        const int width = tab->GetSize().x;
        // A 10-pixel margin, 5 on each side, matching the text box checked below.
        if (textWidth + 10 <= c.maxWidth) {
            EXPECT_EQ(width, textWidth + 10);
        } else {
            EXPECT_LE(width, c.maxWidth);
            EXPECT_GT(width, c.maxWidth / 2) << "the cut text fills the room it has";
        }
        // The height stays that of the 16-pixel-high skin picture; only the width follows the
        // label.
        EXPECT_EQ(tab->GetSize().y, 16);
        EXPECT_EQ(tab->GetPicture().GetSize(), tab->GetSize());
        ASSERT_NE(tab->GetHighlight(), nullptr);
        EXPECT_EQ(tab->GetHighlight()->GetSize(), tab->GetSize());
        const wxImage highlight = tab->GetHighlight()->ConvertToImage();
        // The highlight skin's top-left pixel was transparent, so it must stay masked after the
        // picture is resized to the label.
        ASSERT_TRUE(highlight.HasMask()) << "scaling kept the mask";
        EXPECT_TRUE(highlight.IsTransparent(0, 0));
        EXPECT_FALSE(highlight.IsTransparent(width - 1, 15));

        // Text pixels (lighter than the picture) lie in the text's box only,
        // 5 pixels in from each side.
        const wxRect box(5, (16 - textHeight) / 2, width - 10, textHeight);
        for (const wxImage& picture : {tab->GetPicture().ConvertToImage(), highlight}) {
            // The top-right pixel lies inside the 5-pixel right margin, outside the text box, so
            // it gives the bare picture colour.
            const wxColour background(picture.GetRed(width - 1, 0), picture.GetGreen(width - 1, 0),
                                      picture.GetBlue(width - 1, 0));
            int inside = 0, outside = 0;
            for (int y = 0; y < picture.GetHeight(); ++y)
                for (int x = 0; x < picture.GetWidth(); ++x) {
                    if (highlight.IsTransparent(x, y) && &picture != &highlight)
                        continue;
                    // A pixel counts as text when its channel sum beats the background's by more
                    // than 60. On the green picture, 30+200+30 = 260, so text needs more than 320.
                    const bool text = picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y) >
                                      background.Red() + background.Green() + background.Blue() + 60;
                    if (text)
                        ++(box.Contains(x, y) ? inside : outside);
                }
            EXPECT_GT(inside, 0);
            EXPECT_EQ(outside, 0);
        }
        // Deleted before the next case, so each case inspects only its own tab.
        delete tab;
    }
}

} // namespace korvanth::gui::test
