#include "chat/PeerText.h"

#include "platform/paths/TextRules.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace korvanth::chat {

namespace {

// UTF-8 of the marks: LRI, RLI and FSI open an isolate, PDI closes one.
constexpr std::string_view FirstStrongIsolate = "\xE2\x81\xA8";
constexpr char32_t FirstStrongIsolateMark = 0x2068;
constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr std::string_view PopDirectionalIsolate = "\xE2\x81\xA9";

// The length in bytes of the character starting at `at` and its code
// point; a byte that starts no well-formed character is one character of
// its own (U+FFFD).
std::pair<std::size_t, char32_t> CharacterAt(std::string_view text, std::size_t at)
{
    char32_t c = 0;
    const std::size_t length = platform::paths::DecodeUtf8(text, at, c);
    return length == 0 ? std::pair<std::size_t, char32_t>{1, ReplacementCharacter}
                       : std::pair<std::size_t, char32_t>{length, c};
}

// A character the direction of text never carries over: one that ends a
// line, or an information separator (0x1C to 0x1E), which ends a paragraph
// of direction though no line ends there.
bool IsSeparator(char32_t c)
{
    return platform::paths::EndsLine(c) || (c >= 0x1C && c <= 0x1E);
}

// LRE, RLE, LRO and RLO open an embedding or an override, PDF closes one.
constexpr char32_t PopDirectionalFormatting = 0x202C;
constexpr std::string_view PopDirectionalFormattingText = "\xE2\x80\xAC";

bool IsEmbeddingMark(char32_t c)
{
    return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E;
}

// +1 for a mark opening an isolate (LRI, RLI, FSI), -1 for the one closing
// it (PDI), else 0.
int IsolateMark(char32_t c)
{
    if (c >= 0x2066 && c <= 0x2068)
        return 1;
    return c == 0x2069 ? -1 : 0;
}

// Appends one paragraph with its isolates balanced. It is read character by
// character, and a byte that starts no well-formed character is shown as
// U+FFFD: a mark dropped here could otherwise join the bytes around it into
// a new one.
void AppendBalanced(std::string& out, std::string_view paragraph)
{
    int open = 0;
    for (std::size_t i = 0; i < paragraph.size();) {
        const auto [length, c] = CharacterAt(paragraph, i);
        const int mark = IsolateMark(c);
        if (c == ReplacementCharacter) {
            out += "\xEF\xBF\xBD";
        } else if (mark >= 0 || open > 0) {
            // A closer that closes nothing of this text's would close ours.
            open += mark;
            out.append(paragraph, i, length);
        }
        i += length;
    }
    for (; open > 0; --open)
        out += PopDirectionalIsolate;
}

// Calls `paragraph` for each run between separators and `separator` for
// each separator, in order.
template <class Paragraph, class Separator>
void ForEachParagraph(std::string_view text, Paragraph&& paragraph, Separator&& separator)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto [length, c] = CharacterAt(text, i);
        if (!IsSeparator(c)) {
            i += length;
            continue;
        }
        paragraph(text.substr(start, i - start));
        separator(text.substr(i, length));
        i += length;
        start = i;
    }
    paragraph(text.substr(start));
}

} // namespace

std::string ShortenedPeerName(std::string_view name)
{
    // The start of every character kept, and of the first one left out,
    // each with whether it extends the character before it.
    std::vector<std::pair<std::size_t, bool>> starts;
    platform::paths::CharacterJoins joins;
    std::size_t at = 0;
    while (at < name.size() && starts.size() <= ShownNameLimit) {
        const auto [length, c] = CharacterAt(name, at);
        starts.emplace_back(at, joins.Extends(c));
        at += length;
    }
    if (starts.size() <= ShownNameLimit)
        return std::string(name);
    // Back from the first character left out while it extends the one
    // before it.
    std::size_t cut = ShownNameLimit;
    while (cut > 0 && starts[cut].second)
        --cut;
    // A name that is one character with marks up to the limit keeps them.
    if (cut == 0)
        cut = ShownNameLimit;
    std::string shortened(name.substr(0, starts[cut].first));
    shortened += "...";
    return shortened;
}

std::string IsolatedPeerName(std::string_view name)
{
    return IsolatedPeerText(ShortenedPeerName(name));
}

std::string IsolatedPeerText(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 6);
    ForEachParagraph(
        text,
        [&out](std::string_view paragraph) {
            if (paragraph.empty())
                return;
            out += FirstStrongIsolate;
            AppendBalanced(out, paragraph);
            out += PopDirectionalIsolate;
        },
        [&out](std::string_view separator) { out += separator; });
    return out;
}

std::string BalancedIsolates(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachParagraph(
        text, [&out](std::string_view paragraph) { AppendBalanced(out, paragraph); },
        [&out](std::string_view separator) { out += separator; });
    return out;
}

std::string DirectionClosers(std::string_view text)
{
    // What is open, innermost last: true for an isolate.
    std::vector<bool> open;
    ForEachParagraph(
        text,
        [&open](std::string_view paragraph) {
            open.clear();
            for (std::size_t i = 0; i < paragraph.size();) {
                const auto [length, c] = CharacterAt(paragraph, i);
                i += length;
                if (const int mark = IsolateMark(c); mark > 0) {
                    open.push_back(true);
                } else if (mark < 0) {
                    const auto isolate = std::find(open.rbegin(), open.rend(), true);
                    if (isolate != open.rend())
                        open.erase(std::prev(isolate.base()), open.end());
                } else if (IsEmbeddingMark(c)) {
                    open.push_back(false);
                } else if (c == PopDirectionalFormatting && !open.empty() && !open.back()) {
                    open.pop_back();
                }
            }
        },
        [](std::string_view) {});
    std::string closers;
    for (auto mark = open.rbegin(); mark != open.rend(); ++mark)
        closers += *mark ? PopDirectionalIsolate : PopDirectionalFormattingText;
    return closers;
}

std::string OneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = platform::paths::DecodeUtf8(text, i, c);
        if (length == 0) {
            line += text[i++]; // a byte that starts no character
            continue;
        }
        if (platform::paths::EndsLine(c))
            line += ' ';
        else
            line.append(text, i, length);
        i += length;
    }
    return line;
}

std::string WithoutOuterIsolates(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    ForEachParagraph(
        line,
        [&out](std::string_view paragraph) {
            int open = 0; // isolates open here
            bool outerIsSystems = false; // the outermost of them
            for (std::size_t i = 0; i < paragraph.size();) {
                const auto [length, c] = CharacterAt(paragraph, i);
                const int mark = IsolateMark(c);
                bool systems = false;
                if (mark > 0 && open == 0) {
                    outerIsSystems = c == FirstStrongIsolateMark;
                    systems = outerIsSystems;
                } else if (mark < 0 && open == 1) {
                    systems = outerIsSystems;
                }
                open = std::max(0, open + mark);
                if (!systems)
                    out.append(paragraph, i, length);
                i += length;
            }
        },
        [&out](std::string_view separator) { out += separator; });
    return out;
}

} // namespace korvanth::chat
