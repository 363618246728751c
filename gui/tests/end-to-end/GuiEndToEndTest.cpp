// The whole client end to end, in this process, under the X server, against
// a real chat server, real FTP and HTTP servers (with-servers.sh puts them on
// one loopback) and the real assistant: alice starts the client for the
// first time, logs in through the configuration window, finds bob in her
// contacts, chats with him, sends him a file and accepts one from him, is
// told of a new version, minimises and quits. Every user action is real
// input at the control's place on the screen.
//
// Only three things are replaced: the assistant is started from the program
// folder this test makes (not from the test program's folder), web pages are
// recorded instead of opened, and the file and folder choosers answer from
// the script. The steps run from a timer, so that a step can act inside a
// modal dialog's own event loop.
//
// Screenshots go to the build folder's screenshots/end-to-end.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "chat/AdServerLink.h"
#include "chat/BuddyList.h"
#include "chat/JabberConnection.h"
#include "chat/PeerText.h"
#include "chat/tests/support/ChatProgram.h"
#include "client/Chat3DClient.h"
#include "client/ClientApp.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/Settings.h"
#include "client/tests/support/ClientProgram.h"
#include "gui/AcceptFileDialog.h"
#include "gui/BuddyListWindow.h"
#include "gui/ChatConsole.h"
#include "gui/Choosers.h"
#include "gui/ConfigDialog.h"
#include "gui/ConversationManager.h"
#include "gui/NewVersionUpdate.h"
#include "gui/platform/UrlOpener.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/PeerTextChecks.h"
#include "gui/tests/support/ScreenSupport.h"
#include "platform/win32/CredentialStore.h"
#include "platform/win32/DebugOutput.h"

namespace korvanth::gui::test {
namespace {

namespace fs = std::filesystem;
using chat::test::ChatProgram;
using Clock = std::chrono::steady_clock;

// The default wait for one step's condition, counted from when its action ran.
constexpr std::chrono::seconds StepBound{30};
// The limit for the whole run, measured from when the step driver was made.
constexpr std::chrono::minutes OverallBound{10};

// An unset variable and an empty one both give an empty string, so the skip checks treat them
// alike.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A file that cannot be opened reads as empty text. Report and ProcessEnded rely on this for the
// assistant's debug.txt and for /proc entries that have gone.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program to its end; its exit status, or -1.
int RunProgram(const std::vector<std::string>& arguments)
{
    // In the child, argv points into the child's copy of arguments. execvp searches PATH.
    // _exit(127) ends a failed exec without running the parent's exit handlers in the child.
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork, a failed wait, or an end by signal all give -1. Only a normal exit gives its
    // status.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the process has ended (reaped here, by the toolkit, or a zombie).
bool ProcessEnded(pid_t pid)
{
    // The assistant's pid stays -1 when it was never started, which counts as ended.
    if (pid <= 0)
        return true;
    int status = 0;
    // WNOHANG reaps the child if it has ended and returns at once if it still runs.
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid)
        return true;
    // kill with signal 0 fails once no such process exists, for example when it has already been
    // reaped elsewhere.
    if (::kill(pid, 0) != 0)
        return true;
    // In /proc/<pid>/stat the state letter follows the ")" that closes the command name, then a
    // space. rfind is used because the name may itself contain ")". For example, "42 (Mabrel) Z 1
    // ..." has 'Z' two places after the ")", which means a zombie.
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Every file below `folder`, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    // The error_code overloads make a missing or unreadable folder give an empty or partial set
    // instead of throwing.
    std::set<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error))
        if (it->is_regular_file(error))
            files.insert(fs::relative(it->path(), folder, error).string());
    return files;
}

// Whether the window at `point` is `target` or one of its children.
bool IsAt(wxWindow* target, const wxPoint& point, std::string& found)
{
    // Uses the toolkit's own lookup. The name of whatever is found is kept for the problem
    // message.
    wxWindow* at = wxFindWindowAtPoint(point);
    found = at != nullptr ? at->GetName().utf8_string() : "nothing";
    // Walking up the parents lets a child control of target, such as a button's label, count as
    // target.
    for (; at != nullptr; at = at->GetParent())
        if (at == target)
            return true;
    return false;
}

// One step: an action, then a condition awaited (bounded), then checks.
struct Step {
    std::string name;
    // Acts; false (with `problem` set) when it could not.
    std::function<bool(std::string& problem)> action;
    std::function<bool()> condition;
    std::function<void()> checks;
    std::string screenshot; // taken once the condition holds, before the checks
    // How long the condition may take (a step that waits for another
    // program's user may need longer).
    std::chrono::seconds bound = StepBound;
};

// Runs the steps from a timer, in whatever event loop is running (a modal
// dialog's too), and ends the outer loop when they are done or one fails.
class StepDriver : public wxEvtHandler {
public:
    // The timer fires every 100 ms in whichever event loop is running, which is how steps keep
    // running inside a modal dialog's loop.
    StepDriver(std::vector<Step> steps, std::function<void(const std::string&)> onFailure)
        : m_steps(std::move(steps)), m_onFailure(std::move(onFailure)), m_timer(this)
    {
        Bind(wxEVT_TIMER, &StepDriver::OnTimer, this);
        m_start = Clock::now();
        m_timer.Start(100);
    }
    // Stopping the timer means no tick reaches a destroyed driver.
    ~StepDriver() override { m_timer.Stop(); }

    // True once all steps are done or one has failed. RunClient keeps starting loops until then.
    bool Finished() const { return m_stopping; }
    // True only when every step ran and none failed.
    bool Succeeded() const { return m_next == m_steps.size() && m_failed.empty(); }
    const std::string& Failed() const { return m_failed; }
    // The loop given here counts as the outer loop. Any other active loop is treated as a modal
    // dialog's.
    void RunIn(wxEventLoopBase* loop) { m_loop = loop; }

private:
    void OnTimer(wxTimerEvent&)
    {
        // An action or check that runs a nested event loop would let the timer fire inside it. The
        // busy flag makes such a tick return without doing anything.
        if (m_busy)
            return;
        m_busy = true;
        Tick();
        m_busy = false;
    }

