// The accept dialog of a file offer as the X server shows it, for names
// whose lines the toolkit draws otherwise than a measure of their pieces
// says (joined runs, piled marks): each grab of the whole screen is kept in
// the build folder's screenshots/gui for a look by eye.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

#include <wx/stattext.h>

#include "gui/AcceptFileDialog.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"

namespace korvanth::gui::test {

namespace {

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Whether the pixel differs from `background` by more than the faintest
// edge of a glyph.
bool Drawn(const wxImage& image, int x, int y, const wxColour& background)
{
    return std::abs(image.GetRed(x, y) - background.Red()) + std::abs(image.GetGreen(x, y) - background.Green()) +
               std::abs(image.GetBlue(x, y) - background.Blue()) >
           24;
}

} // namespace

// Every line of the name ends on the screen where the label lays it out
// (nothing cut at an edge), and nothing is drawn in the dialog's margin
// right of the lines' room.
TEST(OfferDialogScreen, EveryLineOfTheNameIsDrawnToItsEnd)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    EnsureDialogResources();
    const struct {
        const char* what;
        std::string name;
    } names[] = {
        {"devanagari-chain", Repeat("\u0915\u094D\u200D", 27) + "\u0937.exe"},
        {"nine-families", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466" +
                              Repeat("\u200D\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 8) + ".png"},
        {"joined-spaces", "holiday.jpg" + Repeat("\u200D\u3000", 38) + "\u200D.exe"},
        {"piled-accents", "a" + Repeat("\u0301", 125) + ".exe"},
    };
    const wxColour background(212, 208, 200);
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        AcceptFileDialog dialog("for you", n.name, "bob@localhost");
        ASSERT_TRUE(dialog.IsBuilt());
        auto* text = dynamic_cast<wxStaticText*>(FindLiveWindowByName("m_txt_message", &dialog));
        ASSERT_NE(text, nullptr);
        dialog.Move(100, 100);
        dialog.Show();
        ASSERT_TRUE(WaitUntilMapped("Download File"));
        std::optional<wxPoint> at;
        ASSERT_TRUE(WaitUntil(WithEvents([&] {
                                  at = ServerWindowPosition("Download File");
                                  return at && ScreenPixel(*at + wxPoint(3, 3)) == "212,208,200";
                              }),
                              "the dialog's background on the screen"));
        for (int round = 0; round < 10; ++round)
            Pump();
        const wxImage screen = GrabScreenWithTool(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
        ASSERT_TRUE(screen.IsOk()) << "xwd -root gave no picture";
        const wxRect area(*at, dialog.GetClientSize());
        EXPECT_NE(SavePng(screen.GetSubImage(area), "file-offer-drawn-" + std::string(n.what)), "");

        const wxPoint origin = *at + text->GetPosition();
        PangoLayoutIter* line = pango_layout_get_iter(gtk_label_get_layout(GTK_LABEL(text->GetHandle())));
        int k = 0;
        do {
            PangoRectangle ink;
            pango_layout_iter_get_line_extents(line, &ink, nullptr);
            pango_extents_to_pixels(&ink, nullptr);
            if (ink.width <= 0 || ink.height <= 0)
                continue;
            // The last two columns of what the line draws.
            bool end = false;
            for (int x = ink.x + ink.width - 2; x < ink.x + ink.width; ++x)
                for (int y = ink.y; y < ink.y + ink.height; ++y)
                    end = end || Drawn(screen, origin.x + x, origin.y + y, background);
            EXPECT_TRUE(end) << "line " << k << " is cut before its end at " << ink.x + ink.width;
        } while (++k, pango_layout_iter_next_line(line));
        pango_layout_iter_free(line);

        // The margin right of the room, beside the label.
        const int left = text->GetPosition().x;
        for (int x = area.GetRight() - left + 1; x <= area.GetRight(); ++x)
            for (int y = origin.y; y < origin.y + text->GetSize().y; ++y)
                ASSERT_FALSE(Drawn(screen, x, y, background))
                    << "drawn in the margin at " << x - area.x << ", " << y - area.y;
        dialog.Hide();
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return !FindServerWindow("Download File"); }), "the dialog to go"));
    }
}

} // namespace korvanth::gui::test
