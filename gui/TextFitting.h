#pragma once
// Text from the network made to fit the windows that show it. The text view
// of a console lays a line out in one piece, and some lines take it very long
// (a line without a place to break it costs time growing with the square of
// its length, one character carrying thousands of combining marks likewise):
// a console line is therefore bounded before it is shown. A label is cut with
// an ellipsis where it would grow past the width it may take.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <wx/string.h>

class wxDC;

namespace korvanth::gui {

// Characters (code points) of a console line's text shown at most: over
// twice the longest lines people write; more are left out, with a note.
inline constexpr std::size_t ConsoleTextLimit = 10000;
// A run of this many characters without a place to break the line gets one
// (a zero-width space), so that no run costs the layout more than a short
// word does. The console shows it but leaves it out of every copy.
inline constexpr std::size_t UnbrokenRunLimit = 128;
// Characters extending one character (combining marks, joiners, joined
// emoji) shown at most; no script uses nearly as many, and the rest would
// only pile up above and below the line.
inline constexpr int MarksPerCharacter = 32;

struct BoundedText {
    std::string text; // what is shown
    std::size_t leftOut = 0; // characters not shown
    // The bytes of the text before the cut at its end (all of them when
    // nothing is cut there).
    std::size_t cutAt = 0;
    // The marks at the end of `text` that close what the text before the cut
    // leaves open (chat::DirectionClosers); a copy of the cut text holds
    // them as the row shows them.
    std::string closers;
};

// `text` (UTF-8) as a console shows it: at most ConsoleTextLimit characters
// (isolates, embeddings and overrides the cut leaves open are closed; the
// cut never falls before a character that extends the one before it,
// platform::paths::CharacterJoins),
// a zero-width space wherever UnbrokenRunLimit characters in a row offer no
// place to break the line, at most MarksPerCharacter characters extending
// one character (marks, joiners, joined emoji).
BoundedText BoundConsoleText(std::string_view text);

// What follows a text whose end was left out: " [... N more characters not shown]".
std::string LeftOutNote(std::size_t leftOut);

// `text` (UTF-8) with at most MarksPerCharacter characters extending one
// character, by the count of BoundConsoleText, the rest left out; but for a
// character joined to the one before it by a ZERO WIDTH JOINER (a joined
// emoji, a letter of a joined run) or the second half of a flag, which is
// drawn beside the one before it and starts a count of its own. For short
// texts shown whole in labels (a file name): what would pile up above and
// below the line goes, every character drawn side by side stays.
std::string WithBoundedMarks(std::string_view text);

// The width in pixels of a text as a window lays it out.
using TextWidth = std::function<int(const wxString& text)>;

// `text` as wide as `dc` measures it in its current font, or, when that is
// wider than `maxWidth` pixels, cut at its end and ended with "...". The
// cut never falls before a character that extends the one before it.
wxString FittedLabel(const wxString& text, const wxDC& dc, int maxWidth);
// The same, with the text's width as `width` measures it.
wxString FittedLabel(const wxString& text, const TextWidth& width, int maxWidth);

// `text` (one line) in lines at most `maxWidth` wide as `width` measures
// them, joined by "\n". A line ends at the last space where the next word
// no longer fits (the space itself gives way to the line end), else after
// the last '/' or '\\' (a long path goes on after one of its folders), else
// between two characters, never before one that extends the character
// before it unless that character with all that extends it is wider than a
// line.
wxString WrappedLines(const wxString& text, const TextWidth& width, int maxWidth);

// The first `maxLines` lines of `text` (ended by any character that ends a
// line, platform::paths::EndsLine), each fitted as FittedLabel fits it and ended by "\n"
// but the last; when lines are left out, the last one shown ends with "...".
wxString FittedLines(const wxString& text, const wxDC& dc, int maxWidth, int maxLines);
wxString FittedLines(const wxString& text, const TextWidth& width, int maxWidth, int maxLines);

} // namespace korvanth::gui