    void Tick()
    {
        // Every tick after stopping calls Stop again. The first call may only end a modal dialog,
        // and a later tick in the outer loop then exits that loop.
        if (m_stopping) {
            Stop();
            return;
        }
        if (m_next == m_steps.size()) {
            m_stopping = true;
            Stop();
            return;
        }
        Step& step = m_steps[m_next];
        // The overall limit is checked before anything else, so even a step still waiting on its
        // own bound fails once 10 minutes have passed.
        if (Clock::now() - m_start > OverallBound) {
            Fail(step.name, "the whole test ran out of time");
            return;
        }
        // Each step takes at least two ticks. The first runs the action exactly once and starts
        // the step's deadline. Later ticks poll the condition.
        if (!m_acted) {
            std::printf("step: %s\n", step.name.c_str());
            std::fflush(stdout);
            std::string problem;
            if (step.action && !step.action(problem)) {
                Fail(step.name, problem);
                return;
            }
            m_acted = true;
            m_deadline = Clock::now() + step.bound;
            // Returning here gives the event loop at least one timer period to deliver the
            // simulated input before the condition is first polled.
            return;
        }
        // With the 30-second default, a condition still false 30 seconds after the action fails
        // the step.
        if (step.condition && !step.condition()) {
            if (Clock::now() > m_deadline)
                Fail(step.name, "what the step waits for did not happen");
            return;
        }
        // The screenshot is taken once the condition holds, before the checks, so it shows the
        // state the checks are about to inspect.
        if (!step.screenshot.empty()) {
            EXPECT_NE(SavePng(GrabScreen(), step.screenshot), "") << step.screenshot;
        }
        if (step.checks)
            step.checks();
        // Only a fatal failure (an ASSERT in a step's checks) ends the run. EXPECT failures are
        // recorded and the steps go on.
        if (::testing::Test::HasFatalFailure()) {
            Fail(step.name, "a check failed");
            return;
        }
        // The next step's action runs on the following tick.
        ++m_next;
        m_acted = false;
    }

    // Records the failing step, adds a test failure, saves a screenshot named "failed-" plus the
    // step name, hands the step to the caller's report, then stops.
    void Fail(const std::string& step, const std::string& problem)
    {
        m_failed = step;
        ADD_FAILURE() << "step \"" << step << "\": " << problem;
        SavePng(GrabScreen(), "failed-" + step);
        m_onFailure(step);
        m_stopping = true;
        Stop();
    }

    // Ends a modal dialog that is running, then the outer loop.
    void Stop()
    {
        // When the active loop is not the outer one, a modal dialog is running. Every modal dialog
        // is ended with cancel and Stop returns, leaving the outer loop to a later tick.
        wxEventLoopBase* active = wxEventLoopBase::GetActive();
        if (active != nullptr && active != m_loop) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            return;
        }
        // Here the active loop is the outer one, or one the application started, and it is told to
        // exit.
        if (active != nullptr)
            active->Exit();
    }

    std::vector<Step> m_steps;
    std::function<void(const std::string&)> m_onFailure;
    wxTimer m_timer;
    wxEventLoopBase* m_loop = nullptr;
    std::size_t m_next = 0;
    bool m_acted = false;
    bool m_busy = false;
    bool m_stopping = false;
    std::string m_failed;
    Clock::time_point m_start;
    Clock::time_point m_deadline;
};

// Declared here because Report, in the fixture, prints it before its definition below.
std::string WorldConsoleText();

class GuiEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables are set by with-servers.sh. Without them there are no servers to talk to.
        if (Env("KORVANTH_PROSODY_DIR").empty() || Env("KORVANTH_TEST_FTP_HOST").empty())
            GTEST_SKIP() << "run through gui/tests/end-to-end/with-servers.sh";
        if (Env("DISPLAY").empty())
            GTEST_SKIP() << "needs an X display";
        ::setenv("GDK_BACKEND", "x11", 0);
        ::unsetenv("KORVANTH_DEVICE");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::setenv("NO_AT_BRIDGE", "1", 1); // no accessibility bus either
        // Collects everything the client writes as debug output, for the no-tray check and the
        // final search for the password. The previous sink is restored in TearDown.
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { debug += text; });

        // The program folder, with the generated content and the settings.
        for (int attempt = 0; attempt < 10 && (program.empty() || program.string().find("CITY") != std::string::npos);
             ++attempt) {
            char folder[] = "/tmp/korvanth-end-to-end-XXXXXX";
            ASSERT_NE(::mkdtemp(folder), nullptr);
            program = folder;
        }
        // A private runtime folder is made with mode 0700 and exported as XDG_RUNTIME_DIR before
        // the toolkit starts.
        char runtimeFolder[] = "/tmp/korvanth-end-to-end-runtime-XXXXXX";
        ASSERT_NE(::mkdtemp(runtimeFolder), nullptr);
        runtime = runtimeFolder;
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // mkcontent fills the program folder with the generated content and must exit with 0.
        ASSERT_EQ(RunProgram({KORVANTH_MKCONTENT_PROGRAM, program.string()}), 0) << "mkcontent";
        // The settings point chat at localhost and transfers at the FTP and web servers named by
        // the environment.
        std::ofstream(program / "korvanth.ini")
            << "[Chat]\njabber_server=localhost\n"
            << "[Transfer]\nftp_host=" << Env("KORVANTH_TEST_FTP_HOST")
            << "\nftp_user=" << Env("KORVANTH_TEST_FTP_USER") << "\nftp_password=" << Env("KORVANTH_TEST_FTP_PASSWORD")
            << "\nweb_host=" << Env("KORVANTH_TEST_WEB_HOST") << "\n";
        fs::create_directories(program / "outgoing");
        fs::create_directories(program / "incoming");
        // 6000 bytes computed from their index, so the file is the same in every run and can be
        // compared byte for byte after upload and download.
        for (int i = 0; i < 6000; ++i)
            photo += static_cast<char>((i * 37 + i / 91) & 0xFF);
        std::ofstream(program / "outgoing" / "photo.jpg", std::ios::binary) << photo;
        // The client runs with the program folder as its current folder, so its relative paths
        // resolve there.
        ASSERT_EQ(::chdir(program.c_str()), 0);

        shots = fs::path(KORVANTH_BINARY_DIR) / "screenshots" / "end-to-end";
        fs::create_directories(shots);
        std::error_code ignored;
        // Failure screenshots from earlier runs are removed, so those left in the folder belong to
        // this run.
        for (const fs::directory_entry& entry : fs::directory_iterator(shots, ignored))
            if (entry.path().filename().string().rfind("failed-", 0) == 0)
                fs::remove(entry.path(), ignored);
        SetScreenshotFolder(shots);

        // The peers: bob, and the version service "_mailbox_".
        ASSERT_EQ(RunProgram({"prosodyctl", "--config", Env("KORVANTH_PROSODY_DIR") + "/prosody.cfg.lua", "register",
                              "_mailbox_", "localhost", "mailboxpw"}),
                  0);
        // bob runs as a separate chat program. SetUp waits until each peer prints "presence: 1"
        // before going on, and shows its output on failure.
        bob.emplace("bob", std::vector<std::string>{"--user", "bob", "--server", "localhost"}, "bobpw");
        mailbox.emplace("mailbox", std::vector<std::string>{"--user", "_mailbox_", "--server", "localhost"},
                        "mailboxpw");
        ASSERT_FALSE(bob->WaitFor({"presence: 1"}).empty()) << bob->Output();
        ASSERT_FALSE(mailbox->WaitFor({"presence: 1"}).empty()) << mailbox->Output();

        // The three replacements.
        chat::AdServerLink::Instance().SetAssistantLauncher([this] {
            // The assistant is started asynchronously from the program folder with the current
            // environment. Its pid is kept for TearDown and for the close step's wait.
            const std::string mabrel = KORVANTH_MABREL_PROGRAM;
            const char* argv[] = {mabrel.c_str(), nullptr};
            wxExecuteEnv env;
            env.cwd = wxString::FromUTF8(program.string());
            wxGetEnvMap(&env.env);
            assistant = static_cast<pid_t>(wxExecute(argv, wxEXEC_ASYNC, nullptr, &env));
            // Success means wxExecute returned a positive pid.
            return assistant > 0;
        });
        // Web pages are only recorded. The download step compares the list afterwards.
        m_previousOpener = SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // Every file chooser answers with outgoing/photo.jpg, and its title is recorded for the
        // send step's check.
        m_previousFileChooser = SetFileChooser(
            [this](const std::string& title, const std::string&, const std::string&, const std::string&) {
                fileAsks.push_back(title);
                return std::optional<std::string>((program / "outgoing" / "photo.jpg").string());
            });
        // Every folder chooser answers with the incoming folder, and its title is recorded for the
        // accept step's check.
        m_previousFolderChooser = SetFolderChooser([this](const std::string& title) {
            folderAsks.push_back(title);
            return std::optional<std::string>((program / "incoming").string());
        });
        // When KORVANTH_TEST_CHAT_PORT is set, the connection uses that port instead of its own.
        if (const std::string port = Env("KORVANTH_TEST_CHAT_PORT"); !port.empty())
            chat::JabberConnection::Instance().SetServerPortForTest(static_cast<std::uint16_t>(std::stoi(port)));
    }

    void TearDown() override
    {
        // The assistant gets the WaitUntil bound to end by itself. After that it is killed and
        // reaped.
        if (assistant > 0 && !WaitUntil([&] { return ProcessEnded(assistant); }, "the assistant to end")) {
            ::kill(assistant, SIGKILL);
            ::waitpid(assistant, nullptr, 0);
        }
        // The peers are optional because SetUp may have skipped or failed before making them.
        if (bob)
            bob->Quit();
        if (mailbox)
            mailbox->Quit();
        SetUrlOpener(m_previousOpener);
        SetFileChooser(m_previousFileChooser);
        SetFolderChooser(m_previousFolderChooser);
        chat::AdServerLink::Instance().SetAssistantLauncher(nullptr);
        platform::win32::SetDebugSink(m_previousSink);
        std::error_code ignored;
        // After a failure the program folder is kept for inspection. The runtime folder is always
        // removed.
        if (!HasFailure() && !program.empty())
            fs::remove_all(program, ignored);
        if (!runtime.empty())
            fs::remove_all(runtime, ignored);
    }

    // What the peers and the client said, and the windows there are, for a
    // failed step.
    void Report(const std::string& step)
    {
        // For each top-level window: its name, label, whether it is shown, the toolkit's position,
        // and where the X server has it (looked up by label).
        std::string windows;
        for (wxWindow* window : wxTopLevelWindows) {
            const wxPoint at = window->GetScreenPosition();
            const std::optional<wxPoint> server = ServerWindowPosition(window->GetLabel().utf8_string());
            windows +=
                window->GetName().utf8_string() + " \"" + window->GetLabel().utf8_string() + "\"" +
                (window->IsShown() ? " shown" : " hidden") + " at " + std::to_string(at.x) + "," +
                std::to_string(at.y) +
                (server ? ", server " + std::to_string(server->x) + "," + std::to_string(server->y) : ", not mapped") +
                "\n";
        }
        std::string asked;
        for (const std::string& title : fileAsks)
            asked += "file chooser: " + title + "\n";
        for (const std::string& title : folderAsks)
            asked += "folder chooser: " + title + "\n";
        for (const std::string& url : opened)
            asked += "web page: " + url + "\n";
        std::string files;
        // Lists what the FTP root holds, with sizes, to show how far the upload or download got.
        for (const std::string& file : FilesBelow(Env("KORVANTH_TEST_FTP_ROOT")))
            files += "ftp: " + file + " " +
                     std::to_string(ReadText(fs::path(Env("KORVANTH_TEST_FTP_ROOT")) / file).size()) + " bytes\n";
        // "ended" also covers an assistant that never started (pid -1).
        files += "assistant " + std::to_string(assistant) + (ProcessEnded(assistant) ? " ended\n" : " runs\n");
        std::printf("---- failed at \"%s\"\n---- windows\n%s---- asked\n%s---- world console\n%s\n---- files\n%s",
                    step.c_str(), windows.c_str(), asked.c_str(), WorldConsoleText().c_str(), files.c_str());
        std::printf("%s%s---- debug output\n%s---- assistant\n%s", bob ? bob->Output().c_str() : "",
                    mailbox ? mailbox->Output().c_str() : "", debug.c_str(), ReadText(program / "debug.txt").c_str());
        std::fflush(stdout);
    }

    std::vector<Step> Steps();

    fs::path program, runtime, shots;
    std::string photo;
    std::string debug;
    // Emplaced in SetUp only after the skip checks pass.
    std::optional<ChatProgram> bob, mailbox;
    pid_t assistant = -1;
    std::vector<std::string> opened, fileAsks, folderAsks;
    // Filled in by the send step's condition and used by every later step to name the file on the
    // server and in the incoming folder.
    std::string remote; // the uploaded file's name on the server
    // Snapshot taken just before accept, so the check can require exactly one new file.
    std::set<std::string> filesBeforeDownload;
    // A weak reference, so it becomes null once the frame is deleted. The close step waits for
    // that.
    wxWeakRef<wxWindow> frame;
    // Set by a watcher bound to the minimise button, because the press itself leaves nothing else
    // that can be observed.
    bool minimisePressed = false;
    // Made once the toolkit runs (it takes the toolkit's display).
    std::optional<wxUIActionSimulator> simulator;

