#pragma once
// The assistant's invisible main object: it holds the link to the client,
// takes the client's requests, steps the ad downloads on a 750 ms timer and
// sends the answers. The assistant has no window; this event handler plays
// the part of its hidden frame, and the single-instance marker named by the
// frame's title is held by the application.

#include "assistant/AdDownloadQueue.h"
#include "assistant/TransferSettings.h"
#include "platform/dde/DdeLink.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <string>

namespace korvanth::assistant {

class MabrelFrame;

// The link's connection on the assistant's side.
class MabrelConnection : public wxConnection {
public:
    explicit MabrelConnection(MabrelFrame* frame) : m_frame(frame) {}
    ~MabrelConnection() override;

    // Hands the request text to the frame, to be handled after this returns.
    bool OnAdvise(const wxString& topic, const wxString& item, const void* data, size_t size,
                  wxIPCFormat format) override;
    // The client went away: the assistant ends.
    bool OnDisconnect() override;

    void Detach() { m_frame = nullptr; }

private:
    MabrelFrame* m_frame;
};

class MabrelClient : public platform::dde::DdeClient {
public:
    explicit MabrelClient(MabrelFrame* frame) : m_frame(frame) {}
    wxConnectionBase* OnMakeConnection() override;

private:
    MabrelFrame* m_frame;
};

// A request from the client, queued to the frame.
class ClientCommandEvent : public wxEvent {
public:
    ClientCommandEvent(wxEventType type, int id, std::string text)
        : wxEvent(id, type), m_text(std::move(text))
    {
    }
    wxEvent* Clone() const override { return new ClientCommandEvent(*this); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

wxDECLARE_EVENT(MABREL_CLIENT_COMMAND, ClientCommandEvent);

class MabrelFrame : public wxEvtHandler {
public:
    static constexpr int TimerId = 1;
    static constexpr int ClientCommandId = 100;
    static constexpr int TimerMilliseconds = 750;

    // Builds the queue and the timer and creates the "cache" folder.
    MabrelFrame();
    ~MabrelFrame() override;

    // Connects to the client's service and starts the advise loop.
    bool Connect();

    void OnTimer(wxTimerEvent& event);
    void OnClientCommand(ClientCommandEvent& event);

    // Called by the connection.
    void PostClientCommand(const std::string& text);
    void OnConnectionLost(MabrelConnection* connection);

    // Stops the timer and ends the program's loop.
    void Close();
    bool IsClosed() const { return m_closed; }

private:
    MabrelClient m_client;
    MabrelConnection* m_connection = nullptr;
    TransferSettings m_settings;
    AdDownloadQueue m_queue;
    wxTimer m_timer;
    bool m_closed = false;

    wxDECLARE_EVENT_TABLE();
};

// Names of the link.
extern const char* const ServiceName;  // "AdServerClient"
extern const char* const TopicName;    // "AdTexture", also the advise item
extern const char* const MarkerTitle;  // "Quorvale"

} // namespace korvanth::assistant
