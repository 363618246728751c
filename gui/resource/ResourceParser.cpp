/*
 * Turns a resource text into clauses by recursive descent, keeping one token of lookahead in
 * m_token, which Take refills from the lexer. Run reads clauses until the end or the first fault.
 * Clause reads the functor, '(', comma-separated attributes, ')' and '.'; Attribute reads a name,
 * '=' and a Value; Value recurses into List for bracketed values. Only the first fault is kept,
 * whether it is the lexer's Error token or a grammar mismatch raised by Fail, and the result
 * carries the clauses finished before it.
 */
#include "gui/resource/ResourceParser.h"

namespace korvanth::gui {

namespace {

using Kind = ResourceToken::Kind;

// Names a token for a fault message, as in "found the word dialog". A string's content is not
// shown, and other kinds are quoted with their text.
std::string Describe(const ResourceToken& token)
{
    switch (token.kind) {
    case Kind::End: return "the end of the text";
    case Kind::String: return "a string";
    case Kind::Integer:
    case Kind::Real: return "the number " + token.text;
    case Kind::Word: return "the word " + token.text;
    default: return "'" + token.text + "'";
    }
}

std::string Where(const TextPosition& at)
{
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

class Parser {
public:
    // Primes the lookahead so that m_token already holds the first token when Run looks at it.
    explicit Parser(std::string_view text) : m_lexer(text) { Take(); }

    ParsedResourceText Run()
    {
        ParsedResourceText result;
        // A clause that ends just before a lexer fault is still kept: its closing Take sets
        // m_error while Clause returns true, and only then does the loop stop on m_error.
        while (!m_error && m_token.kind != Kind::End) {
            ResourceClause clause;
            if (!Clause(clause))
                break;
            result.clauses.push_back(std::move(clause));
        }
        result.error = std::move(m_error);
        return result;
    }

private:
    void Take()
    {
        m_token = m_lexer.Next();
        // Only the first lexer fault is recorded. m_token stays an Error token, so the caller's
        // next check calls Fail, which keeps the lexer's message.
        if (m_token.kind == Kind::Error && !m_error)
            m_error = ResourceError{m_token.at, m_token.text};
    }

    // Writes, for example, "expected '=' after width, found the number 5" at the current token,
    // unless a fault is already held. It is always false, so callers can return it directly.
    bool Fail(const std::string& expected)
    {
        if (!m_error)
            m_error = ResourceError{m_token.at, expected + ", found " + Describe(m_token)};
        return false;
    }

    bool Clause(ResourceClause& clause)
    {
        if (m_token.kind != Kind::Word)
            return Fail("expected a clause name");
        clause.functor = m_token.text;
        clause.at = m_token.at;
        Take();
        if (m_token.kind != Kind::OpenParen)
            return Fail("expected '(' after " + clause.functor);
        Take();
        if (m_token.kind != Kind::CloseParen) {
            for (;;) {
                ResourceAttribute attribute;
                if (!Attribute(attribute))
                    return false;
                clause.attributes.push_back(std::move(attribute));
                if (m_token.kind == Kind::Comma) {
                    Take();
                    continue;
                }
                if (m_token.kind == Kind::CloseParen)
                    break;
                return Fail("expected ',' or ')' in the clause opened at " + Where(clause.at));
            }
        }
        Take();
        if (m_token.kind != Kind::Period)
            return Fail("expected '.' after the clause");
        Take();
        return true;
    }

    bool Attribute(ResourceAttribute& attribute)
    {
        if (m_token.kind != Kind::Word)
            return Fail("expected an attribute name");
        attribute.name = m_token.text;
        attribute.at = m_token.at;
        Take();
        if (m_token.kind != Kind::Equals)
            return Fail("expected '=' after " + attribute.name);
        Take();
        return Value(attribute.value, 0);
    }

    bool Value(ResourceValue& value, int depth)
    {
        // Set before the switch, so a list's position is that of its '['.
        value.at = m_token.at;
        switch (m_token.kind) {
        case Kind::Integer:
            value.kind = ResourceValue::Kind::Integer;
            value.integer = m_token.integer;
            break;
        case Kind::Real:
            value.kind = ResourceValue::Kind::Real;
            value.real = m_token.real;
            break;
        case Kind::Word:
            value.kind = ResourceValue::Kind::Word;
            value.text = m_token.text;
            break;
        case Kind::String:
            value.kind = ResourceValue::Kind::String;
            value.text = m_token.text;
            break;
        case Kind::OpenBracket: return List(value, depth + 1);
        default: return Fail("expected a value");
        }
        Take();
        return true;
    }

    bool List(ResourceValue& value, int depth)
    {
        value.kind = ResourceValue::Kind::List;
        // Attribute starts at depth 0, so the outermost list is depth 1 and at most
        // MaxResourceListDepth nested lists pass. The check comes before Take, so the fault points
        // at the '[' that is one level too deep.
        if (depth > MaxResourceListDepth)
            return Fail("lists nested more than " + std::to_string(MaxResourceListDepth) + " deep");
        Take();
        if (m_token.kind == Kind::CloseBracket) {
            Take();
            return true;
        }
        for (;;) {
            ResourceValue item;
            if (!Value(item, depth))
                return false;
            value.list.push_back(std::move(item));
            if (m_token.kind == Kind::Comma) {
                Take();
                continue;
            }
            if (m_token.kind == Kind::CloseBracket) {
                Take();
                return true;
            }
            return Fail("unterminated list opened at " + Where(value.at) + ": expected ',' or ']'");
        }
    }

    ResourceLexer m_lexer;
    ResourceToken m_token;
    std::optional<ResourceError> m_error;
};

} // namespace

ParsedResourceText ParseResourceText(std::string_view text)
{
    return Parser(text).Run();
}

} // namespace korvanth::gui
