// The skinned tool window: its border geometry, its pictures and log lines,
// its saved position and its labels, on real toolkit windows.

#include "gui/SkinnedFrame.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/stattext.h>

#include "client/services/tests/support/ServicesTestSupport.h"
#include "gui/HeldWindow.h"
#include "gui/SkinnedImage.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/SkinFixtures.h"

namespace korvanth::gui::test {

namespace {

// Fills every border piece, so the pieces are opaque except where a case cuts a hole.
constexpr Rgba Red{200, 30, 30, 255};

// Where centring puts a top-level window of `size` without a parent.
wxPoint CentredOnScreen(const wxSize& size)
{
    // On a 1920x1040 client area at the origin, a 60x50 window centres at ((1920-60)/2,
    // (1040-50)/2) = (930, 495).
    const wxRect area = wxDisplay(0u).GetClientArea();
    return {area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2};
}

} // namespace

TEST(SkinnedFrameLayout, PiecesHangFromTheTopPiece)
{
    // The frame is as wide as the top piece and as high as top plus left plus bottom. In the first
    // case 30+300+25 = 355. The right piece sits at 400-20 = 380, and the bottom at 30+300 = 330.
    // The interior begins one pixel inside the left piece, at 20-1 = 19.
    struct Case {
        int leftWidth, leftHeight, topWidth, topHeight, rightWidth, bottomHeight;
        int frameWidth, frameHeight;
        ShapePoint left, top, right, bottom;
        ShapeRect interior;
    } cases[] = {
        {20, 300, 400, 30, 20, 25, 400, 355, {0, 30}, {0, 0}, {380, 30}, {0, 330}, {19, 30, 380, 330}},
        {6, 30, 60, 10, 6, 10, 60, 50, {0, 10}, {0, 0}, {54, 10}, {0, 40}, {5, 10, 54, 40}},
        {1, 1, 3, 1, 1, 1, 3, 3, {0, 1}, {0, 0}, {2, 1}, {0, 2}, {0, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        // The arguments are left width, left height, top width, top height, right width and bottom
        // height.
        const BorderLayout layout =
            BorderLayout::From(c.leftWidth, c.leftHeight, c.topWidth, c.topHeight, c.rightWidth, c.bottomHeight);
        SCOPED_TRACE(std::to_string(c.topWidth) + " wide");
        EXPECT_EQ(layout.frameWidth, c.frameWidth);
        EXPECT_EQ(layout.frameHeight, c.frameHeight);
        EXPECT_EQ(std::make_pair(layout.left.x, layout.left.y), std::make_pair(c.left.x, c.left.y));
        EXPECT_EQ(std::make_pair(layout.top.x, layout.top.y), std::make_pair(c.top.x, c.top.y));
        EXPECT_EQ(std::make_pair(layout.right.x, layout.right.y), std::make_pair(c.right.x, c.right.y));
        EXPECT_EQ(std::make_pair(layout.bottom.x, layout.bottom.y), std::make_pair(c.bottom.x, c.bottom.y));
        EXPECT_EQ(layout.interior, c.interior);
    }
}

TEST(SkinnedFrameLayout, SavedPositionsReadLikeTheSettingsAreWritten)
{
    // clang-format off
    struct Case {
        // "nothing" is what SavedFramePosition returns when the key is absent, so it must read as
        // no position.
        const char* value;
        std::optional<wxPoint> position;  // none: centred
    } cases[] = {
        {"nothing", std::nullopt},
        {"", std::nullopt},
        {"120,45", wxPoint(120, 45)},
        {"120", std::nullopt},
        {"120,", std::nullopt},
        {"abc,7", wxPoint(0, 7)},
        {" -5 , 8 ", wxPoint(-5, 8)},
        {"12,34,56", wxPoint(12, 34)},
        {"12px,3.9", wxPoint(12, 3)},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(ParseSavedPosition(c.value), c.position) << "\"" << c.value << "\"";
}

// LabelPositionFor takes the control's rect and the label's size. x is the control's left minus
// the label width, for example 88-64 = 24. y is control.y + (control height - label height)/2, for
// example 33+(20-17)/2 = 34.
TEST(SkinnedFrameLayout, LabelsSitBesideTheirControls)
{
    // The label's right edge meets the control's left edge; vertical centres
    // agree, the division truncating toward zero.
    EXPECT_EQ(LabelPositionFor(wxRect(88, 33, 247, 20), wxSize(64, 17)), wxPoint(24, 34));
    EXPECT_EQ(LabelPositionFor(wxRect(88, 112, 92, 18), wxSize(70, 17)), wxPoint(18, 112));
    EXPECT_EQ(LabelPositionFor(wxRect(104, 37, 180, 54), wxSize(80, 17)), wxPoint(24, 55));
    EXPECT_EQ(LabelPositionFor(wxRect(10, 10, 50, 10), wxSize(20, 17)), wxPoint(-10, 7))
        << "a label taller than its control: (10 - 17) / 2 truncates to -3";
}

TEST(SkinnedFrameBuild, LoadsUpperCasedPiecesLogsThemAndCutsItsShape)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    // On disk in lower-case folders with the names as the callers write them.
    BorderPictures pieces = PlainBorders(Red);
    // A 4x4 transparent hole in the top piece, so the window's shape is cut from the pieces'
    // masks.
    pieces.top.Fill(20, 0, 4, 4, Clear);
    WriteBorderSet("BDR_ABT_", pieces);

    client::test::CapturedLog log;
    // The caller's prefix is mixed-case; the error path logged in the next case shows it is
    // upper-cased before loading.
    auto* frame = new SkinnedFrame(nullptr, "m_about_window", wxPoint(50, 50), "textures/gui/BDR_ABT_");
    ASSERT_TRUE(frame->HasNativeWindow()) << log.Text();
    // One log line per piece, in the order left, top, right and bottom, the same order as
    // GetBorders.
    EXPECT_EQ(log.Text(), "Adding Left region !\nAdding Top region !\nAdding Right region !\nAdding Bottom region !\n");

    EXPECT_EQ(frame->GetName(), "m_about_window");
    EXPECT_EQ(frame->GetTitle(), "m_about_window");
    // 60x50 is the second layout case: a 6x30 left piece, a 60x10 top piece, a 6-wide right piece
    // and a 10-high bottom piece.
    EXPECT_EQ(frame->GetSize(), wxSize(60, 50));
    EXPECT_TRUE(frame->HasFlag(wxFRAME_SHAPED));
    EXPECT_FALSE(frame->HasFlag(wxCAPTION));
    ASSERT_EQ(frame->GetBorders().size(), 4u);
    // These are the piece positions from that same layout case, each with its own picture's size.
    const wxRect places[] = {{0, 10, 6, 30}, {0, 0, 60, 10}, {54, 10, 6, 30}, {0, 40, 60, 10}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frame->GetBorders()[i]->GetRect(), places[i]) << "piece " << i;
        EXPECT_EQ(frame->GetBorders()[i]->GetParent(), frame);
        EXPECT_EQ(frame->GetBorders()[i]->GetName(), "staticBitmap");
    }
    DestroyAndWait(frame);
}

TEST(SkinnedFrameBuild, AMissingPieceStopsTheBuildAndKeepsTheSavedPosition)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    BorderPictures pieces = PlainBorders(Red);
    WriteSkin("BDR_MIS_Left.tga", pieces.left);
    // With the right piece absent, the build stops after the left and top pieces.
    WriteSkin("BDR_MIS_Top.tga", pieces.top); // no right piece, no bottom piece

    struct Case {
        const char* name;
        const char* saved; // null: no key
    } cases[] = {{"m_missing_window", nullptr}, {"m_missing_saved", "7,8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved != nullptr)
            SaveFramePosition(c.name, c.saved);
        client::test::CapturedLog log;
        {
            // On the stack, because a frame whose build failed has no native window to destroy.
            SkinnedFrame frame(nullptr, c.name, wxPoint(50, 50), "textures/gui/BDR_MIS_");
            EXPECT_FALSE(frame.HasNativeWindow());
            EXPECT_TRUE(frame.GetBorders().empty());
            EXPECT_EQ(log.Text(), "Error! Cannot load TEXTURES/GUI/BDR_MIS_Right.tga!\n")
                << "one line, for the right piece; the bottom piece is never tried";
            // Neither call may touch the stored value: an absent key stays absent and "7,8" stays
            // as written.
            frame.RestorePosition();
            frame.SavePosition();
        }
        EXPECT_EQ(SavedFramePosition(c.name), c.saved != nullptr ? c.saved : "nothing");
    }
}

TEST(SkinnedFrameBuild, ReopensWhereItWasLeftOrCentred)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    WriteBorderSet("BDR_POS_", PlainBorders(Red));
    // Centring uses the built 60x50 size, not any size requested by the caller.
    const wxPoint centred = CentredOnScreen(wxSize(60, 50));
    // clang-format off
    struct Case {
        const char* name;
        const char* saved; // null: no key
        wxPoint position;
        bool toggledOff; // renamed on its way out, as a window toggle does
    } cases[] = {
        {"m_config_window", nullptr, centred, false},
        {"m_saved_window", "120,45", wxPoint(120, 45), false},
        {"m_one_part_window", "120", centred, false},
        {"m_text_window", "abc,7", wxPoint(0, 7), false},
        {"m_buddy_window", "120,45", wxPoint(120, 45), true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved != nullptr)
            SaveFramePosition(c.name, c.saved);
        // The requested (50,50) never wins: each case opens at its saved place or centred.
        auto* frame = new SkinnedFrame(nullptr, c.name, wxPoint(50, 50), "textures/gui/BDR_POS_");
        ASSERT_TRUE(frame->HasNativeWindow());
        EXPECT_EQ(frame->GetPosition(), c.position);
        // The stored value is written only when the frame is destroyed.
        EXPECT_EQ(SavedFramePosition(c.name), c.saved != nullptr ? c.saved : "nothing") << "nothing written while open";

        frame->Move(33, 44);
        // The log is captured only from here, so the check below covers destruction alone.
        client::test::CapturedLog log;
        if (c.toggledOff)
            MarkDestroyed(frame);
        DestroyAndWait(frame);
        // The position is saved as "x,y" with no spaces, even when the window was marked destroyed
        // first.
        EXPECT_EQ(SavedFramePosition(c.name), "33,44");
        EXPECT_EQ(log.Text(), "");
    }
}

TEST(SkinnedFrameBuild, BoldLabelsBesideControls)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    WriteBorderSet("BDR_LBL_", PlainBorders(Red));
    auto* frame = new SkinnedFrame(nullptr, "m_label_window", wxPoint(50, 50), "textures/gui/BDR_LBL_");
    ASSERT_TRUE(frame->HasNativeWindow());
    // The build left the frame 60x50; it is enlarged to hold the controls placed below, which
    // reach out to x 335.
    frame->SetSize(400, 300);

