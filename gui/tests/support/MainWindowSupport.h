#pragma once
// The main window as the program's start-up builds it, for the tests of
// every window that lives on it: the whole picture set of the main window
// (generated, below the work folder's "textures/gui/"), a stand-in for the
// client shell's host frame, a recording client shell, and all of it
// assembled with a fresh conversation manager.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "chat/tests/support/ChatFakes.h"
#include "chat/tests/support/StanzaFakes.h"
#include "gui/ConversationManager.h"
#include "gui/GuiPorts.h"

namespace korvanth::gui::test {

// Sizes of the generated pictures that the layout depends on.
struct MainWindowPictureSizes {
    static constexpr int TopBorderHeight = 30; // BDR_Top: 437 x 30
    static constexpr int LeftBorderWidth = 20; // BDR_Left: 20 x 464
    static constexpr int RightBorderWidth = 21; // BDR_Right: 21 x 464
    static constexpr int ScrollButtonWidth = 10; // BTN_Convo_Left/Right: 10 x 14
    static constexpr int TabWidth = 40; // BTN_Convo: 40 x 14 (resized to the label)
};

// Writes every picture of the main window: the borders and command buttons
// with their "_HL" twins, the separators and spacers, the presence
// pictures, the tab and scroll-button faces.
void WriteMainWindowPictures();
// The file names WriteMainWindowPictures writes.
std::vector<std::string> MainWindowPictureNames();
// Deletes the work folder's "textures/gui/" with everything in it.
void RemoveSkinPictures();

// A stand-in for the client shell's host frame: a plain frame of 437 x 494,
// borderless and shaped, as the client shell creates the real one. Destroyed
// with the holder when it still exists.
class StandInHostFrame {
public:
    explicit StandInHostFrame(const wxPoint& position = wxPoint(40, 40), const std::string& title = "Korvanth");
    ~StandInHostFrame();
    StandInHostFrame(const StandInHostFrame&) = delete;
    StandInHostFrame& operator=(const StandInHostFrame&) = delete;

    // Null once the frame is gone.
    wxFrame* get() const { return m_frame.get(); }
    wxFrame* operator->() const { return m_frame.get(); }
    // Destroys the frame now and waits until the toolkit has deleted it.
    void Destroy();

private:
    wxWeakRef<wxFrame> m_frame;
};

// The client shell's conversation switches as the windows ask for them,
// and its other operations as texts in `calls`: "toggle config", "toggle
// first time", "toggle about", "toggle emoticons", "toggle buddies", "toggle
// status", "toggle file transfer", "toggle new version <message>|<address>",
// "emotion <name>", "key <n>", "special key <n>". The host frame is
// `hostFrame` (the stand-in frame once the main window is built).
struct RecordingShell : QuietClientShell {
    struct Switch {
        Conversation* from; // the current conversation at the call
        Conversation* to;
        bool fromConsoleShown; // whether the old console was still shown
    };
    std::vector<Switch> switches;
    std::vector<std::string> calls;
    wxFrame* hostFrame = nullptr;

    void SwitchConversation(Conversation& target) override;
    // The targets alone.
    std::vector<Conversation*> Targets() const;

    bool LoadAvatar(const std::string&, bool, bool) override { return true; }
    wxFrame* GetHostFrame() override { return hostFrame; }
    void PlayOwnEmotion(const std::string& name) override { calls.push_back("emotion " + name); }
    void OnKeyDown(int key) override { calls.push_back("key " + std::to_string(key)); }
    void OnSpecialKeyDown(int key) override { calls.push_back("special key " + std::to_string(key)); }
    void ToggleConfigWindow() override { calls.push_back("toggle config"); }
    void ToggleFirstTimeUserDialog() override { calls.push_back("toggle first time"); }
    void ToggleAboutWindow() override { calls.push_back("toggle about"); }
    void ToggleEmoticonWindow() override { calls.push_back("toggle emoticons"); }
    void ToggleBuddyWindow() override { calls.push_back("toggle buddies"); }
    void ToggleStatusWindow() override { calls.push_back("toggle status"); }
    void ToggleFileTransferWindow() override { calls.push_back("toggle file transfer"); }
    void ToggleNewVersionDialog(const std::string& message, const std::string& address) override
    {
        calls.push_back("toggle new version " + message + "|" + address);
    }
};

// The main window assembled: the pictures written (unless `writePictures` is
// false: the case has put its own set in place), a fresh process-wide
// conversation manager, the recording shell and `connection` installed in
// GuiPorts, the flash timer's own timer held back (flashing is only
// recorded), BuildMainWindow on a stand-in frame (not shown). Going, it
// closes every conversation, destroys the frame, leaves a fresh manager and
// restores the ports.
class MainWindow {
public:
    explicit MainWindow(chat::JabberConnection& connection, const wxPoint& position = wxPoint(40, 40),
                        bool writePictures = true);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    ConversationManager& Manager() const { return ConversationManager::Instance(); }
    StandInHostFrame& Frame() { return m_frame; }
    bool Built() const { return m_built; }

    RecordingShell shell;

private:
    StandInHostFrame m_frame;
    bool m_built = false;
};

// A case on the main window over a real connection logged in as
// alice@localhost (the chat tests' fixture: what the server received is in
// `sockets->peer`), the roster empty. The window is built in SetUp unless a
// derived fixture clears `buildAtSetUp` (then Rebuild builds it).
class MainWindowCase : public chat::test::ChatFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the main window anew (the old one goes first).
    void Rebuild(const wxPoint& position = wxPoint(40, 40), bool writePictures = true);

    ConversationManager& Manager() { return ConversationManager::Instance(); }
    wxFrame* Frame() { return window->Frame().get(); }
    // A roster buddy (1 online, 2 away, 3 offline).
    chat::Buddy* AddBuddy(const std::string& jid, const std::string& nickname, int status = 1);
    // "world,bob@localhost*": the conversations in order, the current one starred.
    std::string ConversationsText();

    bool buildAtSetUp = true;
    std::unique_ptr<chat::JabberConnection> connection;
    std::optional<MainWindow> window;
};

// A main-window case with the real GUI command dispatcher installed as the
// chat module's GUI port, the dialog descriptions loaded (again after the
// case, which may remove some), and the 3D client's scene hooks recorded.
class DispatchingWindowCase : public MainWindowCase {
protected:
    void SetUp() override;
    void TearDown() override;

    chat::test::RecordingScene scene;
};

} // namespace korvanth::gui::test
