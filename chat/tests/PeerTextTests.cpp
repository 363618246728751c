// A buddy's name as the system's own lines show it: cut to a length a line
// can hold, never inside a character or between a character and its marks.

#include "chat/PeerText.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanth::chat::test {
namespace {

std::string Repeated(const std::string& text, std::size_t count)
{
    std::string repeated;
    for (std::size_t i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

TEST(PeerName, ALongNameIsCutBetweenWholeCharactersWithAnEllipsis)
{
    const std::string a255 = Repeated("a", 255);
    const std::string acute = "\xCC\x81"; // U+0301, a combining mark
    const std::string joiner = "\xE2\x80\x8D"; // U+200D
    const std::string man = "\xF0\x9F\x91\xA8";
    const std::string woman = "\xF0\x9F\x91\xA9";
    const std::string clef = "\xF0\x9D\x84\x9E"; // four bytes
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"short", "Bob", "Bob"},
        {"empty", "", ""},
        {"exactly at the limit", a255 + "z", a255 + "z"},
        {"one character over", a255 + "zy", a255 + "z..."},
        {"characters of four bytes", Repeated(clef, 20000), Repeated(clef, 256) + "..."},
        {"accented letters of two bytes", Repeated("\xC3\xA9", 300), Repeated("\xC3\xA9", 256) + "..."},
        {"a mark on the last character kept", a255 + "e" + acute + "xyz", a255 + "..."},
        {"marks end before the cut", Repeated("a", 253) + "e" + acute + "xyz",
         Repeated("a", 253) + "e" + acute + "x..."},
        {"a joined sequence across the cut", Repeated("a", 254) + man + joiner + woman + "x",
         Repeated("a", 254) + "..."},
        {"a joiner as the first character left out", a255 + man + joiner + woman, a255 + "..."},
        {"a variation selector", a255 + "\xE2\x9D\xA4\xEF\xB8\x8F" + "x", a255 + "..."},
        {"a skin tone", a255 + "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" + "x", a255 + "..."},
        {"one character with more marks than the limit", "e" + Repeated(acute, 300),
         "e" + Repeated(acute, 255) + "..."},
        {"bytes that form no character", Repeated("\xFF", 300), Repeated("\xFF", 256) + "..."},
        {"a character cut short by the end", a255 + "z\xE2\x82", a255 + "z..."},
        // Characters that extend the one before them by the shared rule.
        {"a Devanagari letter and its vowel sign", a255 + "\xE0\xA4\x95\xE0\xA4\xBF" + "x", a255 + "..."},
        {"a Thai letter and its vowel and tone marks", a255 + "\xE0\xB8\x81\xE0\xB8\xB1\xE0\xB9\x88" + "x",
         a255 + "..."},
        {"a flag across the cut", a255 + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" + "x", a255 + "..."},
        {"flags in a row pair up from the first", Repeated("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 200),
         Repeated("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 128) + "..."},
        {"flags after one letter", "a" + Repeated("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 200),
         "a" + Repeated("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 127) + "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenedPeerName(c.name), c.shown) << c.what;
}

TEST(PeerName, TheCutNameIsSetApartAndItsOpenIsolatesClosed)
{
    // A right-to-left isolate opened in the name and closed only after the cut.
    const std::string rightToLeftIsolate = "\xE2\x81\xA7";
    const std::string name = rightToLeftIsolate + Repeated("\xD7\x90", 400) + "\xE2\x81\xA9";
    EXPECT_EQ(IsolatedPeerName(name),
              "\xE2\x81\xA8" + rightToLeftIsolate + Repeated("\xD7\x90", 255) + "...\xE2\x81\xA9\xE2\x81\xA9");
    EXPECT_EQ(IsolatedPeerName("Bob"), "\xE2\x81\xA8"
                                       "Bob\xE2\x81\xA9");
}

// A line of the system's own words around a text from outside, read back
// as written: the isolates the line's writer put around the text go, the
// text's own stay (as balanced), whatever the text tries.
TEST(PeerName, TheSystemsIsolatesComeOffALineAndTheSendersStay)
{
    const std::string fsi = "\xE2\x81\xA8", lri = "\xE2\x81\xA6", rli = "\xE2\x81\xA7", pdi = "\xE2\x81\xA9";
    const struct {
        const char* what;
        std::string text;
    } texts[] = {
        {"a link", "https://example.org/a?b=c"},
        {"isolates of its own", "a " + fsi + "b" + pdi + " " + rli + "c" + pdi},
        {"isolates at the very ends", fsi + fsi + "x" + pdi + pdi},
        {"closers that close nothing", pdi + pdi + "x" + fsi},
        {"an isolate left open", "x " + lri + "y"},
        {"two paragraphs", "first " + fsi + "one\nsecond" + pdi},
        {"empty", ""},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(WithoutOuterIsolates("User " + IsolatedPeerName(t.text) + " now online"),
                  "User " + BalancedIsolates(ShortenedPeerName(t.text)) + " now online");
        EXPECT_EQ(WithoutOuterIsolates(IsolatedPeerText(t.text) + ": " + IsolatedPeerText(t.text)),
                  BalancedIsolates(t.text) + ": " + BalancedIsolates(t.text));
    }
    // Isolates in a line's own words that are no first strong isolate, and
    // closers that close nothing, are not the system's.
    EXPECT_EQ(WithoutOuterIsolates(lri + "a" + pdi + pdi + fsi + "b" + pdi), lri + "a" + pdi + pdi + "b");
}

// What closes a text cut short: its open isolates, embeddings and overrides,
// innermost first, paired as the text view pairs them.
TEST(PeerName, WhatACutTextLeavesOpenIsClosedInnermostFirst)
{
    const std::string rlo = "\xE2\x80\xAE", rle = "\xE2\x80\xAB", pdf = "\xE2\x80\xAC";
    const std::string rli = "\xE2\x81\xA7", fsi = "\xE2\x81\xA8", pdi = "\xE2\x81\xA9";
    const struct {
        const char* what;
        std::string text;
        std::string closers;
    } cases[] = {
        {"nothing opened", "plain", ""},
        {"an override closed", rlo + "x" + pdf, ""},
        {"an isolate inside an override", rlo + "x" + rli + "y", pdi + pdf},
        {"an embedding inside an isolate", fsi + "x" + rle + "y", pdf + pdi},
        {"a closer of an embedding cannot reach out of an isolate", rlo + rli + "x" + pdf, pdi + pdf},
        {"a closer of an isolate closes what was opened inside it", rli + "x" + rlo + "y" + pdi, ""},
        {"closers that close nothing", pdi + pdf + rle + "x", pdf},
        {"only the last paragraph", rli + "x\n" + rlo + "y", pdf},
        {"an information separator ends a paragraph", rli + "x\x1E" + "y", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectionClosers(c.text), c.closers) << c.what;
}

} // namespace
} // namespace korvanth::chat::test
