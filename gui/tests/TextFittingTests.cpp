// Texts made to fit the width a window gives them, measured by a stand-in
// for the toolkit (every character ten pixels wide).

#include "gui/TextFitting.h"

#include <gtest/gtest.h>

namespace korvanth::gui::test {

// Ten characters to a line of 100 pixels: a line breaks at a space where a
// word no longer fits (the space gives way to the line end), else after the
// last folder separator of a path, else between two characters, never
// before a mark on the character before it.
TEST(TextFitting, WrappedLinesBreakAtSpacesThenAfterSeparatorsThenBetweenCharacters)
{
    const TextWidth width = [](const wxString& text) { return static_cast<int>(text.length()) * 10; };
    const struct {
        const char* text;
        const char* lines;
    } cases[] = {
        {"not sent", "not sent"},
        {"File not found: x", "File not\nfound: x"},
        {"abcdefghij klm", "abcdefghij\nklm"},
        {"\"/tmp/korvanth-gui/reprot.pdf\"", "\"/tmp/\nkorvanth-g\nui/\nreprot.pdf\n\""},
        {"C:\\pics\\holidays.jpg", "C:\\pics\\\nholidays.j\npg"},
        {"abcdefghie\xCC\x81x", "abcdefghi\ne\xCC\x81x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrappedLines(wxString::FromUTF8(c.text), width, 100).utf8_string(), c.lines) << c.text;
}

} // namespace korvanth::gui::test
