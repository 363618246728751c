#include "gui/TextFitting.h"

#include <algorithm>
#include <vector>

#include <glib.h>

#include <wx/dc.h>

#include "chat/PeerText.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

constexpr std::string_view ZeroWidthSpace = "\xE2\x80\x8B";

// The code point starting at `at` and its length in bytes; a byte that
// starts no valid character stands for itself.
std::pair<gunichar, std::size_t> CodePointAt(std::string_view text, std::size_t at)
{
    const gunichar c = g_utf8_get_char_validated(text.data() + at, static_cast<gssize>(text.size() - at));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
        return {0xFFFD, 1};
    return {c, static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(text[at])])};
}

// Where the line may break, as far as BoundConsoleText needs to know. Only
// places every line breaker must allow count: behind a zero-width space,
// at the end of a paragraph, between a letter or digit, spaces and a letter
// or digit, and between two ideographs.
class BreakTracker {
public:
    // Called before `c` is appended: true when the line may break before it.
    bool BreaksBefore(gunichar c, bool mark, bool format) const
    {
        if (mark || format)
            return false;
        if (m_afterZeroWidthSpace || m_afterParagraphEnd)
            return true;
        if (g_unichar_isalnum(c) && m_wordThenSpace)
            return true;
        return m_afterIdeograph && g_unichar_break_type(c) == G_UNICODE_BREAK_IDEOGRAPHIC;
    }

    void Append(gunichar c, bool mark, bool format)
    {
        m_afterZeroWidthSpace = c == 0x200B;
        m_afterParagraphEnd = platform::paths::EndsLine(c);
        if (mark || format)
            return; // part of the character before
        if (c == ' ') {
            m_wordThenSpace = m_wordThenSpace || m_afterWord;
            m_afterWord = false;
        } else {
            m_afterWord = g_unichar_isalnum(c);
            m_wordThenSpace = false;
        }
        m_afterIdeograph = g_unichar_break_type(c) == G_UNICODE_BREAK_IDEOGRAPHIC;
    }

private:
    bool m_afterZeroWidthSpace = false;
    bool m_afterParagraphEnd = false;
    bool m_afterWord = false;
    bool m_wordThenSpace = false;
    bool m_afterIdeograph = false;
};

// The bound of MarksPerCharacter: told of each character of a text in turn,
// whether it is shown.
class MarkBound {
public:
    // `extends`: the character extends the one before it; `format`: it is a
    // format character, which neither counts nor ends the count.
    bool Shows(bool extends, bool format)
    {
        if (extends && m_marks >= MarksPerCharacter)
            return false;
        m_marks = extends ? m_marks + 1 : format ? m_marks : 0;
        return true;
    }

private:
    int m_marks = 0; // characters extending one character, in a row
};

bool IsFormat(gunichar c)
{
    return g_unichar_type(c) == G_UNICODE_FORMAT;
}

} // namespace

BoundedText BoundConsoleText(std::string_view text)
{
    BoundedText bounded;
    bounded.text.reserve(std::min(text.size(), 4 * ConsoleTextLimit) + 64);
    BreakTracker breaks;
    platform::paths::CharacterJoins joins;
    std::size_t kept = 0;
    std::size_t run = 0; // characters since the last place to break
    MarkBound marks;
    // Where the last character kept that extends none begins: `kept`, the
    // size of the text before it, and where the character kept before it
    // ends in `text`.
    std::size_t keptBeforeLast = 0;
    std::size_t shownBeforeLast = 0;
    std::size_t endBeforeLast = 0;
    std::size_t keptEnd = 0; // where the last character kept ends in `text`
    std::size_t at = 0;
    for (; at < text.size() && kept < ConsoleTextLimit;) {
        const auto [c, length] = CodePointAt(text, at);
        const std::string_view bytes = text.substr(at, length);
        at += length;
        const bool mark = joins.Extends(c);
        const bool format = !mark && IsFormat(c);
        if (!marks.Shows(mark, format)) {
            ++bounded.leftOut;
            continue;
        }
        if (!mark) {
            keptBeforeLast = kept;
            shownBeforeLast = bounded.text.size();
            endBeforeLast = keptEnd;
        }

        if (breaks.BreaksBefore(c, mark, format)) {
            run = 0;
        } else if (run >= UnbrokenRunLimit && !mark && c != ' ') {
            bounded.text += ZeroWidthSpace;
            run = 0;
        }
        bounded.text += bytes;
        keptEnd = at;
        breaks.Append(c, mark, format);
        ++run;
        ++kept;
    }
    bounded.cutAt = text.size();
    if (at < text.size()) {
        bounded.cutAt = keptEnd;
        // The cut falls before the last character kept when the first one
        // left out extends it (a mark on it, the second half of a flag).
        if (keptBeforeLast > 0 && joins.Extends(CodePointAt(text, at).first)) {
            bounded.leftOut += kept - keptBeforeLast;
            bounded.text.resize(shownBeforeLast);
            bounded.cutAt = endBeforeLast;
        }
        for (; at < text.size(); at += CodePointAt(text, at).second)
            ++bounded.leftOut;
        // The cut may leave an isolate, an embedding or an override of the
        // line open: closed where the line is cut, before what follows.
        bounded.closers = chat::DirectionClosers(bounded.text);
        bounded.text = chat::BalancedIsolates(bounded.text + bounded.closers);
    }
    return bounded;
}

