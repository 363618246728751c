/*
 * Gives each printing port its behaviour. Every call becomes one "kind: text" line through
 * PrintLine, and any text that might hold line breaks first passes through OneLine. PrintingGui
 * also sets the connection's presence for the two login results. PrintingReceiver prints the
 * received text and then passes it to the module's default sink, so stream handling goes on as it
 * would without the tool.
 */
#include "tools/korvanth-chat/PrintingPorts.h"

#include "chat/Buddy.h"
#include "chat/JabberConnection.h"

#include <cstdio>

namespace korvanth::chat_tool {

void PrintLine(const std::string& kind, const std::string& text)
{
    std::fputs((kind + ": " + text + "\n").c_str(), stdout);
    // Flushing after each line lets a process reading through a pipe see it at once; a piped
    // stdout is otherwise fully buffered.
    std::fflush(stdout);
}

std::string OneLine(const std::string& text)
{
    // The backslash is escaped too, so a real line break and a literal backslash-n stay apart. A
    // real break becomes \n, while a literal backslash followed by n becomes \\n.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c; break;
        }
    }
    return out;
}

void PrintingConsole::AddWorldLine(const std::string& text) { PrintLine("world", OneLine(text)); }
void PrintingConsole::AddCurrentLine(const std::string& text) { PrintLine("current", OneLine(text)); }

void PrintingGui::OnCommand(short code, const char* payload, int)
{
    std::string line = std::to_string(code);
    // A null payload prints the code alone, for example "gui: 101".
    if (payload != nullptr)
        line.append(" ").append(OneLine(payload));
    PrintLine("gui", line);
    // The login results act on the presence as the dispatcher does.
    if (code == 101)
        chat::JabberConnection::Instance().presenceState = 1;
    else if (code == 102)
        chat::JabberConnection::Instance().presenceState = 3;
}

void PrintingScene::SetRemoteAvatarTarget(float x, float y)
{
    PrintLine("scene", "SetRemoteAvatarTarget " + std::to_string(x) + " " + std::to_string(y));
}
void PrintingScene::PlayRemoteEmoticon(const std::string& emotion)
{
    PrintLine("scene", "PlayRemoteEmoticon " + OneLine(emotion));
}
void PrintingScene::NotifyBuddyAvatarChanged(const chat::Buddy& buddy)
{
    PrintLine("scene", "NotifyBuddyAvatarChanged " + OneLine(buddy.GetJid()) + " " + OneLine(buddy.GetAvatarFile()));
}
void PrintingScene::UpdateConversationType(const chat::Buddy* buddy)
{
    PrintLine("scene", "UpdateConversationType " + (buddy != nullptr ? OneLine(buddy->GetJid()) : std::string("(current)")));
}
void PrintingScene::NotifyBuddyStatusChanged(const chat::Buddy& buddy)
{
    PrintLine("scene", "NotifyBuddyStatusChanged " + OneLine(buddy.GetJid()) + " " + std::to_string(buddy.GetStatus()));
}
void PrintingScene::RefreshBuddyWindow() { PrintLine("scene", "RefreshBuddyWindow"); }
void PrintingScene::StartCutCamera() { PrintLine("scene", "StartCutCamera"); }
// Reports a fixed single camera cut and prints nothing.
int PrintingScene::GetCameraCuts() { return 1; }
void PrintingScene::LogOut(bool keepRoster)
{
    PrintLine("scene", std::string("LogOut ") + (keepRoster ? "1" : "0"));
}

bool PrintingSound::PlaySoundFile(const std::string& name, bool loop)
{
    PrintLine("sound", OneLine(name) + (loop ? " (loop)" : ""));
    return true;
}

std::string PrintingCompanion::RequestUpload(const std::string& localPath, const std::string& notification)
{
    PrintLine("companion", "UL," + OneLine(localPath) + "," + OneLine(notification));
    // Prints the request and returns an empty string.
    return {};
}
bool PrintingCompanion::RequestDownload(const std::string& remoteName, const std::string& localPath)
{
    PrintLine("companion", "DL," + OneLine(remoteName) + "," + OneLine(localPath));
    return true;
}

// Prints first, then forwards, so the "recv" line comes before any lines the module prints while
// handling the same text.
void PrintingReceiver::Feed(const char* text)
{
    PrintLine("recv", OneLine(text));
    chat::ChatPorts::DefaultReceived().Feed(text);
}

// Reset forwards to the default sink without printing, and so does TakeStreamBroken.
void PrintingReceiver::Reset()
{
    chat::ChatPorts::DefaultReceived().Reset();
}

bool PrintingReceiver::TakeStreamBroken()
{
    return chat::ChatPorts::DefaultReceived().TakeStreamBroken();
}

} // namespace korvanth::chat_tool
