/*
 * Finds, one character at a time, where a top-level element ends in XML text that may arrive in
 * pieces. The state, the element depth, the open quote and the mark counter persist across Scan
 * calls until Restart. Step reports true when an end tag brings the depth from 1 to 0, when an
 * empty element closes at depth 0, or at markup that opens nothing: a bare '<', a '<' inside a
 * tag, a stray end tag, a declaration, or a broken comment or CDATA opener. Comments, CDATA and
 * processing instructions are skipped without changing the depth.
 */
#include "chat/StanzaEndScanner.h"

#include <algorithm>

namespace korvanth::chat {

namespace {

constexpr std::string_view CDataOpener = "[CDATA[";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Assigning a fresh scanner resets every member, the depth included, to its initializer.
void StanzaEndScanner::Restart()
{
    *this = StanzaEndScanner();
}

bool StanzaEndScanner::Scan(std::string_view text)
{
    bool found = false;
    // Every character is stepped even after a hit, so the state stays right for the next chunk.
    for (const char c : text) {
        if (Step(c))
            found = true;
    }
    return found;
}

bool StanzaEndScanner::Step(char c)
{
    switch (m_state) {
    case State::Text:
        if (c == '<')
            m_state = State::Open;
        return false;
    case State::Open:
        // Resets the counters for whatever tag, comment or CDATA begins here.
        m_matched = 0;
        m_slash = false;
        if (c == '/') {
            m_state = State::EndTag;
        } else if (c == '!') {
            m_state = State::Bang;
        } else if (c == '?') {
            m_state = State::Instruction;
        } else if (c == '<' || c == '>' || IsSpace(c)) {
            m_state = c == '<' ? State::Open : State::Text;
            return true;
        } else {
            m_state = State::StartTag;
        }
        return false;
    case State::StartTag:
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = State::Quoted;
        } else if (c == '>') {
            m_state = State::Text;
            if (!m_slash) {
                ++m_depth;
                return false;
            }
            // "/>" completes a stanza only at depth 0. In "<a><b/>" the depth stays 1.
            return m_depth == 0; // an empty element
        } else if (c == '<') {
            m_state = State::Open;
            // A '<' inside a tag is reported, and scanning restarts at that '<'.
            return true;
        }
        // Only the character right before '>' decides emptiness, so "<a/ b>" counts as a start
        // tag.
        m_slash = c == '/';
        return false;
    case State::Quoted:
        if (c == m_quote) {
            m_state = State::StartTag;
            m_slash = false;
        } else if (c == '<') {
            m_state = State::Open;
            return true;
        }
        return false;
    case State::EndTag:
        if (c == '<') {
            m_state = State::Open;
            return true;
        }
        if (c != '>')
            return false;
        m_state = State::Text;
        if (m_depth == 0)
            return true; // no element to end
        // An end tag completes a stanza only when it takes the depth from 1 to 0.
        return --m_depth == 0;
    case State::Bang:
        if (c == '-') {
            m_state = State::CommentOpen;
            return false;
        }
        if (c == CDataOpener[0]) {
            m_state = State::CDataOpen;
            m_matched = 1;
            return false;
        }
        // Anything after "<!" other than '-' or '[' is reported.
        m_state = State::Text; // a declaration: never inside the stream
        return true;
    case State::CommentOpen:
        if (c == '-') {
            m_state = State::Comment;
            return false;
        }
        m_state = State::Text;
        return true;
    case State::Comment:
        SkipToEnd(c, '-', 2); // "-->"
        return false;
    case State::CDataOpen:
        // m_matched indexes the next expected character of "[CDATA[". Any mismatch is reported.
        if (c != CDataOpener[static_cast<std::size_t>(m_matched)]) {
            m_state = State::Text;
            return true;
        }
        if (++m_matched == static_cast<int>(CDataOpener.size())) {
            m_state = State::CData;
            m_matched = 0;
        }
        return false;
    case State::CData:
        SkipToEnd(c, ']', 2); // "]]>"
        return false;
    case State::Instruction:
        SkipToEnd(c, '?', 1); // "?>"
        return false;
    }
    return false;
}

// Marks are counted up to `count`, so "--->" and "]]]>" still end the section. A '>' after too few
// marks, or any other character, resets the count.
void StanzaEndScanner::SkipToEnd(char c, char mark, int count)
{
    if (c == mark)
        m_matched = std::min(m_matched + 1, count);
    else if (c == '>' && m_matched == count)
        m_state = State::Text;
    else
        m_matched = 0;
}

} // namespace korvanth::chat