private:
    platform::win32::DebugSink m_previousSink;
    UrlOpenerFunction m_previousOpener;
    FileChooserFunction m_previousFileChooser;
    FolderChooserFunction m_previousFolderChooser;
};

// ---- What the steps look at ----------------------------------------------------------

wxWindow* Find(const std::string& name, wxWindow* scope = nullptr)
{
    return FindLiveWindowByName(name, scope);
}

// Shown, and where the X server has put it (a tool window moves once after
// it is first shown).
bool Placed(wxWindow* window)
{
    // The position is compared by looking the window up on the X server by its title. Until the
    // two positions agree, a click could land where the window used to be.
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    return top != nullptr && top->IsShown() &&
           ServerWindowPosition(top->GetTitle().utf8_string()) == top->GetScreenPosition();
}

std::string TextOf(wxWindow* control)
{
    // Gives an empty string for a null window or one that is not a text control, so conditions can
    // poll before the control exists.
    auto* text = dynamic_cast<wxTextCtrl*>(control);
    return text != nullptr ? text->GetValue().utf8_string() : std::string();
}

// The lines a peer has printed so far, read without waiting: a step's
// condition must not hold up the event loop (the timer would fire again at
// once and the toolkit would never get to its idle time).
std::vector<std::string> PrintedLines(ChatProgram& program)
{
    std::vector<std::string> lines;
    std::stringstream output(program.Output());
    for (std::string line; std::getline(output, line);) {
        // Everything up to and including the first "| " in a line is dropped. Lines without it are
        // kept whole.
        const std::size_t bar = line.find("| ");
        lines.push_back(bar == std::string::npos ? line : line.substr(bar + 2));
    }
    return lines;
}

