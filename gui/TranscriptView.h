#pragma once
// The text view under a chat console: a read-only multi-line text control
// that only ever grows at its end, with what the toolkit's text control does
// not offer.
//  - Text is appended at the end without moving the user's insertion point
//    or selection and without the view scrolling by itself. (The control's
//    own writing, with the insertion point at the end and the view at its
//    very bottom, brings the insertion point - the empty row after the last
//    line break - into view once the new text is laid out, and keeps the
//    view at its very bottom while the layout lasts, whatever the console
//    did meanwhile.)
//  - Calls when the laid-out text changes height (new text is laid out in
//    the toolkit's idle time, which may come after the program's own idle
//    handlers have run) and when the view moves.
//  - Characters appended for the layout only (places to break a line, marks
//    that keep a text's direction to itself) are shown but never copied:
//    the clipboard, the primary selection and a drag of selected text hold
//    the text without them.
// The text control must never be frozen: frozen, it lays out a stand-in
// buffer.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxTextAttr;
class wxTextCtrl;

namespace korvanth::gui {

// Bytes [from, to) of a UTF-8 text, on whole characters.
struct TextRange {
    std::size_t from = 0;
    std::size_t to = 0;
    bool operator==(const TextRange& other) const { return from == other.from && to == other.to; }
};

class TranscriptView {
public:
    // Over `text`, a multi-line rich text control, for as long as this
    // object lives (the control must outlive it).
    explicit TranscriptView(wxTextCtrl* text);
    ~TranscriptView();
    TranscriptView(const TranscriptView&) = delete;
    TranscriptView& operator=(const TranscriptView&) = delete;

    // Appends `text` (valid UTF-8; nothing otherwise) at the end in `style`;
    // the characters of `layoutOnly` (ascending ranges of `text`) are shown
    // but never copied.
    void Append(const std::string& text, const std::vector<TextRange>& layoutOnly, const wxTextAttr& style);

    // What a copy of the positions [from, to) holds: their text without the
    // layout-only characters.
    std::string CopiedText(long from, long to) const;

    // `laidOut` is called whenever the laid-out text changes height or the
    // view its size, `moved` whenever the view's top moves (whoever moved
    // it). Either may be empty.
    void SetHandlers(std::function<void()> laidOut, std::function<void()> moved);

    struct Native;

private:
    std::unique_ptr<Native> m_native;
};

} // namespace korvanth::gui
