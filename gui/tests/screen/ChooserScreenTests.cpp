// The toolkit's choosers as a user meets them: the folder chooser of a file
// offer's Accept clicked with the real pointer and the file chooser of a
// file to send, a path typed into the chooser and Return pressed with the
// real keyboard, on an X server of the case's own. The toolkit's log is
// collected: any warning fails the case.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "chat/ChatPorts.h"
#include "chat/tests/support/ChatFakes.h"
#include "gui/AcceptFileDialog.h"
#include "gui/Choosers.h"
#include "gui/GuiCommandDispatcher.h"
#include "gui/GuiPorts.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/ToolkitWarnings.h"

// Last: Xlib defines short macro names (None, Status, Bool).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace korvanth::gui::test {

namespace fs = std::filesystem;

namespace {

// What the toolkit's chooser dialog shows while it is up, read on the
// toolkit's thread by a timer (the chooser runs a modal loop of its own).
class ChooserWatch {
public:
    ChooserWatch()
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        m_timer.Start(50);
    }

    // Whether a chooser has been seen since the last Forget, and whether one
    // is up now.
    bool Seen() const { return m_seen; }
    bool Up() const { return m_up; }
    // Whether the seen chooser is drawn on the X server's screen (keys
    // pressed before would go to the window that was there).
    bool Drawn() const { return m_drawn; }
    // The seen chooser's title, first folder ("" while it shows none) and
    // middle on the screen.
    std::string Title() const
    {
        std::lock_guard lock(m_mutex);
        return m_title;
    }
    std::string Folder() const
    {
        std::lock_guard lock(m_mutex);
        return m_folder;
    }
    wxPoint Middle() const
    {
        std::lock_guard lock(m_mutex);
        return m_middle;
    }
    void Forget() { m_seen = false; }
    // Asks for a picture of the chooser as it shows now, saved as `name`;
    // whether it has been taken.
    void TakePicture(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_pictureName = name;
    }
    bool PictureTaken() const
    {
        std::lock_guard lock(m_mutex);
        return m_pictureName.empty();
    }
    // What the chooser's field for a typed path holds ("" while it shows
    // none).
    std::string Typed() const
    {
        std::lock_guard lock(m_mutex);
        return m_typed;
    }

private:
    void Look()
    {
        GtkWidget* shown = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* window = windows; window != nullptr; window = window->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(window->data) && gtk_widget_get_mapped(GTK_WIDGET(window->data)))
                shown = GTK_WIDGET(window->data);
        g_list_free(windows);
        m_up = shown != nullptr;
        if (shown == nullptr)
            return;
        // The chooser shows its first folder a moment after it is mapped.
        GdkRectangle frame;
        gdk_window_get_frame_extents(gtk_widget_get_window(shown), &frame);
        const gchar* title = gtk_window_get_title(GTK_WINDOW(shown));
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(shown));
        {
            std::lock_guard lock(m_mutex);
            if (!m_seen) {
                m_drawn = false;
                m_title = title != nullptr ? title : "";
                m_middle = wxPoint(frame.x + frame.width / 2, frame.y + frame.height / 2);
                m_folder.clear();
            }
            if (m_folder.empty() && folder != nullptr)
                m_folder = folder;
            // Taken once the chooser is drawn over the black screen (a look
            // at one pixel: a timer that kept the loop busy would keep the
            // toolkit from drawing).
            const std::string typed = FieldText(shown).value_or("");
            const std::string corner = ScreenPixel(wxPoint(frame.x + 5, frame.y + 5));
            m_drawn = corner != "0,0,0" && corner != "outside";
            m_typedLooks = typed == m_typed ? m_typedLooks + 1 : 0;
            if (!m_pictureName.empty() && !typed.empty() && m_typedLooks >= TypedLooks && m_drawn) {
                SavePng(GrabScreen(wxRect(frame.x, frame.y, frame.width, frame.height)), m_pictureName);
                m_pictureName.clear();
            }
            m_typed = typed;
        }
        g_free(folder);
        m_seen = true;
    }

    // The text of the first shown text field below `widget`, or nothing.
    static std::optional<std::string> FieldText(GtkWidget* widget)
    {
        if (GTK_IS_ENTRY(widget) && gtk_widget_get_mapped(widget))
            return std::string(gtk_entry_get_text(GTK_ENTRY(widget)));
        std::optional<std::string> text;
        if (GTK_IS_CONTAINER(widget)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* child = children; child != nullptr && !text; child = child->next)
                text = FieldText(GTK_WIDGET(child->data));
            g_list_free(children);
        }
        return text;
    }

    wxTimer m_timer;
    mutable std::mutex m_mutex;
    std::string m_title, m_folder, m_pictureName, m_typed;
    // Looks that saw the same typed text; the picture waits for a few, so
    // that the field's entrance is drawn to its end.
    int m_typedLooks = 0;
    static constexpr int TypedLooks = 6;
    wxPoint m_middle;
    std::atomic<bool> m_seen{false}, m_up{false}, m_drawn{false};
};

