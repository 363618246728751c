// demo-buddy: the local demo's buddy (see DemoBuddy.h). Logs in like
// korvanth-chat (same options, the password from a file or the
// environment) and prints what reaches it the same way, one line each:
//
//   demo-buddy --user demobuddy --password-file FILE --content PROGRAM_FOLDER
//
// --content names the client's program folder: the buddy's avatar (the
// second avatar there unless --avatar says otherwise) and scene (the
// default scene unless --scene says otherwise) are sent as the client sends
// its own, and the scene's walk path is the loop it walks. It runs until it
// is stopped (SIGTERM, SIGINT), then logs off.

#include "chat/BuddyList.h"
#include "chat/ChatPorts.h"
#include "chat/StanzaPorts.h"
#include "client/services/DirectoryScanner.h"
#include "client/services/WalkPathLibrary.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"
#include "tools/demo-buddy/DemoBuddy.h"
#include "tools/korvanth-chat/Options.h"
#include "tools/korvanth-chat/ToolSession.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <poll.h>

using namespace korvanth;
using namespace korvanth::demo_buddy;

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int)
{
    g_stop = 1;
}

// The n-th (0-based) file of the folder's walk, or "nothing".
std::string NthFile(const std::string& folder, const char* pattern, int n, const char* mustHold = nullptr)
{
    client::DirectoryScanner scanner(folder, pattern, client::SCAN_RECURSIVE | client::SCAN_FILES_ONLY);
    int index = 0;
    while (const char* path = scanner.Next()) {
        if (mustHold != nullptr && std::string(path).find(mustHold) == std::string::npos)
            continue;
        if (index++ == n)
            return path;
    }
    return "nothing";
}

// The segment starts of the scene's walk path.
std::vector<Tnx::Vector2> LoopOf(const client::WalkPathLibrary& paths, const std::string& scene)
{
    std::vector<Tnx::Vector2> loop;
    if (const client::WalkPath* path = paths.Find(scene)) {
        const std::vector<Tnx::Vector2>& ends = path->GetSegmentEnds();
        for (std::size_t i = 0; i < ends.size(); i += 2)
            loop.push_back(ends[i]);
    }
    return loop;
}

} // namespace

int main(int argc, char** argv)
{
    chat_tool::Options options;
    std::string error;
    if (!chat_tool::ParseOptions(argc, argv, std::getenv("KORVANTH_PASSWORD"), options, error)) {
        std::fprintf(stderr, "demo-buddy: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs("usage: demo-buddy --user NAME --password-file FILE --content PROGRAM_FOLDER [--server HOST]\n",
                   stdout);
        return 0;
    }
    ::unsetenv("KORVANTH_PASSWORD");
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    std::signal(SIGHUP, Stop);

    chat_tool::FolderContent content;
    content.folder = options.contentFolder;
    content.avatarSetting = options.avatarSetting;
    content.sceneSetting = options.sceneSetting;
    if (!content.folder.empty()) {
        if (content.avatarSetting == "nothing")
            content.avatarSetting = NthFile(content.GetAvatarsFolder(), "*.tnx", 1, "01_");
        if (content.sceneSetting == "nothing")
            content.sceneSetting = NthFile(content.GetScenesFolder(), "*.tnx", 0);
    }
    client::WalkPathLibrary walkPaths(content.GetScenesFolder());
    Walker walker;
    walker.SetLoop(LoopOf(walkPaths, content.sceneSetting));

    Outbox outbox;
    Partner partner;
    chat_tool::DebugPrinter debug;
    debug.Install();
    chat_tool::PrintingConsole console;
    DemoConversations conversations(outbox, partner);
    chat_tool::DispatchingGui gui(conversations);
    bool sceneChanged = false;
    DemoScene scene(outbox, partner, conversations, [&](const std::string& file) {
        if (platform::paths::SameNameIgnoringCase(file, content.sceneSetting))
            return;
        content.sceneSetting = file;
        walker.SetLoop(LoopOf(walkPaths, file));
        sceneChanged = true;
        chat_tool::PrintLine("demo", "following to " + file);
    });
    chat_tool::PrintingSound sound;
    chat_tool::PrintingCompanion companion;
    chat_tool::PrintingFrame frame;
    chat_tool::PrintingAds ads;
    chat::ChatPorts::Install(&console);
    chat::ChatPorts::Install(&gui);
    chat::ChatPorts::Install(&scene);
    chat::ChatPorts::Install(&sound);
    chat::ChatPorts::Install(&companion);
    chat::ChatPorts::Install(&content);
    chat::StanzaPorts::Install(&conversations);
    chat::StanzaPorts::Install(&frame);
    chat::StanzaPorts::Install(&ads);

    chat::JabberConnection& connection = chat::JabberConnection::Instance();
    chat_tool::ConfigureConnection(connection, options);
    chat_tool::StateReporter reporter;
    connection.Connect();
    reporter.Report(connection);

    // Each round receives what has come (the connection takes it at most
    // every half second), answers, and every second round walks a step; in
    // between the buddy sleeps, the stop signals being let through only
    // there, so that one ends the sleep at once and none is missed.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSignals, number);
    sigset_t whileSleeping;
    sigprocmask(SIG_BLOCK, &stopSignals, &whileSleeping);
    chat::ClockPort& clock = chat::ChatPorts::Clock();
    for (long round = 1; g_stop == 0; ++round) {
        connection.Poll();
        const double polled = clock.Now();
        outbox.Flush(connection);
        if (sceneChanged) {
            sceneChanged = false;
            connection.SendScene(nullptr);
        }
        if (round % 2 == 0) {
            const Tnx::Vector2 at = walker.Advance(1.0f);
            if (!partner.jid.empty() && walker.HasLoop())
                connection.SendPositionalUpdate(partner.jid.c_str(), at.x, at.y);
        }
        reporter.Report(connection);
        // Until the connection receives again by its own clock: the next
        // round is never too early for it.
        const double due = polled + chat::JabberConnection::ReceivePeriod;
        for (double left; g_stop == 0 && (left = due - clock.Now()) > 0;) {
            const auto nanoseconds = static_cast<long>(left * 1e9) + 1;
            const timespec sleep{nanoseconds / 1000000000, nanoseconds % 1000000000};
            ppoll(nullptr, 0, &sleep, &whileSleeping);
        }
    }

    connection.Disconnect();
    chat::BuddyList::Instance().SetAllStatus(3);
    reporter.Report(connection);
    debug.Finish();
    chat::ChatPorts::ResetAll();
    chat::StanzaPorts::ResetAll();
    return 0;
}