bool Printed(ChatProgram& program, const std::vector<std::string>& parts)
{
    // True when a single line contains every part, not when the parts are spread over several
    // lines.
    for (const std::string& line : PrintedLines(program)) {
        bool all = true;
        for (const std::string& part : parts)
            all = all && line.find(part) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

std::string WorldConsoleText()
{
    // Empty until the world console exists.
    ChatConsole* console = ConversationManager::Instance().GetWorldConsole();
    return console != nullptr ? console->GetTextControl()->GetValue().utf8_string() : std::string();
}

wxTextCtrl* BobsConsole()
{
    // The console control's name is the buddy's JID followed by "m_console_text".
    return dynamic_cast<wxTextCtrl*>(Find("buddy_bob@localhostm_console_text"));
}

BuddyRow* OnlineRowOfBob()
{
    auto* list = dynamic_cast<BuddyListWindow*>(Find("m_buddy_window"));
    // Gives null until the contacts window is placed, so a click is not aimed at a window still
    // moving.
    if (list == nullptr || !Placed(list))
        return nullptr;
    // Only a row with status 1 counts, the same value the "bob adds alice" step waits for on the
    // buddy entry.
    for (BuddyRow* row : list->GetList()->GetRows())
        if (row->GetJid() == "bob@localhost" && row->GetStatus() == 1)
            return row;
    return nullptr;
}

bool FtpHolds(const std::string& name, const std::string& bytes)
{
    const fs::path path = fs::path(Env("KORVANTH_TEST_FTP_ROOT")) / name;
    // A missing file is false. Otherwise the whole content must equal bytes.
    return fs::exists(path) && ReadText(path) == bytes;
}

// A real click at `inside` of `target` (its middle by default), when
// nothing covers it; false with `problem` set when it cannot be made.
bool Click(wxUIActionSimulator& simulator, wxWindow* target, std::optional<wxPoint> inside, std::string& problem)
{
    // Fails with a message instead of clicking at an arbitrary place.
    if (target == nullptr || !target->IsShownOnScreen()) {
        problem = "the control to click is not shown";
        return false;
    }
    const wxSize size = target->GetClientSize();
    // The point is in client coordinates of target. With no point given, it is the middle of the
    // client area. For example, a 100×20 client area is clicked at (50,10).
    const wxPoint point = target->ClientToScreen(inside.value_or(wxPoint(size.x / 2, size.y / 2)));
    std::string found;
    // The toolkit check comes first, so the message can name the covering window.
    if (!IsAt(target, point, found)) {
        problem = target->GetName().utf8_string() + " is covered by " + found;
        return false;
    }
    // MovePointer reports through an AssertionResult, and its message becomes the problem.
    const ::testing::AssertionResult moved = MovePointer(simulator, point);
    if (!moved) {
        problem = moved.message();
        return false;
    }
    // The window the X server has under the pointer (the toolkit's own
    // lookup does not know the server's stacking order).
    wxPoint ignored;
    // Asked only after the pointer has moved, so the answer reflects the X server's stacking
    // order.
    wxWindow* under = wxFindWindowAtPointer(ignored);
    while (under != nullptr && under != target)
        under = under->GetParent();
    if (under == nullptr) {
        problem = target->GetName().utf8_string() + " lies under another window";
        return false;
    }
    // A press and release of the left button at the current pointer position.
    simulator.MouseClick();
    return true;
}

// Click in, select everything, type.
bool TypeInto(wxUIActionSimulator& simulator, wxWindow* target, const std::string& text, std::string& problem)
{
    // Clicks near the field's top left, inside the text area. Ctrl+A then selects any existing
    // text, so the typed text replaces it.
    if (!Click(simulator, target, wxPoint(8, 6), problem))
        return false;
    simulator.Char('a', wxMOD_CONTROL);
    simulator.Text(text.c_str());
    return true;
}

std::vector<Step> GuiEndToEnd::Steps()
{
    // The simulator is dereferenced only when a step runs, after RunClient has made it. These
    // lambdas may be built earlier.
    auto click = [this](wxWindow* target, std::optional<wxPoint> inside, std::string& problem) {
        return Click(*simulator, target, inside, problem);
    };
    auto typeInto = [this](wxWindow* target, const std::string& text, std::string& problem) {
        return TypeInto(*simulator, target, text, problem);
    };
    // Builds a condition that waits for the named window to be placed.
    auto shown = [](const std::string& name) { return [name] { return Placed(Find(name)); }; };

    std::vector<Step> steps;
    // No action: the client starts by itself. Waits for the main frame, the first-time dialog
    // placed on screen, and the assistant ready. The check then expects the no-tray notice in the
    // debug output.
    steps.push_back({"start-up", nullptr,
                     [this] {
                         client::ClientApp* app = client::ClientApp::Get();
                         frame = app != nullptr && app->GetClient() != nullptr ? app->GetClient()->GetFrame() : nullptr;
                         return frame && frame->IsShown() && Placed(Find("FirstTimeUserDialog")) &&
                                chat::AdServerLink::Instance().IsAssistantReady();
                     },
                     [this] {
                         EXPECT_NE(debug.find("No system tray: the main window minimises to the task bar"),
                                   std::string::npos);
                     },
                     "01-first-time"});
    steps.push_back({"existing user",
                     [click](std::string& problem) {
                         // The button is looked up only inside the first-time dialog.
                         return click(Find("m_btn_open_config", Find("FirstTimeUserDialog")), std::nullopt, problem);
                     },
                     [] { return Placed(Find("m_config_window")) && Find("FirstTimeUserDialog") == nullptr; }, nullptr,
                     ""});
    steps.push_back({"user name",
                     [typeInto](std::string& problem) {
                         return typeInto(Find("m_cfg_user_namem_txt_textentry"), "alice", problem);
                     },
                     [] { return TextOf(Find("m_cfg_user_namem_txt_textentry")) == "alice"; }, nullptr, ""});
    steps.push_back(
        {"password",
         [typeInto](std::string& problem) { return typeInto(Find("m_cfg_pwordsm_txt_textentry"), "alicepw", problem); },
         [] { return TextOf(Find("m_cfg_pwordsm_txt_textentry")) == "alicepw"; }, nullptr, "02-config"});
    steps.push_back({"OK", [click](std::string& problem) { return click(Find("BTN_CFG_Ok"), std::nullopt, problem); },
                     [] {
                         // Logging in must reach presence state 1, save the user name in the
                         // settings, and print the password notice in the world console.
                         return chat::JabberConnection::Instance().presenceState == 1 &&
                                client::Settings::Instance().ReadString(client::SETTINGS_CHAT, "username") == "alice" &&
                                WorldConsoleText().find(PasswordKeptForSessionNotice) != std::string::npos;
                     },
                     nullptr, ""});
    steps.push_back({"bob adds alice",
                     [this](std::string&) {
                         // bob adds alice to his roster. The condition waits until alice's list
                         // has bob with status 1.
                         bob->Write("add alice@localhost Alice");
                         return true;
                     },
                     [] {
                         const chat::Buddy* entry = chat::BuddyList::Instance().Find("bob@localhost");
                         return entry != nullptr && entry->GetStatus() == 1;
                     },
                     nullptr, ""});
    steps.push_back({"contacts",
                     [click](std::string& problem) { return click(Find("ADD_BTN_BuddyList"), std::nullopt, problem); },
                     [] { return OnlineRowOfBob() != nullptr; },
                     [] {
                         const chat::Buddy* entry = chat::BuddyList::Instance().Find("bob@localhost");
                         ASSERT_NE(entry, nullptr);
                         // The row shows the buddy entry's nickname, not the JID.
                         EXPECT_EQ(OnlineRowOfBob()->GetNameText()->GetLabelText().utf8_string(), entry->GetNickname());
                     },
                     "03-buddy-list"});
    steps.push_back({"open the chat",
                     [click](std::string& problem) {
                         BuddyRow* row = OnlineRowOfBob();
                         if (row == nullptr) {
                             problem = "bob's row is gone";
                             return false;
                         }
                         wxStaticText* name = row->GetNameText();
                         // Clicked 3 pixels in from the left at half height, so a short name is
                         // still hit.
                         return click(name, wxPoint(3, name->GetSize().y / 2), problem);
                     },
                     [] {
                         const chat::Buddy* current = ConversationManager::Instance().GetCurrentBuddy();
                         return current != nullptr && current->GetJid() == "bob@localhost" &&
                                BobsConsole() != nullptr && BobsConsole()->IsShownOnScreen();
                     },
                     nullptr, ""});
    steps.push_back({"type a line",
                     [click, this](std::string& problem) {
                         if (!click(Find("m_chat_entry_box"), wxPoint(10, 8), problem))
                             return false;
                         simulator->Text("hello bob");
                         return true;
                     },
                     [] { return TextOf(Find("m_chat_entry_box")) == "hello bob"; }, nullptr, ""});
    // Char returns whether the key could be sent, which is the action's result.
    steps.push_back({"send the line", [this](std::string&) { return simulator->Char(WXK_RETURN); },
                     [this] {
                         // The line must both reach bob and appear in alice's console for bob.
                         return Printed(*bob, {"incoming: alice@localhost: hello bob"}) &&
                                TextOf(BobsConsole()).find("alice: hello bob") != std::string::npos;
                     },
                     nullptr, ""});
    steps.push_back(
        {"bob answers",
         [this](std::string&) {
             bob->Write("msg alice@localhost hi alice");
             return true;
         },
         [] { return TextOf(BobsConsole()).find(IncomingLineText("bob", "hi alice")) != std::string::npos; },
         [] {
             wxTextCtrl* console = BobsConsole();
             // Find gives the offset of the incoming line in the console text.
             const int at = console->GetValue().Find(wxString::FromUTF8(IncomingLineText("bob", "hi alice")));
             ASSERT_NE(at, wxNOT_FOUND);
             wxTextAttr style;
             // The style is read one character past the start of the incoming line.
             ASSERT_TRUE(console->GetStyle(at + 1, style));
             EXPECT_EQ(style.GetTextColour(), wxColour(0, 128, 255));
         },
         "04-conversation"});
    // Sending a file waits for the assistant to be ready.
    steps.push_back(
        {"the assistant", nullptr, [] { return chat::AdServerLink::Instance().IsAssistantReady(); }, nullptr, ""});
    steps.push_back({"send file window",
                     [click](std::string& problem) { return click(Find("ADD_BTN_File"), std::nullopt, problem); },
                     shown("m_filetxr_window"), nullptr, ""});
    steps.push_back({"file message",
                     [typeInto](std::string& problem) { return typeInto(Find("m_ftx_message"), "holiday", problem); },
                     [] { return TextOf(Find("m_ftx_message")) == "holiday"; }, nullptr, "05-file-transfer"});
    steps.push_back(
        {"send the file", [click](std::string& problem) { return click(Find("BTN_TXR_Send"), std::nullopt, problem); },
         [this] {
             // bob prints a line like "gui: 700 NAME,.holiday.,alice@localhost". The 9 is the
             // length of "gui: 700 ", so remote becomes NAME, everything before the first comma.
             for (const std::string& line : PrintedLines(*bob))
                 if (line.rfind("gui: 700 ", 0) == 0 && line.find(",.holiday.,alice@localhost") != std::string::npos)
                     remote = line.substr(9, line.find(',') - 9);
             // The window must also be closed, so the checks see a finished send.
             return !remote.empty() && Find("m_filetxr_window") == nullptr;
         },
         [this] {
             EXPECT_EQ(fileAsks, std::vector<std::string>{"Choose a file"});
             // The uploaded copy on the server must equal the photo byte for byte.
             EXPECT_TRUE(FtpHolds(remote, photo)) << remote;
             EXPECT_NE(remote.find("photo.jpg"), std::string::npos) << remote;
         },
         ""});
    steps.push_back({"bob offers it back",
                     [this](std::string&) {
                         // The offer reuses the name alice uploaded, so accepting downloads her
                         // own file back.
                         bob->Write("raw <message to='alice@localhost'><x xmlns='korvanth'><file_avail file='" +
                                    remote + "' msg='back to you'/></x></message>");
                         return true;
                     },
                     [this] {
                         auto* dialog = dynamic_cast<wxDialog*>(Find("AcceptFileDialog"));
                         auto* text = dynamic_cast<wxStaticText*>(Find("m_txt_message", dialog));
                         if (dialog == nullptr || !dialog->IsShown() || text == nullptr || !Placed(dialog))
                             return false;
                         const std::string label = text->GetLabelText().utf8_string();
                         // The peer's texts are compared in their isolated form, the form the
                         // dialog shows.
                         return label.find("From: " + chat::IsolatedPeerText("bob@localhost")) != std::string::npos &&
                                label.find("File: " + IsolatedFileName(remote)) != std::string::npos &&
                                label.find(chat::IsolatedPeerText("back to you")) != std::string::npos;
                     },
                     nullptr, "06-accept"});
    steps.push_back({"accept",
                     [this, click](std::string& problem) {
                         filesBeforeDownload = FilesBelow(program);
                         return click(Find("m_btn_accept", Find("AcceptFileDialog")), std::nullopt, problem);
                     },
                     [this] {
                         const fs::path saved = program / "incoming" / remote;
                         // Finished only when the saved copy matches and the file has left the FTP
                         // root.
                         return fs::exists(saved) && ReadText(saved) == photo &&
                                !fs::exists(fs::path(Env("KORVANTH_TEST_FTP_ROOT")) / remote);
                     },
                     [this] {
                         // The folder chooser's title names the file being saved.
                         EXPECT_EQ(folderAsks, std::vector<std::string>{"Choose a directory to save: " + remote});
                         EXPECT_EQ(Find("m_txt_message"), nullptr);
                         std::vector<std::string> added;
                         for (const std::string& file : FilesBelow(program))
                             if (filesBeforeDownload.count(file) == 0)
                                 added.push_back(file);
                         // Exactly one file is new anywhere under the program folder: the download
                         // in incoming.
                         EXPECT_EQ(added, std::vector<std::string>{(fs::path("incoming") / remote).string()});
                     },
                     ""});
    steps.push_back({"version notice",
                     [this](std::string&) {
                         // The version service answers alice's version query (id version_0) with
                         // version 99 and a download URL.
                         mailbox->Write("raw <iq to='alice@localhost/korvanth' type='result' id='version_0'>"
                                        "<query xmlns='korvanth:client:version'><client_version major='99' minor='0' "
                                        "build='0' url='https://example.invalid/get' msg='Version 99 is out'/>"
                                        "</query></iq>");
                         return true;
                     },
                     [] {
                         auto* notice = dynamic_cast<NewVersionUpdate*>(Find("NewVersionUpdate"));
                         return notice != nullptr && Placed(notice) && notice->GetMessageBox() != nullptr &&
                                notice->GetMessageBox()->GetValue().utf8_string() ==
                                    chat::IsolatedPeerText("Version 99 is out");
                     },
                     nullptr, "07-new-version"});
    steps.push_back({"download page",
                     [click](std::string& problem) {
                         return click(Find("m_btn_download", Find("NewVersionUpdate")), std::nullopt, problem);
                     },
                     [this] { return !opened.empty() && Find("NewVersionUpdate") == nullptr; },
                     [this] { EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/get"}); }, ""});
    steps.push_back({"minimise",
                     [this, click](std::string& problem) {
                         wxWindow* button = Find("APP_BDR_Minimize");
                         if (button == nullptr) {
                             problem = "no minimise button";
                             return false;
                         }
                         // Only watched: the button's own handler runs after this one.
                         button->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
                             minimisePressed = true;
                             event.Skip();
                         });
                         return click(button, std::nullopt, problem);
                     },
                     [this] { return minimisePressed; },
                     [this] {
                         ASSERT_TRUE(frame);
                         EXPECT_TRUE(frame->IsShown()) << "without a tray the main window is never hidden";
                     },
                     ""});
    steps.push_back({"close",
                     [click](std::string& problem) { return click(Find("ADD_BTN_Close"), std::nullopt, problem); },
                     [this] { return !frame && ProcessEnded(assistant); }, nullptr, ""});
    return steps;
}

// Starts the client of the program folder `program` in this process, runs
// `steps` (made once the toolkit runs) and ends the program in order.
// `frame` is the main frame the steps found, `debug` the debug output so far.
void RunClient(const fs::path& program, const std::function<std::vector<Step>()>& steps,
               const std::function<void(const std::string&)>& report, std::optional<wxUIActionSimulator>& simulator,
               wxWeakRef<wxWindow>& frame, const std::string& debug)
{
    // Starts the client in this process from the program folder's Korvanth program. The debug
    // output collected so far explains a failed start.
    ASSERT_TRUE(client::test::StartClientProgram((program / "Korvanth").string())) << debug;
    simulator.emplace();

    {
        // The steps are built here, once the toolkit runs and the simulator exists.
        StepDriver driver(steps(), report);
        // The application may end a loop when its last frame goes; the
        // steps go on in a new one until they are done.
        while (!driver.Finished()) {
            wxGUIEventLoop loop;
            driver.RunIn(&loop);
            // The activator makes the new loop the active one, which Stop compares against the
            // driver's outer loop.
            wxEventLoopActivator active(&loop);
            loop.Run();
        }
        // Inside this block, so the driver and its timer are gone before the shutdown below.
        EXPECT_TRUE(driver.Succeeded()) << "failed at " << driver.Failed();
    }

    // The program's end: the application's exit deletes the client, and
    // with it the tray icon. (A failed run may have left the frame.)
    if (frame) {
        // Only after a failed run is the frame still there. It is destroyed and events are pumped
        // until it has really gone.
        frame->Destroy();
        EXPECT_TRUE(WaitUntil(
            [&] {
                wxTheApp->ProcessPendingEvents();
                wxTheApp->Yield(true);
                wxTheApp->ProcessIdle();
                return !frame;
            },
            "the frame to go"));
    }
    // OnExit runs before wxEntryCleanup, the same order as at the application's own end.
    wxTheApp->OnExit();
    wxEntryCleanup();
}

TEST_F(GuiEndToEnd, FirstStartLogInContactsChatFilesVersionNoticeAndQuit)
{
    RunClient(
        program, [this] { return Steps(); }, [this](const std::string& step) { Report(step); }, simulator, frame,
        debug);
    // The assistant must end by itself once the client has quit.
    EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(assistant); }, "the assistant to end"));

    // No password anywhere.
    for (const auto& [where, text] : std::vector<std::pair<std::string, std::string>>{
             {"korvanth.ini", ReadText(program / "korvanth.ini")},
             {"the debug output", debug},
             {"the assistant's debug.txt", ReadText(program / "debug.txt")}})
        EXPECT_EQ(text.find("alicepw"), std::string::npos) << where;
}

