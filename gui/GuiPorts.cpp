/*
 * Holds the registry behind GuiPorts in file-scope state: three slots for the shell, main-window
 * and file-offer ports, each paired with a quiet fallback type, plus two raw pointers for the
 * connection and the sound manager that fall back to their process-wide instances. Install only
 * stores a pointer and ResetAll clears all five, so nothing here owns or deletes an installed
 * object, and its maker must keep it alive until it is replaced.
 */
#include "gui/GuiPorts.h"

#include <ostream>

#include "chat/JabberConnection.h"
#include "chat/PortSlot.h"
#include "client/base/DebugLog.h"
#include "client/services/SoundManager.h"

namespace korvanth::gui {

namespace {

// Without an accept dialog no file is taken.
class DroppingFileOffer final : public FileOfferPort {
public:
    // The message is ignored and `accepted` is never called, so a dropped offer can never be
    // taken; only the sender and the file name reach the log.
    void ShowFileOffer(const std::string& file, const std::string&, const std::string& sender, Accepted) override
    {
        client::DebugLog::Instance() << "File offer from " << sender << " dropped: " << file << std::endl;
    }
};

// Without a client there is no main window to act on.
class QuietMainWindow final : public MainWindowPort {
public:
    // Reports the window as never iconised; each other call does nothing.
    bool IsIconised() override { return false; }
    void Iconise(bool) override {}
    void Show() override {}
    void Hide() override {}
    void Raise() override {}
    void Close() override {}
};

chat::PortSlot<ClientShellPort, QuietClientShell> g_shell;
chat::PortSlot<MainWindowPort, QuietMainWindow> g_mainWindow;
chat::PortSlot<FileOfferPort, DroppingFileOffer> g_fileOffer;
chat::JabberConnection* g_connection = nullptr;
client::SoundManager* g_sound = nullptr;

} // namespace

ClientShellPort& GuiPorts::Shell()
{
    return g_shell.Get();
}
MainWindowPort& GuiPorts::MainWindow()
{
    return g_mainWindow.Get();
}

chat::JabberConnection& GuiPorts::Connection()
{
    return g_connection != nullptr ? *g_connection : chat::JabberConnection::Instance();
}

client::SoundManager& GuiPorts::Sound()
{
    return g_sound != nullptr ? *g_sound : client::SoundManager::Instance();
}

FileOfferPort& GuiPorts::FileOffer()
{
    return g_fileOffer.Get();
}

void GuiPorts::Install(ClientShellPort* port)
{
    g_shell.installed = port;
}
void GuiPorts::Install(MainWindowPort* port)
{
    g_mainWindow.installed = port;
}
void GuiPorts::Install(chat::JabberConnection* connection)
{
    g_connection = connection;
}
void GuiPorts::Install(client::SoundManager* sound)
{
    g_sound = sound;
}
void GuiPorts::Install(FileOfferPort* port)
{
    g_fileOffer.installed = port;
}

// Only the pointers are cleared; the objects installed before stay with whoever made them.
void GuiPorts::ResetAll()
{
    g_shell.installed = nullptr;
    g_mainWindow.installed = nullptr;
    g_connection = nullptr;
    g_sound = nullptr;
    g_fileOffer.installed = nullptr;
}

} // namespace korvanth::gui