std::string LeftOutNote(std::size_t leftOut)
{
    return " [... " + std::to_string(leftOut) + " more characters not shown]";
}

std::string WithBoundedMarks(std::string_view text)
{
    std::string bounded;
    bounded.reserve(text.size());
    platform::paths::CharacterJoins joins;
    MarkBound marks;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = CodePointAt(text, at);
        const std::string_view bytes = text.substr(at, length);
        at += length;
        // Whether it extends the one before it where that one stands, as
        // it would any character.
        const bool extends = joins.Extends(c) && platform::paths::CharacterJoins().Extends(c);
        if (marks.Shows(extends, !extends && IsFormat(c)))
            bounded += bytes;
    }
    return bounded;
}

wxString FittedLabel(const wxString& text, const wxDC& dc, int maxWidth)
{
    return FittedLabel(
        text, [&dc](const wxString& label) { return dc.GetTextExtent(label).x; }, maxWidth);
}

wxString FittedLabel(const wxString& text, const TextWidth& width, int maxWidth)
{
    if (maxWidth <= 0)
        return wxString();
    // Hardly a character is narrower than a pixel: what lies beyond
    // maxWidth characters is cut unmeasured (a text of such characters is
    // cut early, never too wide).
    const auto limit = static_cast<std::size_t>(maxWidth);
    if (text.length() <= limit && width(text) <= maxWidth)
        return text;
    // Where the text may be cut: before a character that extends none.
    std::vector<std::size_t> cuts;
    platform::paths::CharacterJoins joins;
    for (std::size_t i = 0; i < text.length() && i <= limit; ++i) {
        if (!joins.Extends(text[i].GetValue()) && i > 0)
            cuts.push_back(i);
    }
    // The longest start that fits with "..." after it.
    const auto fits = [&](std::size_t cut) { return width(text.Left(cut) + "...") <= maxWidth; };
    const auto fitting = std::partition_point(cuts.begin(), cuts.end(), fits);
    if (fitting == cuts.begin())
        return fits(0) ? wxString("...") : wxString();
    return text.Left(*(fitting - 1)) + "...";
}

wxString WrappedLines(const wxString& text, const TextWidth& width, int maxWidth)
{
    wxString wrapped;
    wxString line;
    // For each character of `line`: whether it extends the one before it.
    std::vector<bool> extends;
    const auto endLine = [&](std::size_t at, std::size_t next) {
        wrapped += line.Left(at) + "\n";
        line = line.Mid(next);
        extends.erase(extends.begin(), extends.begin() + static_cast<std::ptrdiff_t>(next));
    };
    platform::paths::CharacterJoins joins;
    for (const wxUniChar c : text) {
        const bool extending = joins.Extends(c.GetValue());
        if (!line.empty() && width(line + c) > maxWidth) {
            // A space that does not fit ends the line itself.
            if (c == ' ') {
                endLine(line.length(), line.length());
                continue;
            }
            // After the last space (taken by the line end) or separator
            // that a character of its own follows.
            for (std::size_t at = line.length(); at > 0; --at) {
                const wxUniChar before = line[at - 1];
                const bool starts = at < line.length() ? !extends[at] : !extending;
                if (starts && before == ' ' && at > 1) {
                    endLine(at - 1, at);
                    break;
                }
                if (starts && (before == '/' || before == '\\')) {
                    endLine(at, at);
                    break;
                }
            }
        }
        if (!line.empty() && width(line + c) > maxWidth) {
            // Between two characters: before this one, or before the one it
            // extends where that one with all that extends it fits a line.
            if (extending) {
                const auto base = std::find(extends.rbegin(), extends.rend(), false);
                const auto at = static_cast<std::size_t>(extends.rend() - base) - 1;
                if (base != extends.rend() && at > 0)
                    endLine(at, at);
            }
            if (!line.empty() && width(line + c) > maxWidth)
                endLine(line.length(), line.length());
        }
        line += c;
        extends.push_back(extending);
    }
    return wrapped + line;
}

wxString FittedLines(const wxString& text, const wxDC& dc, int maxWidth, int maxLines)
{
    return FittedLines(
        text, [&dc](const wxString& line) { return dc.GetTextExtent(line).x; }, maxWidth, maxLines);
}

wxString FittedLines(const wxString& text, const TextWidth& width, int maxWidth, int maxLines)
{
    // The lines, as the label would show them.
    std::vector<wxString> lines(1);
    for (std::size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (!platform::paths::EndsLine(c.GetValue())) {
            lines.back() += c;
            continue;
        }
        // A carriage return and a line feed end one line.
        if (c == '\r' && i + 1 < text.length() && text[i + 1] == '\n')
            ++i;
        lines.emplace_back();
    }
    wxString fitted;
    const std::size_t shown = std::min(lines.size(), static_cast<std::size_t>(std::max(maxLines, 0)));
    for (std::size_t line = 0; line < shown; ++line) {
        const bool cut = line + 1 == shown && shown < lines.size();
        fitted += (line > 0 ? "\n" : "") + FittedLabel(lines[line] + (cut ? "..." : ""), width, maxWidth);
    }
    return fitted;
}

} // namespace korvanth::gui