// ---- The local demo's file transfer ------------------------------------------------------

// Two clients of the local demo, each in a process of its own started by
// with-demo.sh through scripts/demo.sh (its chat server, buddy and file
// server, the file server's account in each program folder's settings, the
// account's password handed over as to the real program): demo1 sends a
// file to demo2, demo2 accepts it into a folder of its choice, where it
// arrives byte for byte. Each client runs with its own Mabrel, started from
// its own program folder.
class DemoFileTransfer : public ::testing::Test {
protected:
    // 150000 bytes computed from their index. Sender and receiver make the same payload, so the
    // receiver can compare the download byte for byte.
    static std::string Payload()
    {
        std::string bytes;
        for (int i = 0; i < 150000; ++i)
            bytes += static_cast<char>((i * 131 + i / 253) & 0xFF);
        return bytes;
    }
    static constexpr const char* FileName = "holiday.bin";
    static constexpr const char* Message = "photos from the demo";
    // The other client may still be starting.
    static constexpr std::chrono::minutes PeerBound{5};

    void SetUp() override
    {
        if (Env("KORVANTH_DEMO_PROGRAM").empty())
            GTEST_SKIP() << "run through gui/tests/end-to-end/with-demo.sh";
        if (Env("DISPLAY").empty())
            GTEST_SKIP() << "needs an X display";
        // The demo's program folder, where this client's settings and Mabrel live.
        program = Env("KORVANTH_DEMO_PROGRAM");
        ::setenv("GDK_BACKEND", "x11", 0);
        ::unsetenv("KORVANTH_DEVICE");
        ::setenv("NO_AT_BRIDGE", "1", 1);
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { debug += text; });
        ASSERT_EQ(::chdir(program.c_str()), 0);

