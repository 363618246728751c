#include "gui/tests/support/MainWindowSupport.h"

#include <filesystem>

#include "chat/BuddyList.h"
#include "chat/JabberConnection.h"
#include "gui/ButtonFlashTimer.h"
#include "gui/GuiCommandDispatcher.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/SkinFixtures.h"

namespace korvanth::gui::test {

namespace {

using Sizes = MainWindowPictureSizes;

Rgba Lighter(Rgba colour)
{
    // Moves each colour channel halfway to 255, rounding down, and keeps alpha; for example, 40
    // becomes 40 + 215 / 2 = 147, and 255 stays 255.
    auto up = [](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) / 2); };
    return {up(colour.r), up(colour.g), up(colour.b), colour.a};
}

// A face with a one-pixel frame of a lighter shade.
TestPicture Face(int width, int height, Rgba fill)
{
    // The four fills paint the top row, bottom row, left column and right column in the lighter
    // shade, over the plain fill.
    const Rgba edge = Lighter(fill);
    return TestPicture(width, height, fill)
        .Fill(0, 0, width, 1, edge)
        .Fill(0, height - 1, width, 1, edge)
        .Fill(0, 0, 1, height, edge)
        .Fill(width - 1, 0, 1, height, edge);
}

// A scroll button: a face with a small arrow pointing left or right.
TestPicture Arrow(Rgba fill, bool left)
{
    // The arrow is four columns, each two pixels taller than the one before, centred on rows 7 and
    // 8 of the 14-pixel face.
    TestPicture picture = Face(Sizes::ScrollButtonWidth, 14, fill);
    for (int step = 0; step < 4; ++step) {
        // For a left arrow, step 0 is a single pixel at x 3, y 7, and step 3 is a column of 7 at x
        // 6 from y 4 to y 10, so the tip points left. The right arrow mirrors this from x 6 down
        // to x 3.
        const int x = left ? 3 + step : 6 - step;
        picture.Fill(x, 7 - step, 1, 2 * step + 1, Rgba{250, 250, 250, 255});
    }
    return picture;
}

struct Named {
    std::string name;
    TestPicture picture;
};

// The order and names here decide what is written and what is reported. Sizes the layout depends
// on come from MainWindowPictureSizes; the rest are fixed here.
std::vector<Named> Pictures()
{
    const Rgba frame{40, 50, 90, 255}, titleButton{70, 110, 190, 255}, close{190, 60, 60, 255},
        toolButton{60, 90, 150, 255}, send{40, 140, 70, 255}, separator{90, 90, 120, 255}, tab{60, 60, 110, 255},
        scroll{120, 120, 160, 255};
    std::vector<Named> pictures;
    auto add = [&](const std::string& name, TestPicture picture) { pictures.push_back({name, std::move(picture)}); };
    // Each button stem gives two files of the same size: the plain face and a "_HL" face in the
    // lighter shade.
    auto button = [&](const std::string& stem, int width, int height, Rgba fill) {
        add(stem + ".tga", Face(width, height, fill));
        add(stem + "_HL.tga", Face(width, height, Lighter(fill)));
    };
    // The borders show one picture for both looks; their "_HL" twins exist
    // all the same, as the content folder carries them.
    button("BDR_Top", 437, Sizes::TopBorderHeight, frame);
    button("BDR_Left", Sizes::LeftBorderWidth, 464, frame);
    button("BDR_Right", Sizes::RightBorderWidth, 464, frame);
    button("BDR_BTN_Help", 25, 20, titleButton);
    button("BDR_BTN_Minimize", 25, 20, titleButton);
    button("BDR_BTN_Close", 25, 20, close);
    for (const char* stem :
         {"BTN_Emoticon", "BTN_BuddyList", "BTN_Status", "BTN_Config", "BTN_File", "BTN_About", "BTN_ChatClose"})
        button(stem, 35, 40, toolButton);
    button("BTN_Send", 39, 14, send);
    // Separators, spacers and presence pictures get no "_HL" twin.
    add("IMG_Sep_Render.tga", TestPicture(396, 10, separator).Fill(0, 4, 396, 2, Lighter(separator)));
    add("IMG_Sep_Entry.tga", TestPicture(396, 14, frame).Fill(0, 6, 396, 2, separator));
    add("IMG_Sep_Convo.tga", TestPicture(396, 9, frame).Fill(0, 4, 396, 1, separator));
    add("IMG_Spacer_01.tga", TestPicture(13, 40, frame));
    add("IMG_Spacer_02.tga", TestPicture(13, 40, frame));
    add("IMG_Status_Online.tga", Face(20, 20, Rgba{40, 200, 60, 255}));
    add("IMG_Status_Offline.tga", Face(20, 20, Rgba{200, 40, 40, 255}));
    add("IMG_Status_Away.tga", Face(20, 20, Rgba{230, 200, 40, 255}));
    // The scroll buttons are added one by one because their faces carry arrows; their "_HL"
    // versions use the lighter fill.
    add("BTN_Convo_Left.tga", Arrow(scroll, true));
    add("BTN_Convo_Left_HL.tga", Arrow(Lighter(scroll), true));
    add("BTN_Convo_Right.tga", Arrow(scroll, false));
    add("BTN_Convo_Right_HL.tga", Arrow(Lighter(scroll), false));
    button("BTN_Convo", Sizes::TabWidth, 14, tab);
    return pictures;
}

} // namespace

