#pragma once
// The read-only transcript of one conversation: every line the user should
// read about it, coloured by its kind and prefixed with the speaker's name.
// The console is a black picture with a multi-line text control over it; it
// never removes lines. While the user has not scrolled away from the newest
// line, the console keeps it whole in view with whole lines above it: its
// top edge lies on the top of a line, never through one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/textctrl.h>

#include "gui/SkinnedImage.h"
#include "gui/TranscriptView.h"

namespace korvanth::gui {

// Kinds of console lines.
enum ConsoleLineKind : int {
    SystemLine = 0, // (200, 0, 0), no prefix
    IncomingLine = 1, // (0, 128, 255), the buddy's JID before its last '@' + ": "
    OwnLine = 2, // white, the user name + ": "
};

// One line as the console writes it: the text with its prefix and line end
// (empty: nothing is written), its colour, and the marks the system put
// into it for the layout alone (places to break a line, direction marks and
// isolates, the console's and those of a system line's writer): shown,
// never copied.
struct ConsoleLine {
    std::string text;
    unsigned char red = 255, green = 255, blue = 255;
    std::vector<TextRange> layoutOnly;
};

// What AddText writes for `text` of `kind` on a console of `buddyJid`, the
// user being `userName`: the text (bytes that are no UTF-8 replaced) without
// the white space at its end (an empty result writes nothing) and bounded
// (BoundConsoleText, with the note of what was left out; the marks that
// close what a cut left open are copied as they are shown), the prefix of its
// kind, "\n". An incoming line's text and the sender's name in its prefix
// are isolated (IsolatedPeerText). A system line's texts from outside come
// isolated by their writer (IsolatedPeerText, IsolatedPeerName): the
// isolates at its top level are layout-only (chat::WithoutOuterIsolates).
// Any other kind is white without prefix.
ConsoleLine FormatConsoleLine(int kind, std::string_view buddyJid, std::string_view userName, std::string_view text);

// `line`'s text as a copy of the whole line holds it: without its
// layout-only marks.
std::string CopiedLine(const ConsoleLine& line);

class ChatConsole : public SkinnedImage {
public:
    // A console of `size` at `position` on `parent`, named `name` ("default_console"
    // for the world conversation, "buddy_" + JID for a buddy's); its text
    // control is named `name` + "m_console_text".
    ChatConsole(wxWindow* parent, const std::string& name, const wxPoint& position, const wxSize& size);
    ~ChatConsole() override;

    // Appends one line (FormatConsoleLine, the user name being the GUI
    // connection's) in the line's colour at the end, leaving the user's
    // selection as it is. Nothing without a text control.
    void AddText(int kind, const std::string& text);

    // Whether the newest line (the last one, which every line written ends)
    // lies wholly inside the view.
    bool NewestLineInView() const;

    // Whether the view still has to be moved to the newest line: the text
    // control lays out new text in idle time, and the view follows then.
    bool ScrollPending() const { return m_scrollPending; }

    // The text control holding the transcript; null when the console could
    // not be built.
    wxTextCtrl* GetTextControl() const { return m_text; }

    // What a copy of the text control's positions [from, to) holds (the
    // clipboard's, the selection's, a drag's): the text that was written,
    // without the console's layout-only marks. "" without a text control.
    std::string CopiedText(long from, long to) const;

    // Set by the conversation manager: the buddy's nickname, and the buddy's
    // JID, which names the sender of incoming lines and is the recipient of
    // what the user sends from this conversation.
    std::string nickname;
    std::string buddyJid;

private:
    // Scrolls the view so that the newest line's bottom is inside it and its
    // top edge lies on the top of a row (the rows of the newest line when it
    // is taller than the view); true when the view already lay there.
    bool ScrollToNewestLine();
    void OnIdle(wxIdleEvent& event);
    void OnLaidOut();
    void OnMoved();

    wxTextCtrl* m_text = nullptr; // a child: deleted with the console
    std::unique_ptr<TranscriptView> m_transcript;
    // Whether the view follows the newest line, and whether it still has to
    // be scrolled there: the text control lays out new text in the
    // toolkit's own idle time, so the scrolling waits for idle events, and
    // it is due again whenever the layout changes while the view follows.
    bool m_following = true;
    bool m_scrollPending = false;
    bool m_scrolling = false; // while the console itself moves the view
    int m_top = 0; // the view's top (its scroll position) after its last move
};

} // namespace korvanth::gui