        // The password the demo hands its client, kept in memory for the
        // run as the program keeps it.
        const std::string passwordFile = Env("KORVANTH_PASSWORD_FILE");
        ::unsetenv("KORVANTH_PASSWORD_FILE");
        // The first line of the password file is stored in an in-memory credential store under the
        // account key. The variable naming the file is cleared once its value has been taken.
        std::string password;
        std::ifstream in(passwordFile);
        ASSERT_TRUE(std::getline(in, password)) << "no password file from the demo";
        auto store = platform::win32::MakeMemoryCredentialStore();
        store->Store("zizuzad", password);
        platform::win32::SetCredentialStore(std::move(store));

        fs::create_directories(program / "outgoing");
        fs::create_directories(program / "incoming");
        // The file the sender's chooser answers with. The receiver writes it too, but does not use
        // it.
        std::ofstream(program / "outgoing" / FileName, std::ios::binary) << Payload();
        shots = fs::path(KORVANTH_BINARY_DIR) / "screenshots" / "end-to-end";
        fs::create_directories(shots);
        SetScreenshotFolder(shots);

        chat::AdServerLink::Instance().SetAssistantLauncher([this] {
            // This client's own Mabrel, run from its own program folder.
            const std::string mabrel = (program / "Mabrel").string();
            const char* argv[] = {mabrel.c_str(), nullptr};
            wxExecuteEnv env;
            env.cwd = wxString::FromUTF8(program.string());
            wxGetEnvMap(&env.env);
            assistant = static_cast<pid_t>(wxExecute(argv, wxEXEC_ASYNC, nullptr, &env));
            return assistant > 0;
        });
        m_previousFileChooser = SetFileChooser(
            [this](const std::string& title, const std::string&, const std::string&, const std::string&) {
                fileAsks.push_back(title);
                return std::optional<std::string>((program / "outgoing" / FileName).string());
            });
        m_previousFolderChooser = SetFolderChooser([this](const std::string& title) {
            folderAsks.push_back(title);
            return std::optional<std::string>((program / "incoming").string());
        });
    }

    void TearDown() override
    {
        if (assistant > 0 && !WaitUntil([&] { return ProcessEnded(assistant); }, "the assistant to end")) {
            ::kill(assistant, SIGKILL);
            ::waitpid(assistant, nullptr, 0);
        }
        SetFileChooser(m_previousFileChooser);
        SetFolderChooser(m_previousFolderChooser);
        chat::AdServerLink::Instance().SetAssistantLauncher(nullptr);
        // The credential store is cleared, so no later test finds the demo password.
        platform::win32::SetCredentialStore(nullptr);
        platform::win32::SetDebugSink(m_previousSink);
    }

    void Report(const std::string& step)
    {
        std::printf("---- %s failed at \"%s\"\n---- world console\n%s\n---- debug output\n%s---- assistant\n%s",
                    program.filename().c_str(), step.c_str(), WorldConsoleText().c_str(), debug.c_str(),
                    ReadText(program / "debug.txt").c_str());
        std::fflush(stdout);
    }

    // Logged in as the demo account, its assistant connected.
    Step StartUp(const std::string& screenshot)
    {
        // Needs login (presence state 1) and a ready assistant. There is no first-time dialog
        // here.
        return {"start-up", nullptr,
                [this] {
                    client::ClientApp* app = client::ClientApp::Get();
                    frame = app != nullptr && app->GetClient() != nullptr ? app->GetClient()->GetFrame() : nullptr;
                    return frame && frame->IsShown() && chat::JabberConnection::Instance().presenceState == 1 &&
                           chat::AdServerLink::Instance().IsAssistantReady();
                },
                nullptr, screenshot};
    }

    Step Close()
    {
        return {
            "close",
            [this](std::string& problem) { return Click(*simulator, Find("ADD_BTN_Close"), std::nullopt, problem); },
            [this] { return !frame && ProcessEnded(assistant); }, nullptr, ""};
    }

    void Run(std::vector<Step> steps)
    {
        // The steps are moved into the factory, which RunClient calls exactly once.
        RunClient(
            program, [&] { return std::move(steps); }, [this](const std::string& step) { Report(step); }, simulator,
            frame, debug);
    }

    fs::path program, shots;
    std::string debug;
    pid_t assistant = -1;
    std::vector<std::string> fileAsks, folderAsks;
    wxWeakRef<wxWindow> frame;
    std::optional<wxUIActionSimulator> simulator;

