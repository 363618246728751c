/*
 * Splits a resource text into tokens one at a time: punctuation, words, quoted strings, integers
 * and reals, each with its line and column. Next skips blanks and both kinds of comment, then
 * picks the token by its first character, handing numbers to Number and strings to Quoted. Every
 * error token also sets m_failed, after which each call returns End. A caller therefore sees one
 * error and then the end. Advance is the only place the offset moves, which keeps line and column
 * in step with it.
 */
#include "gui/resource/ResourceLexer.h"

#include <charconv>

namespace korvanth::gui {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsWordStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsWordPart(char c)
{
    return IsWordStart(c) || IsDigit(c);
}
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// An error token carries its message in text and the position where the fault begins.
ResourceToken Failure(TextPosition at, std::string message)
{
    ResourceToken token;
    token.kind = ResourceToken::Kind::Error;
    token.text = std::move(message);
    token.at = at;
    return token;
}

} // namespace

std::string ResourceError::Describe() const
{
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + message;
}

ResourceLexer::ResourceLexer(std::string_view text) : m_text(text) {}

char ResourceLexer::Peek(std::size_t ahead) const
{
    // Returns '\0' past the end, so lookahead of one or two characters never reads outside the
    // text.
    return m_offset + ahead < m_text.size() ? m_text[m_offset + ahead] : '\0';
}

void ResourceLexer::Advance()
{
    if (m_offset >= m_text.size())
        return;
    // A newline moves to column 1 of the next line; columns count bytes, so a multi-byte UTF-8
    // character takes several columns.
    if (m_text[m_offset] == '\n') {
        ++m_at.line;
        m_at.column = 1;
    } else {
        ++m_at.column;
    }
    ++m_offset;
}

bool ResourceLexer::SkipSpace(ResourceToken& error)
{
    for (;;) {
        if (m_offset >= m_text.size())
            return true;
        const char c = Peek();
        if (IsSpace(c)) {
            Advance();
        } else if (c == '/' && Peek(1) == '/') {
            while (m_offset < m_text.size() && Peek() != '\n')
                Advance();
        } else if (c == '/' && Peek(1) == '*') {
            const TextPosition start = m_at;
            Advance();
            Advance();
            while (m_offset < m_text.size() && !(Peek() == '*' && Peek(1) == '/'))
                Advance();
            if (m_offset >= m_text.size()) {
                error = Failure(start, "unterminated comment");
                return false;
            }
            Advance();
            Advance();
        } else {
            return true;
        }
    }
}

ResourceToken ResourceLexer::Next()
{
    // Once an error has been returned, the lexer stays at End and does not scan any further.
    if (m_failed)
        return ResourceToken{ResourceToken::Kind::End, {}, 0, 0.0, m_at};
    ResourceToken error;
    if (!SkipSpace(error)) {
        m_failed = true;
        return error;
    }
    ResourceToken token;
    token.at = m_at;
    if (m_offset >= m_text.size())
        return token;

    const char c = Peek();
    auto single = [&](ResourceToken::Kind kind) {
        token.kind = kind;
        token.text = std::string(1, c);
        Advance();
        return token;
    };
    switch (c) {
    case '(': return single(ResourceToken::Kind::OpenParen);
    case ')': return single(ResourceToken::Kind::CloseParen);
    case '[': return single(ResourceToken::Kind::OpenBracket);
    case ']': return single(ResourceToken::Kind::CloseBracket);
    case ',': return single(ResourceToken::Kind::Comma);
    case '=': return single(ResourceToken::Kind::Equals);
    case '\'':
    case '"': return Quoted();
    default: break;
    }
    // A period starts a number only when a digit follows; otherwise it ends
    // a clause.
    if (IsDigit(c) || ((c == '-' || c == '+') && (IsDigit(Peek(1)) || (Peek(1) == '.' && IsDigit(Peek(2))))) ||
        (c == '.' && IsDigit(Peek(1))))
        return Number();
    // E.g. "-.5" and "+3" became numbers above, while "-x" falls through to the
    // unexpected-character error.
    if (c == '.')
        return single(ResourceToken::Kind::Period);
    if (IsWordStart(c)) {
        token.kind = ResourceToken::Kind::Word;
        const std::size_t start = m_offset;
        while (IsWordPart(Peek()))
            Advance();
        token.text = std::string(m_text.substr(start, m_offset - start));
        return token;
    }
    m_failed = true;
    // Printable ASCII is quoted in the message; any other byte is given by its decimal value.
    const bool printable = static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    return Failure(m_at, printable ? std::string("unexpected character '") + c + "'"
                                   : "unexpected byte " + std::to_string(static_cast<unsigned char>(c)));
}

ResourceToken ResourceLexer::Number()
{
    ResourceToken token;
    token.at = m_at;
    const std::size_t start = m_offset;
    if (Peek() == '-' || Peek() == '+')
        Advance();
    bool real = false;
    while (IsDigit(Peek()))
        Advance();
    // The period joins the number only when a digit follows, so in "12." the period is left to end
    // the clause.
    if (Peek() == '.' && IsDigit(Peek(1))) {
        real = true;
        Advance();
        while (IsDigit(Peek()))
            Advance();
    }
    // The exponent is taken only when digits follow it, so "3e" lexes as the integer 3 followed by
    // the word "e".
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && IsDigit(Peek(2))))) {
        real = true;
        Advance();
        if (Peek() == '-' || Peek() == '+')
            Advance();
        while (IsDigit(Peek()))
            Advance();
    }
    std::string_view digits = m_text.substr(start, m_offset - start);
    // The leading '+' is dropped because std::from_chars does not accept one.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (real) {
        token.kind = ResourceToken::Kind::Real;
        const auto [end, problem] = std::from_chars(first, last, token.real);
        // This catches values too large for the target type, e.g. an integer beyond its type's
        // range.
        if (problem != std::errc() || end != last) {
            m_failed = true;
            return Failure(token.at, "number out of range");
        }
    } else {
        token.kind = ResourceToken::Kind::Integer;
        const auto [end, problem] = std::from_chars(first, last, token.integer);
        if (problem != std::errc() || end != last) {
            m_failed = true;
            return Failure(token.at, "number out of range");
        }
    }
    // The token's text keeps the original spelling, including any '+'.
    token.text = std::string(m_text.substr(start, m_offset - start));
    return token;
}

ResourceToken ResourceLexer::Quoted()
{
    ResourceToken token;
    token.kind = ResourceToken::Kind::String;
    token.at = m_at;
    const char quote = Peek();
    Advance();
    for (;;) {
        if (m_offset >= m_text.size()) {
            m_failed = true;
            return Failure(token.at, "unterminated string");
        }
        const char c = Peek();
        if (c == quote) {
            Advance();
            return token;
        }
        // After a backslash, 'n' becomes a newline and any other character is kept as written;
        // e.g. \" gives " and \t gives 't'.
        if (c == '\\') {
            Advance();
            // A backslash at the very end goes back to the end check above and is reported as an
            // unterminated string.
            if (m_offset >= m_text.size())
                continue; // reported as unterminated
            const char escaped = Peek();
            token.text += escaped == 'n' ? '\n' : escaped;
            Advance();
            continue;
        }
        token.text += c;
        Advance();
    }
}

} // namespace korvanth::gui
