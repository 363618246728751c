#pragma once
// The channel of GUI commands: code, payload (a zero-terminated text or
// null, several fields joined by ","), payload length (0 without payload).
// It is the chat module's port: the program installs the command dispatcher
// there (ChatPorts::Install), and every sender, command buttons included,
// posts through chat::ChatPorts::Gui(). Nothing installed drops the command.

#include "chat/ChatPorts.h"

namespace korvanth::gui {

using GuiCommandListener = chat::GuiCommandPort;

} // namespace korvanth::gui
