#include "gui/ChatConsole.h"

#include <wx/font.h>

#include "chat/JabberConnection.h"
#include "chat/PeerText.h"
#include "gui/GuiPorts.h"
#include "gui/TextFitting.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

// Every line: its colour on black, "Arial" 9 points.
wxTextAttr LineStyle(unsigned char red, unsigned char green, unsigned char blue)
{
    return wxTextAttr(wxColour(red, green, blue), *wxBLACK, wxFont(wxFontInfo(9).FaceName("Arial")));
}

constexpr std::string_view FirstStrongIsolate = "\xE2\x81\xA8";
constexpr std::string_view LeftToRightMark = "\xE2\x80\x8E";

// The sender's name of an incoming line: the JID before its last '@', the
// whole JID without one.
std::string_view SenderName(std::string_view jid)
{
    const std::size_t at = jid.rfind('@');
    return at == std::string_view::npos ? jid : jid.substr(0, at);
}

} // namespace

ConsoleLine FormatConsoleLine(int kind, std::string_view buddyJid, std::string_view userName, std::string_view text)
{
    ConsoleLine line;
    const std::string trimmed = platform::paths::TrimmedEnd(text);
    if (trimmed.empty())
        return line;
    // Whatever a line holds, the text view lays it out quickly.
    BoundedText bounded = BoundConsoleText(trimmed);
    // The buddy's own words cannot turn the words around them.
    if (kind == IncomingLine)
        bounded.text = chat::IsolatedPeerText(bounded.text);
    const std::string body = bounded.text + (bounded.leftOut > 0 ? LeftOutNote(bounded.leftOut) : std::string()) + "\n";
    switch (kind) {
    case SystemLine: line = {body, 200, 0, 0}; break;
    case IncomingLine: line = {chat::IsolatedPeerText(SenderName(buddyJid)) + ": " + body, 0, 128, 255}; break;
    case OwnLine: line = {std::string(userName) + ": " + body, 255, 255, 255}; break;
    default: line = {body, 255, 255, 255}; break;
    }
    // A line that starts with a buddy's text still reads left to right: the
    // text view takes a line's direction from its first letter.
    if (line.text.rfind(FirstStrongIsolate, 0) == 0)
        line.text.insert(0, LeftToRightMark);
    return line;
}

ChatConsole::ChatConsole(wxWindow* parent, const std::string& name, const wxPoint& position, const wxSize& size)
{
    SetRequestedPosition(position);
    SetName(wxString::FromUTF8(name));
    if (size.x <= 0 || size.y <= 0)
        return;
    // A black picture of the console's size: one black pixel, scaled.
    wxImage picture(1, 1);
    picture.SetRGB(0, 0, 0, 0, 0);
    picture.Rescale(size.x, size.y);
    if (!CreatePictureControl(this, parent, name, position, picture, wxID_ANY))
        return;
    m_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(0, 0), picture.GetSize(),
                            wxBORDER_NONE | wxTE_RICH | wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator,
                            wxString::FromUTF8(name + "m_console_text"));
    m_text->SetDefaultStyle(LineStyle(255, 255, 255));
    m_text->SetInsertionPoint(0);
    m_text->SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_IDLE, &ChatConsole::OnIdle, this);
}

ChatConsole::~ChatConsole() = default;

void ChatConsole::AddText(int kind, const std::string& text)
{
    if (m_text == nullptr)
        return;
    const std::string userName = kind == OwnLine ? GuiPorts::Connection().GetUsername() : std::string();
    const ConsoleLine line = FormatConsoleLine(kind, buddyJid, userName, text);
    if (line.text.empty())
        return;
    // A view the user has scrolled away from the newest line stays where
    // it is; one that shows it follows it.
    if (!m_scrollPending)
        m_following = NewestLineInView();
    m_text->SetDefaultStyle(LineStyle(line.red, line.green, line.blue));
    // Moving the insertion point also asks the text view to bring it into
    // view, which would pull a user who scrolled back towards the end: the
    // point is moved only when the user put it elsewhere or selected text,
    // which written text would replace. Written text leaves it at the end.
    long selectedFrom = 0;
    long selectedTo = 0;
    m_text->GetSelection(&selectedFrom, &selectedTo);
    if (selectedFrom != selectedTo || m_text->GetInsertionPoint() != m_text->GetLastPosition())
        m_text->SetInsertionPointEnd();
    m_text->WriteText(wxString::FromUTF8(line.text));
    m_scrollPending = m_following;
}

bool ChatConsole::NewestLineInView() const
{
    if (m_text == nullptr)
        return false;
    // Every line ends in a line break: the newest ends where the empty row
    // after it begins.
    const int bottom = m_text->PositionToCoords(m_text->GetLastPosition()).y;
    return bottom != wxDefaultCoord && bottom <= m_text->GetClientSize().y;
}

bool ChatConsole::ScrollToNewestLine()
{
    // View coordinates: 0 is the view's top edge.
    const int scrolled = m_text->GetScrollPos(wxVERTICAL);
    const long last = m_text->GetLastPosition();
    const int bottom = m_text->PositionToCoords(last).y;
    if (bottom == wxDefaultCoord)
        return true;
    // The highest top edge that still shows the newest line's bottom, moved
    // down to the top of the row it would cut.
    const int lowest = bottom - m_text->GetClientSize().y;
    int top = -scrolled; // the start of the text, when everything fits
    if (scrolled + lowest > 0) {
        long position = 0;
        m_text->HitTest(wxPoint(0, lowest), &position);
        top = m_text->PositionToCoords(position).y;
        while (top < lowest && position < last)
            top = m_text->PositionToCoords(++position).y;
    }
    if (top == 0)
        return true;
    m_text->SetScrollPos(wxVERTICAL, scrolled + top);
    // A position the view cannot take leaves it where it was: nothing more
    // to do.
    return m_text->GetScrollPos(wxVERTICAL) == scrolled;
}

void ChatConsole::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // Hidden consoles are laid out when shown, and scrolled then.
    if (!m_scrollPending || m_text == nullptr || !m_text->IsShownOnScreen())
        return;
    // Once more after each move, until the view stays: the layout of new
    // text may still change the rows.
    if (ScrollToNewestLine())
        m_scrollPending = false;
    else
        event.RequestMore();
}

} // namespace korvanth::gui
