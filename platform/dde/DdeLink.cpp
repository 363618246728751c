/*
 * Maps a service name to a socket path in the per-user private folder, and wraps the toolkit's IPC
 * server and client so that they bind to or connect by that path. Texts are sent through
 * AdviseText and ExecuteText with one extra byte so the terminator travels with them, and
 * receivers turn the raw bytes back into text with CopyIpcText. PumpEventsUntil drives the
 * toolkit's event loop so that socket events still arrive when no main loop is running. It borrows
 * the active loop, or else creates and activates a temporary one for the length of the call.
 */
#include "platform/dde/DdeLink.h"

#include "platform/dde/PrivateFolder.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <cstring>
#include <memory>

namespace platform::dde {

std::optional<std::string> GetServicePath(const std::string& service)
{
    return GetPrivatePath(service);
}

bool DdeServer::Register(const std::string& service)
{
    auto path = GetServicePath(service);
    if (!path)
        return false;
    // The socket path, not the bare service name, is what the toolkit server binds; a failure to
    // bind comes back as false from Create.
    return Create(wxString::FromUTF8(*path));
}

wxConnectionBase* DdeClient::Connect(const std::string& service, const std::string& topic)
{
    auto path = GetServicePath(service);
    if (!path)
        return nullptr;
    // The service argument carries the socket path, so two peers meet only when both resolve the
    // same private folder.
    return MakeConnection("localhost", wxString::FromUTF8(*path), wxString::FromUTF8(topic));
}

std::string CopyIpcText(const void* data, size_t size)
{
    // Null data or a size of zero returns an empty string without reading anything.
    if (!data || size == 0)
        return std::string();
    const char* bytes = static_cast<const char*>(data);
    // memchr is bounded by `size`, so no byte past the buffer is read. For example, "a\0b" with
    // size 3 finds the zero at offset 1 and gives "a"; with no zero the whole `size` is kept.
    const void* zero = std::memchr(bytes, '\0', size);
    size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
    return std::string(bytes, length);
}

bool IsIpcTextFormat(wxIPCFormat format)
{
    return format == wxIPC_TEXT || format == wxIPC_UTF8TEXT || format == wxIPC_OEMTEXT;
}

bool AdviseText(wxConnectionBase& connection, const std::string& item, const std::string& text)
{
    // size()+1 sends the zero that c_str() places after the text, so "f.png,board,camp" (16 bytes)
    // goes out as 17 bytes.
    return connection.Advise(wxString::FromUTF8(item), text.c_str(), text.size() + 1);
}

bool ExecuteText(wxConnectionBase& connection, const std::string& text)
{
    return connection.Execute(text.c_str(), text.size() + 1);
}

bool PumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // The deadline is fixed before any loop is created, so setup time counts against the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> ownLoop;
    // Declared after ownLoop, so it is destroyed first and deactivates the temporary loop before
    // that loop is deleted.
    std::optional<wxEventLoopActivator> activator;
    wxAppConsole* app = wxAppConsole::GetInstance();
    // A loop is created only when none is active; an active loop is used as it is.
    if (!active && app && app->GetTraits()) {
        ownLoop.reset(app->GetTraits()->CreateEventLoop());
        activator.emplace(ownLoop.get());
        active = ownLoop.get();
    }
    // Without any loop nothing can be dispatched, so `done` is asked once and its answer returned.
    if (!active)
        return done();
    // Checking before the first dispatch lets a predicate that is already true return without
    // waiting.
    bool result = done();
    while (!result && std::chrono::steady_clock::now() < deadline) {
        // Each round waits at most 20 ms. With the 20 ms timeout that WithEvents passes, this
        // usually means a single round before the deadline passes.
        active->DispatchTimeout(20);
        if (app)
            app->ProcessPendingEvents();
        result = done();
    }
    return result;
}

} // namespace platform::dde
