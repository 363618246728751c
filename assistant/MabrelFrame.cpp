/*
 * Links the assistant to the client over DDE and turns the client's texts into work. The
 * connection copies each advised text and queues it as an event, so the frame handles it later on
 * its own loop; uploads and downloads run at once in that handler, while ad file names go to the
 * download queue. The 750 ms timer steps that queue and sends each finished answer back with
 * ExecuteText. Connection and frame point at each other, and whichever goes first clears the
 * other's pointer; Close runs once and ends the main loop.
 */
#include "assistant/MabrelFrame.h"

#include "assistant/AssistantLog.h"
#include "assistant/FtpTransfers.h"
#include "assistant/TransferNames.h"
#include "client/base/StringUtil.h"
#include "platform/paths/Paths.h"

#include <wx/app.h>
#include <wx/log.h>

namespace korvanth::assistant {

const char* const ServiceName = "AdServerClient";
const char* const TopicName = "AdTexture";
const char* const MarkerTitle = "Quorvale";

wxDEFINE_EVENT(MABREL_CLIENT_COMMAND, ClientCommandEvent);

wxBEGIN_EVENT_TABLE(MabrelFrame, wxEvtHandler)
    EVT_TIMER(MabrelFrame::TimerId, MabrelFrame::OnTimer)
    wx__DECLARE_EVT1(MABREL_CLIENT_COMMAND, MabrelFrame::ClientCommandId,
                     wxEVENT_HANDLER_CAST(void (wxEvtHandler::*)(ClientCommandEvent&),
                                          MabrelFrame::OnClientCommand))
wxEND_EVENT_TABLE()

// ------------------------------------------------------------ connection

MabrelConnection::~MabrelConnection() = default;

bool MabrelConnection::OnAdvise(const wxString&, const wxString&, const void* data, size_t size,
                                wxIPCFormat format)
{
    // The text is copied out of the callback's buffer before the event is queued.
    if (m_frame && platform::dde::IsIpcTextFormat(format))
        m_frame->PostClientCommand(platform::dde::CopyIpcText(data, size));
    return false;
}

bool MabrelConnection::OnDisconnect()
{
    // The frame forgets this connection before it is deleted here, so the frame never touches it
    // afterwards.
    MabrelFrame* frame = m_frame;
    m_frame = nullptr;
    if (frame)
        frame->OnConnectionLost(this);
    delete this;
    return true;
}

wxConnectionBase* MabrelClient::OnMakeConnection()
{
    // Every connection is built here with the frame pointer, which makes the cast in Connect hold.
    return new MabrelConnection(m_frame);
}

// ------------------------------------------------------------ frame

MabrelFrame::MabrelFrame()
    : m_client(this), m_settings(TransferSettings::Load()), m_queue("cache", m_settings.webHost),
      m_timer(this, TimerId)
{
    m_timer.Start(TimerMilliseconds);
    platform::paths::CreateDirectory("cache");
}

MabrelFrame::~MabrelFrame()
{
    // The timer stops first, so no tick reaches a frame being torn down.
    m_timer.Stop();
    if (m_connection) {
        // The client learns at once that the assistant is gone.
        MabrelConnection* connection = m_connection;
        m_connection = nullptr;
        // Detached before disconnecting, so the connection no longer calls back into this frame;
        // the frame then deletes it itself.
        connection->Detach();
        connection->Disconnect();
        delete connection;
    }
}

bool MabrelFrame::Connect()
{
    // Silences wx log messages while connecting, e.g. when no client runs and Connect returns
    // null.
    wxLogNull noLog;
    wxConnectionBase* connection = m_client.Connect(ServiceName, TopicName);
    if (!connection)
        return false;
    m_connection = static_cast<MabrelConnection*>(connection);
    // If the advise loop cannot start, Connect fails and the application ends.
    return m_connection->StartAdvise(TopicName);
}

void MabrelFrame::PostClientCommand(const std::string& text)
{
    QueueEvent(new ClientCommandEvent(MABREL_CLIENT_COMMAND, ClientCommandId, text));
}

void MabrelFrame::OnConnectionLost(MabrelConnection* connection)
{
    if (m_connection == connection)
        m_connection = nullptr;
    Close();
}

void MabrelFrame::Close()
{
    // Later calls, and events still queued after closing, find m_closed set and do nothing.
    if (m_closed)
        return;
    m_closed = true;
    m_timer.Stop();
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ExitMainLoop();
}

void MabrelFrame::OnClientCommand(ClientCommandEvent& event)
{
    if (m_closed)
        return;
    // E.g. "DL,a.jpg,cache/a.jpg" gives a download of a.jpg, and "pic.jpg,node7,spring" queues an
    // ad picture; fields past the third are ignored.
    const auto fields = client::SplitString(event.Text().c_str(), ',');
    if (fields.size() < 3) {
        WriteLogLine("Request dropped: " + std::to_string(fields.size()) + " fields");
        return;
    }
    if (fields[0] == "UL") {
        auto answer = FtpUpload(m_settings, fields[1], fields[2]);
        if (answer && m_connection)
            platform::dde::ExecuteText(*m_connection, *answer);
    } else if (fields[0] == "DL") {
        // The result is not sent back; a failure shows only in the debug line.
        FtpDownload(m_settings, fields[1], fields[2]);
    } else if (IsPlainFileName(fields[0])) {
        m_queue.Add(fields[0], fields[1], fields[2]);
    } else {
        WriteLogLine("Request dropped: bad file name");
    }
}

void MabrelFrame::OnTimer(wxTimerEvent&)
{
    if (m_closed)
        return;
    wxLogNull noLog;
    std::string answer;
    // A failed job empties the queue and ends the assistant.
    if (!m_queue.Process(answer)) {
        Close();
        return;
    }
    // The answer stays empty unless a job finished on this tick.
    if (!answer.empty() && m_connection)
        platform::dde::ExecuteText(*m_connection, answer);
}

} // namespace korvanth::assistant