void WriteMainWindowPictures()
{
    // Pictures() is built anew on each call, so writing and naming both generate every image
    // again.
    for (const Named& picture : Pictures())
        WriteSkin(picture.name, picture.picture);
}

std::vector<std::string> MainWindowPictureNames()
{
    std::vector<std::string> names;
    for (const Named& picture : Pictures())
        names.push_back(picture.name);
    return names;
}

void RemoveSkinPictures()
{
    std::error_code ignored;
    // Only the picture folder is removed, and errors are ignored, including when it does not
    // exist. With no work folder made, the path is relative to the current folder.
    std::filesystem::remove_all(WorkFolder() / "textures" / "gui", ignored);
}

// Sized to the conversation manager's main window, and not shown here.
StandInHostFrame::StandInHostFrame(const wxPoint& position, const std::string& title)
    : m_frame(new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), position,
                          wxSize(ConversationManager::MainWidth, ConversationManager::MainHeight),
                          wxBORDER_NONE | wxFRAME_SHAPED))
{
}

StandInHostFrame::~StandInHostFrame()
{
    // Destroy checks the weak reference, so a frame that is already gone is not destroyed again.
    Destroy();
}

void StandInHostFrame::Destroy()
{
    if (wxFrame* frame = m_frame.get())
        DestroyAndWait(frame);
}

void RecordingShell::SwitchConversation(Conversation& target)
{
    // Read at the call, before any switch happens, so these describe the old conversation. With no
    // current conversation, `from` is null and the console counts as not shown.
    Conversation* from = ConversationManager::Instance().GetCurrentConversation();
    const ChatConsole* console = from != nullptr ? from->GetConsole() : nullptr;
    switches.push_back({from, &target, console != nullptr && console->IsShown()});
}

std::vector<Conversation*> RecordingShell::Targets() const
{
    std::vector<Conversation*> targets;
    for (const Switch& entry : switches)
        targets.push_back(entry.to);
    return targets;
}

MainWindow::MainWindow(chat::JabberConnection& connection, const wxPoint& position, bool writePictures)
    : m_frame(position)
{
    if (writePictures)
        WriteMainWindowPictures();
    ConversationManager::ResetInstance();
    GuiPorts::Install(&shell);
    GuiPorts::Install(&connection);
    shell.hostFrame = m_frame.get();
    // Empty start and stop hooks keep the flash timer from running a real timer during the case.
    ButtonFlashTimer::Instance().SetTimerHooks({[](int) {}, [] {}});
    // A failed build is only recorded here; Rebuild turns it into a fatal assertion.
    m_built = ConversationManager::Instance().BuildMainWindow(*m_frame.get());
}

MainWindow::~MainWindow()
{
    // Teardown runs in reverse: conversations close while the frame still exists, then the frame
    // is deleted, then a fresh manager is made, and finally the timer hooks and ports are reset.
    ConversationManager::Instance().CloseAll();
    m_frame.Destroy();
    ConversationManager::ResetInstance();
    ButtonFlashTimer::Instance().SetTimerHooks({});
    GuiPorts::ResetAll();
}

void MainWindowCase::SetUp()
{
    ChatFixture::SetUp();
    // When the display check skips or fails, it returns from SetUp here, so no connection or
    // window is made.
    KORVANTH_GUI_REQUIRE_DISPLAY();
    connection = MakeConnection();
    if (buildAtSetUp)
        Rebuild();
}

void MainWindowCase::TearDown()
{
    // The window goes before the connection it was built on.
    window.reset();
    connection.reset();
    ChatFixture::TearDown();
}

void MainWindowCase::Rebuild(const wxPoint& position, bool writePictures)
{
    // The old window is destroyed before the new one is built, because both would use the same
    // process-wide manager and ports.
    window.reset();
    window.emplace(*connection, position, writePictures);
    // The fatal assertion returns only from Rebuild; a caller carries on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(window->Built());
}

chat::Buddy* MainWindowCase::AddBuddy(const std::string& jid, const std::string& nickname, int status)
{
    chat::Buddy* buddy = chat::BuddyList::Instance().AddBuddy(jid, nickname);
    buddy->SetStatus(status);
    return buddy;
}

std::string MainWindowCase::ConversationsText()
{
    std::string text;
    // Index 0 is always written as "world" without asking for a buddy; every other conversation is
    // named by its buddy's jid. For example, with world current and one chat with bob, the text is
    // "world*,bob@localhost".
    for (int i = 0; i < Manager().GetConversationCount(); ++i) {
        const Conversation* conversation = Manager().GetConversation(i);
        text += (i > 0 ? "," : "") + (i == 0 ? std::string("world") : conversation->GetBuddy()->GetJid()) +
                (conversation == Manager().GetCurrentConversation() ? "*" : "");
    }
    return text;
}

void DispatchingWindowCase::SetUp()
{
    MainWindowCase::SetUp();
    // When the base skipped or failed fatally, there is no window, so nothing more is installed.
    if (IsSkipped() || HasFatalFailure())
        return;
    EnsureDialogResources();
    // The two Install calls fill different ports: the dispatcher as the GUI command port, then the
    // scene recorder.
    chat::ChatPorts::Install(&GuiCommandDispatcher::Instance());
    chat::ChatPorts::Install(&scene);
}

void DispatchingWindowCase::TearDown()
{
    // The descriptions are loaded again before the window is torn down, so the next case starts
    // with the full set even if this one removed some.
    EnsureDialogResources();
    MainWindowCase::TearDown();
}

} // namespace korvanth::gui::test
