#pragma once
// The inter-process link between the client and the transfer assistant, on
// the toolkit's own IPC classes. A service name becomes a Unix-domain socket
// in the per-user private folder (never a TCP port); topics, items, advise
// loops and execute texts keep their meaning. Texts travel as 8-bit text
// with their terminating zero (clipboard text format).

#include <wx/ipc.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace platform::dde {

// The socket path of a service: "<private folder>/<service>"; nothing when
// the service name is not plain or the private folder is unusable.
std::optional<std::string> GetServicePath(const std::string& service);

// A server registered under a service name.
class DdeServer : public wxServer {
public:
    // Listens on the service's socket; false when the path is unusable or
    // the socket cannot be bound.
    bool Register(const std::string& service);
};

// A client that connects to a service by name.
class DdeClient : public wxClient {
public:
    // Connects to the service with the topic; null when no server answers.
    // The host is ignored: the link never leaves the machine.
    wxConnectionBase* Connect(const std::string& service, const std::string& topic);
};

// The text of received IPC data: exactly `size` bytes, cut at the first zero
// byte (the sender's terminator), bytes kept as they are. Null data gives "".
std::string CopyIpcText(const void* data, size_t size);
// True for the text formats a peer may use.
bool IsIpcTextFormat(wxIPCFormat format);

// Sends `text` with its terminating zero as advise data / execute text.
bool AdviseText(wxConnectionBase& connection, const std::string& item, const std::string& text);
bool ExecuteText(wxConnectionBase& connection, const std::string& text);

// Runs the toolkit's events (sockets, timers, pending events) until `done`
// returns true or `timeout` passes; returns the last result of `done`.
// Needs an initialised toolkit; for programs and tests without a running
// main loop.
bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

} // namespace platform::dde
