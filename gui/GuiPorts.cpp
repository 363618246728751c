#include "gui/GuiPorts.h"

#include "chat/JabberConnection.h"
#include "chat/PortSlot.h"

namespace korvanth::gui {

namespace {

class QuietShell final : public ClientShellPort {
public:
    void SwitchConversation(Conversation&) override {}
};

chat::PortSlot<ClientShellPort, QuietShell> g_shell;
chat::JabberConnection* g_connection = nullptr;

} // namespace

ClientShellPort& GuiPorts::Shell() { return g_shell.Get(); }

chat::JabberConnection& GuiPorts::Connection()
{
    return g_connection != nullptr ? *g_connection : chat::JabberConnection::Instance();
}

void GuiPorts::Install(ClientShellPort* port) { g_shell.installed = port; }
void GuiPorts::Install(chat::JabberConnection* connection) { g_connection = connection; }

void GuiPorts::ResetAll()
{
    g_shell.installed = nullptr;
    g_connection = nullptr;
}

} // namespace korvanth::gui