// The user at the keyboard while the chooser's modal loop runs: a thread of
// its own with a connection of its own to the X server, pressing real keys
// (through the server's test extension) with the pointer over the chooser,
// where the keys go without a window manager.
class UserAtTheChooser {
public:
    // Types `typed` and presses Return, or presses Escape when `typed` is
    // nothing, once the chooser is up; presses Escape when the chooser is
    // still up long after (so that a chooser that does not choose ends).
    // Where `refused` holds after Return (the chooser did not take the
    // path), Escape goes at once: twice, the first closing the field of the
    // typed path. A picture of the chooser with the typed path is saved as
    // `picture` (none when empty).
    UserAtTheChooser(ChooserWatch& watch, std::optional<std::string> typed, std::string picture,
                     std::function<bool()> refused = nullptr)
        : m_thread([this, &watch, typed, picture, refused] { Run(watch, typed, picture, refused); })
    {
    }
    ~UserAtTheChooser()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    // Whether the user is done (the chooser answered, or given up on). The
    // watch looks on the toolkit's thread: wait for this with events.
    bool Done() const { return m_done; }
    // Once done: whether the chooser was up and went on the user's keys.
    ::testing::AssertionResult Answered()
    {
        m_thread.join();
        return m_result;
    }

private:
    void Run(ChooserWatch& watch, const std::optional<std::string>& typed, const std::string& picture,
             const std::function<bool()>& refused)
    {
        RunKeys(watch, typed, picture, refused);
        m_done = true;
    }

    void RunKeys(ChooserWatch& watch, const std::optional<std::string>& typed, const std::string& picture,
                 const std::function<bool()>& refused)
    {
        m_result = WaitUntil([&] { return watch.Seen(); }, "the chooser to come up");
        if (!m_result)
            return;
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            m_result = ::testing::AssertionFailure() << "no connection to the X server";
            return;
        }
        const wxPoint middle = watch.Middle();
        XTestFakeMotionEvent(display, -1, middle.x, middle.y, 0);
        XSync(display, False);
        m_result = WaitUntil([&] { return !watch.Folder().empty() && watch.Drawn(); },
                             "the chooser to show a folder on the screen");
        if (!m_result) {
            Press(display, XK_Escape);
            XCloseDisplay(display);
            return;
        }
        if (typed) {
            for (char c : *typed)
                Press(display, static_cast<KeySym>(static_cast<unsigned char>(c)));
            // The chooser may complete the path (with its '/', selected).
            m_result = WaitUntil([&] { return watch.Typed().starts_with(*typed); }, "the typed path in the chooser");
            if (!m_result) {
                Press(display, XK_Escape);
                XCloseDisplay(display);
                return;
            }
            if (!picture.empty()) {
                watch.TakePicture(picture);
                EXPECT_TRUE(WaitUntil([&] { return watch.PictureTaken(); }, "the picture of the chooser"));
            }
            Press(display, XK_Return);
            if (refused) {
                // Refused, the chooser stays: the first Escape closes the
                // field of the typed path, the second the chooser.
                m_result = WaitUntil([&] { return refused() || !watch.Up(); }, "the typed path to be refused");
                if (m_result && watch.Up()) {
                    Press(display, XK_Escape);
                    m_result = WaitUntil([&] { return watch.Typed().empty(); }, "the typed path's field to close");
                    Press(display, XK_Escape);
                }
                if (!m_result) {
                    XCloseDisplay(display);
                    return;
                }
            }
        } else {
            Press(display, XK_Escape);
        }
        m_result = WaitUntil([&] { return !watch.Up(); }, typed ? "the typed folder to be chosen" : "Escape");
        if (!m_result)
            Press(display, XK_Escape);
        XCloseDisplay(display);
    }

    // The key of `symbol` (of the first or the shifted level), pressed and
    // released.
    static void Press(Display* display, KeySym symbol)
    {
        const KeyCode key = XKeysymToKeycode(display, symbol);
        if (key == 0)
            return;
        const bool shifted = XkbKeycodeToKeysym(display, key, 0, 0) != symbol;
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(display, shift, True, 0);
        XTestFakeKeyEvent(display, key, True, 0);
        XTestFakeKeyEvent(display, key, False, 0);
        if (shifted)
            XTestFakeKeyEvent(display, shift, False, 0);
        XSync(display, False);
    }

    ::testing::AssertionResult m_result = ::testing::AssertionFailure() << "not run";
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

class FolderChooserScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
        EnsureDialogResources();
        watch.emplace();
        chat::ChatPorts::Install(&companion);
        chat::ChatPorts::Install(&console);
        GuiPorts::Install(&offers);
        // The user's home folder is one of the case's own.
        if (const char* home = std::getenv("HOME"))
            m_home = home;
        home = WorkFolder() / "home";
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override
    {
        watch.reset();
        GuiPorts::Install(static_cast<FileOfferPort*>(nullptr));
        chat::ChatPorts::ResetAll();
        if (m_home)
            ::setenv("HOME", m_home->c_str(), 1);
        else
            ::unsetenv("HOME");
        EXPECT_TRUE(warnings.NoneLogged());
    }

    // Offers `file` from bob and clicks its Accept with the pointer; the
    // chooser that opens is answered by `typed` (nothing: Escape). What the
    // chooser showed is in `watch`.
    void AcceptWithTheChooser(const std::string& file, const std::optional<std::string>& typed,
                              const std::string& picture = "")
    {
        GuiCommandDispatcher::Instance().OnCommand(700, (file + ",for you,bob@localhost").c_str(), 0);
        wxWeakRef<AcceptFileDialog> dialog(offers.GetShownDialog());
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return dialog->IsShownOnScreen(); }), "the offer on the screen"));
        wxWindow* accept = FindLiveWindowByName("m_btn_accept", dialog.get());
        ASSERT_NE(accept, nullptr);
        ASSERT_TRUE(MovePointer(simulator, accept->GetScreenRect().GetPosition() + wxPoint(8, 8)));
        watch->Forget();
        UserAtTheChooser user(*watch, typed, picture);
        simulator.MouseClick();
        // The click opens the chooser, whose modal loop ends on the user's keys.
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return !dialog && user.Done(); }), "the offer to be answered"));
        ASSERT_TRUE(user.Answered());
        EXPECT_EQ(watch->Title(), "Choose a directory to save: " + file);
    }

    ToolkitWarnings warnings;
    wxUIActionSimulator simulator;
    chat::test::RecordingCompanion companion;
    chat::test::RecordingConsole console;
    AcceptFileOffer offers;
    std::optional<ChooserWatch> watch;
    fs::path home;

private:
    std::optional<std::string> m_home;
};

} // namespace

