#pragma once
// Where the text of a chat console lies in a picture of it, by colour: what
// the console tests read from a grab of the screen to tell whether a line is
// whole or cut by the console's edges.

#include <string>

#include <wx/image.h>

namespace korvanth::gui::test {

// The first and last pixel row of a picture of a console holding text of one
// colour, or nothing.
struct TextRows {
    int first = -1;
    int last = -1;
    bool Shown() const { return first >= 0; }
    // Whole: no edge of the console cuts through the text.
    bool WholeIn(const wxImage& console) const { return Shown() && first > 0 && last < console.GetHeight() - 1; }
};

// The console's colours of text: own lines, incoming lines, any text.
enum class Ink { White, Blue, Any };

// The rows of `console` holding text of `ink` (of any brightness: text is
// smoothed onto the black). The right end, where the toolkit may show a
// scroll indicator, is left out.
TextRows RowsOf(const wxImage& console, Ink ink);

// "rows 3-17", or "not shown".
std::string RowsText(const TextRows& rows);

} // namespace korvanth::gui::test