private:
    platform::win32::DebugSink m_previousSink;
    FileChooserFunction m_previousFileChooser;
    FolderChooserFunction m_previousFolderChooser;
};

TEST_F(DemoFileTransfer, Sends)
{
    std::vector<Step> steps;
    steps.push_back(StartUp("demo-01-sender"));
    steps.push_back({"demo2 online", nullptr,
                     [] {
                         const chat::Buddy* demo2 = chat::BuddyList::Instance().Find("demo2@localhost");
                         return demo2 != nullptr && demo2->GetStatus() == 1;
                     },
                     nullptr, "", PeerBound});
    steps.push_back(
        {"send file window",
         [this](std::string& problem) { return Click(*simulator, Find("ADD_BTN_File"), std::nullopt, problem); },
         [] { return Placed(Find("m_filetxr_window")); }, nullptr, ""});
    steps.push_back(
        {"message",
         [this](std::string& problem) { return TypeInto(*simulator, Find("m_ftx_message"), Message, problem); },
         [] { return TextOf(Find("m_ftx_message")) == Message; }, nullptr, ""});
    // The demo buddy is online too: demo2 is chosen in the pulldown.
    steps.push_back({"recipient",
                     [](std::string& problem) {
                         auto* recipients = dynamic_cast<wxComboBox*>(Find("m_ftx_buddies"));
                         // SetStringSelection fails when demo2 is not among the choices, and the
                         // step fails with that message.
                         if (recipients == nullptr || !recipients->SetStringSelection("demo2@localhost")) {
                             problem = "demo2 is not among the recipients";
                             return false;
                         }
                         return true;
                     },
                     [] {
                         auto* recipients = dynamic_cast<wxComboBox*>(Find("m_ftx_buddies"));
                         return recipients != nullptr && recipients->GetValue() == "demo2@localhost";
                     },
                     nullptr, "demo-02-send"});
    steps.push_back(
        {"send",
         [this](std::string& problem) { return Click(*simulator, Find("BTN_TXR_Send"), std::nullopt, problem); },
         [] {
             // Finished when the window has closed and the world console reports the upload
             // complete.
             return Find("m_filetxr_window") == nullptr &&
                    WorldConsoleText().find("Upload complete: Notifying recipient") != std::string::npos;
         },
         [this] { EXPECT_EQ(fileAsks, std::vector<std::string>{"Choose a file"}); }, ""});
    steps.push_back(Close());
    Run(std::move(steps));
}

TEST_F(DemoFileTransfer, Receives)
{
    // Captured by reference in the step lambdas. It stays alive because Run returns only after
    // every step has run.
    std::string remote; // the offered file's name on the file server
    std::vector<Step> steps;
    steps.push_back(StartUp("demo-03-receiver"));
    steps.push_back({"the offer", nullptr,
                     [&remote] {
                         auto* text = dynamic_cast<wxStaticText*>(Find("m_txt_message", Find("AcceptFileDialog")));
                         if (text == nullptr || !Placed(Find("AcceptFileDialog")))
                             return false;
                         // The buddy's texts are shown isolated, the file name left to
                         // right (the message with the dots the sending window puts
                         // around it).
                         const std::string label = text->GetLabelText().utf8_string();
                         // The file name sits between U+2066 (left-to-right isolate) and U+2069
                         // (pop directional isolate).
                         const std::string fileStart = "File: \u2066";
                         const std::size_t file = label.find(fileStart);
                         if (label.find("From: " + chat::IsolatedPeerText("demo1@localhost")) == std::string::npos ||
                             file == std::string::npos ||
                             label.find(chat::IsolatedPeerText(std::string(".") + Message + ".")) == std::string::npos)
                             return false;
                         const std::size_t name = file + fileStart.size();
                         remote = label.substr(name, label.find("\u2069", name) - name);
                         return true;
                     },
                     [&remote] { EXPECT_NE(remote.find(FileName), std::string::npos) << remote; }, "demo-04-offer",
                     PeerBound});
    steps.push_back(
        {"accept",
         [this](std::string& problem) {
             return Click(*simulator, Find("m_btn_accept", Find("AcceptFileDialog")), std::nullopt, problem);
         },
         [this, &remote] {
             const fs::path saved = program / "incoming" / remote;
             // The download is complete once the saved file equals the payload.
             return fs::exists(saved) && ReadText(saved) == Payload();
         },
         [this, &remote] { EXPECT_EQ(folderAsks, std::vector<std::string>{"Choose a directory to save: " + remote}); },
         ""});
    steps.push_back(Close());
    Run(std::move(steps));
}

} // namespace
} // namespace korvanth::gui::test