// The chooser starts in the user's home folder, then in the folder chosen
// last, and in the home folder again once that is gone; a typed path and
// Return choose it, Escape chooses nothing.
TEST_F(FolderChooserScreen, TheChooserStartsInARealFolderAndATypedPathChoosesIt)
{
    const fs::path received = WorkFolder() / "received";
    const fs::path alpha = received / "alpha-folder", beta = received / "beta_folder";
    fs::create_directories(alpha);
    fs::create_directories(beta);

    struct Row {
        const char* what;
        std::string file;
        fs::path startsIn;
        std::optional<fs::path> typed;
        std::string download; // "" for none
        bool removeLastChosen = false;
    } rows[] = {
        {"nothing chosen yet", "one.txt", home, alpha, "DL,one.txt," + (alpha / "one.txt").string()},
        {"a folder chosen before", "two.txt", alpha, beta, "DL,two.txt," + (beta / "two.txt").string()},
        {"the folder chosen before is gone", "three.txt", home, std::nullopt, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.removeLastChosen)
            fs::remove_all(beta);
        companion.requests.clear();
        ASSERT_NO_FATAL_FAILURE(
            AcceptWithTheChooser(row.file, row.typed ? std::optional<std::string>(row.typed->string()) : std::nullopt,
                                 row.file == "one.txt" ? "folder-chooser-typed" : ""));
        EXPECT_EQ(watch->Folder(), row.startsIn.string());
        if (row.download.empty())
            EXPECT_TRUE(companion.requests.empty());
        else
            EXPECT_EQ(companion.requests, std::vector<std::string>{row.download});
    }
    EXPECT_EQ(FolderChooserStart(), home.string());
}

// The file chooser (sending a file) starts in the folder it is given, the
// working folder; a typed path and Return choose the file.
TEST_F(FolderChooserScreen, TheFileChooserStartsInItsFolderAndATypedPathChoosesIt)
{
    const fs::path file = WorkFolder() / "outgoing" / "holiday.txt";
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "sun\n";
    std::optional<std::optional<std::string>> chosen;
    wxTheApp->CallAfter([&] { chosen = ChooseFile("Choose a file", ".", "", wxFileSelectorDefaultWildcardStr); });
    UserAtTheChooser user(*watch, file.string(), "");
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return chosen.has_value() && user.Done(); }), "the chooser to be answered"));
    ASSERT_TRUE(user.Answered());
    EXPECT_EQ(watch->Title(), "Choose a file");
    EXPECT_EQ(watch->Folder(), fs::current_path().string());
    EXPECT_EQ(*chosen, file.string());
}

namespace {

// Answers the toolkit's message boxes at once while it lives, keeping their
// texts (the toolkit's thread writes, the user's thread counts).
class MessageBoxes : public wxModalDialogHook {
public:
    MessageBoxes() { Register(); }
    ~MessageBoxes() override { Unregister(); }

    std::vector<std::string> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    bool Any() const { return m_any; }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr)
            return wxID_NONE;
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(box->GetMessage().utf8_string());
        }
        m_any = true;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::atomic<bool> m_any{false};
};

} // namespace

// A path typed into the file chooser that names no file (a typo in the
// name) is not taken: the toolkit says so, and the chooser stays until the
// user chooses again or cancels.
TEST_F(FolderChooserScreen, TheFileChooserDoesNotTakeATypedPathToNoFile)
{
    const fs::path typo = WorkFolder() / "outgoing" / "reprot-q3.pdf";
    fs::create_directories(typo.parent_path());
    std::ofstream(typo.parent_path() / "report-q3.pdf") << "q3\n";
    MessageBoxes boxes;
    std::optional<std::optional<std::string>> chosen;
    wxTheApp->CallAfter([&] { chosen = ChooseFile("Choose a file", ".", "", wxFileSelectorDefaultWildcardStr); });
    UserAtTheChooser user(*watch, typo.string(), "", [&] { return boxes.Any(); });
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return chosen.has_value() && user.Done(); }), "the chooser to be answered"));
    ASSERT_TRUE(user.Answered());
    EXPECT_EQ(*chosen, std::nullopt) << "the path to no file is not taken";
    EXPECT_EQ(boxes.Messages(), std::vector<std::string>{"Please choose an existing file."});
}

} // namespace korvanth::gui::test
