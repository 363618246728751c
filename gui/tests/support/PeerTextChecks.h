#pragma once
// Text from the network as the windows show it: an incoming line as a
// console holds it, and where the characters of a line end up on the
// screen, by the Unicode bidirectional algorithm as the toolkit's text
// layout runs it (FriBidi, the paragraph's direction taken from its first
// character with a strong direction), for checks that a buddy's text
// cannot turn the words around it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvanth::gui::test {

// The line a console shows for `text` from the buddy `name`: a
// left-to-right mark, the name and the text each set apart from the words
// around them, the line's end.
std::string IncomingLineText(const std::string& name, const std::string& text);

// Success when `words` occurs in `line` (one paragraph, UTF-8) and its
// characters stand on the screen left to right, one after the other; with
// `after`, also when `words` stands right of the first occurrence of `after`.
::testing::AssertionResult ReadsInOrder(const std::string& line, const std::string& words,
                                        const std::string& after = "");

// Characters with what extends them, which nothing may cut or break apart:
// a Devanagari letter with its vowel sign, a Thai letter with its vowel and
// tone marks, a flag (two regional indicators), a joined emoji family.
struct ExtendedCharacter {
    const char* what;
    std::string text; // UTF-8
};
const std::vector<ExtendedCharacter>& ExtendedCharacters();

} // namespace korvanth::gui::test
