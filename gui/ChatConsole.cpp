#include "gui/ChatConsole.h"

#include <algorithm>

#include <glib.h>

#include <wx/app.h>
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

// `text` with every byte that starts no UTF-8 character replaced by U+FFFD.
std::string ValidText(std::string_view text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE)
        return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

// Bytes of the UTF-8 character starting at `at`.
std::size_t CharacterLength(std::string_view text, std::size_t at)
{
    const auto length = static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(text[at])]);
    return std::min(length, text.size() - at);
}

// The marks a console line gets for its layout alone: a zero-width space
// (a place to break a long run), the left-to-right mark at the start of a
// line, the isolates around a buddy's words.
bool IsLayoutMark(std::string_view character)
{
    return character == "\xE2\x80\x8B" || character == LeftToRightMark || character == FirstStrongIsolate ||
           character == "\xE2\x81\xA9";
}

// Appends `shown` to `line`: `written` (valid UTF-8) as the console shows
// it, with layout marks put in and some characters left out (cut, or too
// many marks on one character). The marks that are not of `written` are
// noted as layout-only; where `written` holds the same mark, it counts as
// written, which leaves the copied text the same.
void AppendShown(ConsoleLine& line, std::string_view written, std::string_view shown)
{
    const std::size_t base = line.text.size();
    line.text += shown;
    std::size_t w = 0;
    for (std::size_t s = 0; s < shown.size();) {
        const std::size_t length = CharacterLength(shown, s);
        const std::string_view character = shown.substr(s, length);
        if (written.substr(w, length) == character) {
            w += length;
            s += length;
        } else if (IsLayoutMark(character)) {
            if (!line.layoutOnly.empty() && line.layoutOnly.back().to == base + s)
                line.layoutOnly.back().to += length;
            else
                line.layoutOnly.push_back({base + s, base + s + length});
            s += length;
        } else if (w < written.size()) {
            w += CharacterLength(written, w); // left out
        } else {
            s += length;
        }
    }
}

} // namespace

ConsoleLine FormatConsoleLine(int kind, std::string_view buddyJid, std::string_view userName, std::string_view text)
{
    ConsoleLine line;
    const std::string trimmed = ValidText(platform::paths::TrimmedEnd(text));
    if (trimmed.empty())
        return line;
    // Whatever a line holds, the text view lays it out quickly.
    const BoundedText bounded = BoundConsoleText(trimmed);
    // A line cut by the bound is copied as it is shown: what it opened
    // before the cut is closed before the note of what was left out.
    const std::string written = trimmed.substr(0, bounded.cutAt) + bounded.closers;
    switch (kind) {
    case IncomingLine: {
        line.red = 0;
        line.green = 128;
        const std::string sender = ValidText(SenderName(buddyJid));
        AppendShown(line, sender, chat::IsolatedPeerText(sender));
        line.text += ": ";
        // The buddy's own words cannot turn the words around them.
        AppendShown(line, written, chat::IsolatedPeerText(bounded.text));
        break;
    }
    case OwnLine:
        line.text = ValidText(userName) + ": ";
        AppendShown(line, written, bounded.text);
        break;
    case SystemLine:
        line.green = line.blue = 0;
        line.red = 200;
        // The isolates around the texts from outside are the system's.
        AppendShown(line, chat::WithoutOuterIsolates(written), bounded.text);
        break;
    default: AppendShown(line, written, bounded.text); break;
    }
    if (bounded.leftOut > 0)
        line.text += LeftOutNote(bounded.leftOut);
    line.text += "\n";
    // A line that starts with a buddy's text still reads left to right: the
    // text view takes a line's direction from its first letter.
    if (line.text.rfind(FirstStrongIsolate, 0) == 0) {
        line.text.insert(0, LeftToRightMark);
        for (TextRange& range : line.layoutOnly) {
            range.from += LeftToRightMark.size();
            range.to += LeftToRightMark.size();
        }
        line.layoutOnly.insert(line.layoutOnly.begin(), {0, LeftToRightMark.size()});
    }
    return line;
}

std::string CopiedLine(const ConsoleLine& line)
{
    std::string copied;
    std::size_t at = 0;
    for (const TextRange& range : line.layoutOnly) {
        copied.append(line.text, at, range.from - at);
        at = range.to;
    }
    return copied + line.text.substr(at);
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
    m_transcript = std::make_unique<TranscriptView>(m_text);
    m_transcript->SetHandlers([this] { OnLaidOut(); }, [this] { OnMoved(); });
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
    // Written at the end as it is: the insertion point, the user's
    // selection and the view stay where they are.
    m_transcript->Append(line.text, line.layoutOnly, LineStyle(line.red, line.green, line.blue));
    if (m_following) {
        m_scrollPending = true;
        wxWakeUpIdle();
    }
}

std::string ChatConsole::CopiedText(long from, long to) const
{
    return m_transcript ? m_transcript->CopiedText(from, to) : std::string();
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
    m_scrolling = true;
    m_text->SetScrollPos(wxVERTICAL, scrolled + top);
    m_scrolling = false;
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
    // Once more after each move, until the view stays; a later change of
    // the layout makes the scroll due again (OnLaidOut).
    if (ScrollToNewestLine())
        m_scrollPending = false;
    else
        event.RequestMore();
}

void ChatConsole::OnLaidOut()
{
    // New text laid out, perhaps after the view was placed: placed again.
    if (m_following) {
        m_scrollPending = true;
        wxWakeUpIdle();
    }
}

void ChatConsole::OnMoved()
{
    const int top = m_text->GetScrollPos(wxVERTICAL);
    const bool up = top < m_top;
    m_top = top;
    if (m_scrolling)
        return;
    // Moved by the user or the toolkit: the view follows the newest line
    // while it shows it. While a scroll is due the console places the view,
    // whatever the toolkit did meanwhile, except after a move up: that one
    // counts at once, or a user who scrolls back while lines arrive faster
    // than the view is placed is taken back to the newest line. (The toolkit
    // moves the view only to keep the rows shown in place while it lays out
    // text, which leaves the newest line in view.)
    if (m_scrollPending && !up)
        return;
    m_following = NewestLineInView();
    if (!m_following)
        m_scrollPending = false;
}

} // namespace korvanth::gui