    // The label is put exactly at the given point, in bold Arial at the given point size.
    wxStaticText* made = frame->MakeLabel("Mute  :", 9, wxPoint(35, 60), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPosition(), wxPoint(35, 60));
    EXPECT_EQ(made->GetLabel(), "Mute  :");
    EXPECT_EQ(made->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(made->GetFont().GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_FALSE(made->GetFont().GetUnderlined());
    EXPECT_EQ(made->GetFont().GetPointSize(), 9);
    EXPECT_EQ(made->GetFont().GetFaceName(), "Arial");
    EXPECT_GE(made->GetSize().x, made->GetTextExtent("Mute  :").x) << "sized for its bold font, not the default one";

    // Controls where the configuration and file-transfer windows put them.
    struct Case {
        const char* text;
        wxRect control;
    } cases[] = {
        {"Scene  : ", {88, 33, 247, 20}},    {"Volume  : ", {88, 112, 92, 18}}, {"Cuts  : ", {241, 112, 92, 18}},
        {"Message  : ", {104, 37, 180, 54}}, {"File  : ", {104, 99, 182, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* control = new wxWindow(frame, wxID_ANY, c.control.GetPosition(), c.control.GetSize());
        // AddLabelFor uses 11-point bold, right-aligned text. It puts the label's right edge on
        // the control's left edge and centres it vertically with the same truncating division as
        // LabelPositionFor.
        wxStaticText* label = frame->AddLabelFor(c.text, control);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->HasFlag(wxALIGN_RIGHT));
        EXPECT_EQ(label->GetFont().GetPointSize(), 11);
        EXPECT_EQ(label->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        const wxRect rect = label->GetRect();
        EXPECT_GE(rect.width, label->GetTextExtent(c.text).x) << "the whole bold text fits";
        EXPECT_GT(rect.width, 0);
        EXPECT_EQ(rect.x + rect.width, c.control.x) << "the right edge meets the control";
        // Every control leaves room for its text on its left, so no label is pushed off the
        // frame's left edge.
        EXPECT_GE(rect.x, 0);
        EXPECT_EQ(rect.y, c.control.y + (c.control.height - rect.height) / 2);
    }

    // A control that could not be built gets no label.
    HeldWindow<SkinnedImage> missing(new SkinnedImage(frame, "m_missing", wxPoint(88, 150), "NO_SUCH.tga"));
    ASSERT_FALSE(missing->HasNativeWindow());
    // Counting children shows that no orphan label was created before the null return.
    const std::size_t children = frame->GetChildren().GetCount();
    EXPECT_EQ(frame->AddLabelFor("Lost  : ", missing.Get()), nullptr);
    EXPECT_EQ(frame->GetChildren().GetCount(), children);
    DestroyAndWait(frame);
}

} // namespace korvanth::gui::test
