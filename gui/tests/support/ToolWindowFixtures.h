#pragma once
// What the tool windows (buddy list, emoticons, status, About, file
// transfer) and their dialogs need in a test: their skin pictures,
// generated below the work folder; a recording main window for the tray
// icon; scripted file and folder choosers; a recording web-page opener.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "chat/tests/support/ChatFakes.h"
#include "gui/Choosers.h"
#include "gui/GuiPorts.h"
#include "gui/platform/UrlOpener.h"
#include "gui/tests/support/GuiTestSupport.h"

namespace korvanth::gui::test {

// Sizes of the generated pictures.
inline constexpr int BuddyRowWidth = 175, BuddyRowHeight = 35;
inline constexpr int ToolButtonSize = 16;
inline constexpr int EmoticonSize = 30;
// The buddy list window is 215 x 288, its top piece 28 pixels high.
inline constexpr int BuddyWindowWidth = 215, BuddyWindowHeight = 288;

// Four border pieces of one colour for a frame of width x height: a top
// piece of 28 and a bottom piece of 10 pixels, sides 8 pixels wide.
void WriteFrameBorders(const std::string& prefix, int width, int height);

// The borders of the five tool windows, the close button, the buddy
// window's Add button, the presence buttons, the Send button (all with
// their highlights), the six row pictures (each a colour of its own) and
// the fifteen emoticons with their highlights.
void WriteToolWindowSkins();

// The colour a row picture is painted in, "r,g,b".
std::string RowPictureColour(const std::string& texture);

// The main window as the tray icon sees it: its state, and each call in
// `calls` ("IsIconised", "Iconise(true)", "Show", "Hide", "Raise", "Close").
// Installed as GuiPorts::MainWindow() while it lives.
struct RecordingMainWindow : MainWindowPort {
    RecordingMainWindow();
    ~RecordingMainWindow() override;
    RecordingMainWindow(const RecordingMainWindow&) = delete;
    RecordingMainWindow& operator=(const RecordingMainWindow&) = delete;

    bool iconised = false;
    bool shown = true;
    bool onTop = false; // raised since the last change
    std::vector<std::string> calls;
    // The calls that change something (everything but IsIconised).
    std::vector<std::string> Changes() const;

    bool IsIconised() override;
    void Iconise(bool iconise) override;
    void Show() override;
    void Hide() override;
    void Raise() override;
    void Close() override;
};

// Answers the choosers from a script while it lives (an answer of nothing
// is a cancel; an empty script cancels) and records their titles.
class ScriptedChoosers {
public:
    ScriptedChoosers();
    ~ScriptedChoosers();
    ScriptedChoosers(const ScriptedChoosers&) = delete;
    ScriptedChoosers& operator=(const ScriptedChoosers&) = delete;

    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::string>> folders;
    // "<title>|<folder>|<file>|<wildcard>" of each file chooser.
    std::vector<std::string> fileAsks;
    std::vector<std::string> folderTitles;

private:
    FileChooserFunction m_previousFile;
    FolderChooserFunction m_previousFolder;
};

// Records the web pages opened while it lives (the opener answers true).
class RecordedWebPages {
public:
    RecordedWebPages();
    ~RecordedWebPages();
    RecordedWebPages(const RecordedWebPages&) = delete;
    RecordedWebPages& operator=(const RecordedWebPages&) = delete;

    std::vector<std::string> opened;

private:
    UrlOpenerFunction m_previous;
};

// A case on one tool window of class `Window` over the chat fakes: the skin
// pictures written, a host frame for the window, and after the case the
// window destroyed, the GUI's ports reset and the connection gone.
template <typename Window>
class ToolWindowCase : public chat::test::ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        KORVANTH_GUI_REQUIRE_DISPLAY();
        WriteToolWindowSkins();
        host.emplace(wxPoint(0, 0), wxSize(200, 100));
    }
    void TearDown() override
    {
        if (window)
            DestroyAndWait(window.get());
        host.reset();
        GuiPorts::ResetAll();
        connection.reset();
        ChatFixture::TearDown();
    }

    // A connection over the scripted socket layer (logged in as
    // alice@localhost when `connect` is true), installed as the GUI's.
    void UseConnection(bool connect = true)
    {
        GuiPorts::Install(static_cast<chat::JabberConnection*>(nullptr));
        connection = MakeConnection(connect);
        GuiPorts::Install(connection.get());
    }

    // The window `name` at (50, 50) on the host frame, built with a native
    // window.
    Window* Open(const std::string& name)
    {
        auto* made = new Window(host->get(), name, wxPoint(50, 50));
        EXPECT_TRUE(made->HasNativeWindow());
        window = made;
        return made;
    }

    std::optional<TestFrame> host;
    std::unique_ptr<chat::JabberConnection> connection;
    wxWeakRef<Window> window;
};

} // namespace korvanth::gui::test
