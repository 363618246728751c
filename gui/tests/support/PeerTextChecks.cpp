/*
 * Checks with FriBidi how a chat line will read on the screen. The line and the wanted words
 * become code points, the words are found by logical position, and the bidirectional algorithm
 * maps each logical position to a visual one. ReadsInOrder requires the words' characters to stand
 * on consecutive visual places, and optionally not to begin left of another part. IncomingLineText
 * builds the line form of an incoming message, and ExtendedCharacters lists samples made of
 * several code points.
 */
#include "gui/tests/support/PeerTextChecks.h"

#include "chat/PeerText.h"

#include <fribidi.h>

#include <algorithm>
#include <vector>

namespace korvanth::gui::test {

namespace {

std::vector<FriBidiChar> CodePoints(const std::string& text)
{
    // One slot per byte plus one is enough, because UTF-8 never yields more code points than
    // bytes; the vector is then cut down to the count actually converted.
    std::vector<FriBidiChar> points(text.size() + 1);
    const FriBidiStrIndex count = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, text.data(),
                                                             static_cast<FriBidiStrIndex>(text.size()), points.data());
    points.resize(static_cast<std::size_t>(count));
    return points;
}

// Index of the first code point of `part` in `whole`, or -1.
long Find(const std::vector<FriBidiChar>& whole, const std::vector<FriBidiChar>& part)
{
    // An empty part counts as not found rather than found at 0.
    if (part.empty() || part.size() > whole.size())
        return -1;
    // The first match wins, so a part that appears twice is found at its first place.
    for (std::size_t at = 0; at + part.size() <= whole.size(); ++at) {
        if (std::equal(part.begin(), part.end(), whole.begin() + static_cast<long>(at)))
            return static_cast<long>(at);
    }
    return -1;
}

// The paragraph's direction as the toolkit's text view takes it: from the
// first character with a strong direction, isolated or not; left to right
// when there is none.
FriBidiParType ParagraphDirection(const std::vector<FriBidiChar>& text)
{
    // Only the first strong character decides; weak and neutral ones, including isolate marks, are
    // passed over. Arabic letters (AL) count as right to left.
    for (const FriBidiChar c : text) {
        const FriBidiCharType type = fribidi_get_bidi_type(c);
        if (type == FRIBIDI_TYPE_LTR)
            return FRIBIDI_PAR_LTR;
        if (type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL)
            return FRIBIDI_PAR_RTL;
    }
    return FRIBIDI_PAR_LTR;
}

} // namespace

std::string IncomingLineText(const std::string& name, const std::string& text)
{
    // The leading left-to-right mark is a strong character, so ParagraphDirection takes the line
    // as left to right whatever the name holds.
    return "\u200E" + chat::IsolatedPeerText(name) + ": " + chat::IsolatedPeerText(text) + "\n";
}

::testing::AssertionResult ReadsInOrder(const std::string& line, const std::string& words, const std::string& after)
{
    const std::vector<FriBidiChar> text = CodePoints(line);
    const std::vector<FriBidiChar> wanted = CodePoints(words);
    const long start = Find(text, wanted);
    if (start < 0)
        return ::testing::AssertionFailure() << "\"" << words << "\" is not in the line";
    const auto length = static_cast<FriBidiStrIndex>(text.size());
    std::vector<FriBidiStrIndex> visual(text.size());
    // The direction is passed by pointer, and log2vis may write the resolved direction back.
    FriBidiParType direction = ParagraphDirection(text);
    // Only the logical-to-visual map is requested; FriBidi returns 0 when it fails.
    if (fribidi_log2vis(text.data(), length, &direction, nullptr, visual.data(), nullptr, nullptr) == 0)
        return ::testing::AssertionFailure() << "the bidirectional algorithm failed";
    // Each character must stand one visual place to the right of the one before it. For example,
    // "abc" at logical 5 to 7 mapping to visual 9, 10, 11 reads in order, while 11, 10, 9 means it
    // is turned around.
    for (std::size_t i = 1; i < wanted.size(); ++i) {
        const auto at = static_cast<std::size_t>(start) + i;
        if (visual[at] != visual[at - 1] + 1)
            return ::testing::AssertionFailure()
                   << "\"" << words << "\" is turned around on the screen (its character " << i << " stands at "
                   << visual[at] << ", the one before at " << visual[at - 1] << ")";
    }
    if (!after.empty()) {
        const long before = Find(text, CodePoints(after));
        if (before < 0)
            return ::testing::AssertionFailure() << "\"" << after << "\" is not in the line";
        // Only the first characters are compared: the check passes when the words begin at or to
        // the right of where `after` begins.
        if (visual[static_cast<std::size_t>(before)] > visual[static_cast<std::size_t>(start)])
            return ::testing::AssertionFailure() << "\"" << words << "\" stands left of \"" << after << "\"";
    }
    return ::testing::AssertionSuccess();
}

const std::vector<ExtendedCharacter>& ExtendedCharacters()
{
    // Built once, on the first call; each string consists of several code points that its label
    // describes.
    static const std::vector<ExtendedCharacter> characters = {
        {"a Devanagari letter and its vowel sign", "\u0915\u093F"},
        {"a Thai letter and its vowel and tone marks", "\u0E01\u0E31\u0E48"},
        {"a flag", "\U0001F1E9\U0001F1EA"},
        {"a joined emoji family", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
    };
    return characters;
}

} // namespace korvanth::gui::test
