#pragma once
// The tokens of the dialog resource texts: words (bare identifiers such as
// dialog or wxSWISS), integers and reals with an optional sign, strings in
// single or double quotes (escapes \\ \' \" \n), and the punctuation
// ( ) [ ] , = . of clauses and lists. Comments (/* ... */ and // to the end
// of the line) and white space separate tokens. Pure text handling, no
// toolkit; it never throws: a text it cannot read gives an Error token.

#include <string>
#include <string_view>

namespace korvanth::gui {

// 1-based line and column (columns count bytes).
struct TextPosition {
    int line = 1;
    int column = 1;
    bool operator==(const TextPosition&) const = default;
};

// What is wrong with a text, and where.
struct ResourceError {
    TextPosition at;
    std::string message;
    // "line L, column C: message".
    std::string Describe() const;
};

struct ResourceToken {
    enum class Kind {
        Word,
        Integer,
        Real,
        String,
        OpenParen,
        CloseParen,
        OpenBracket,
        CloseBracket,
        Comma,
        Equals,
        Period,
        End,
        Error // `text` holds the message
    };
    Kind kind = Kind::End;
    std::string text; // a word, a string's content (escapes resolved), or the error
    long long integer = 0;
    double real = 0.0;
    TextPosition at;
};

class ResourceLexer {
public:
    // The text is not copied: it must outlive the lexer.
    explicit ResourceLexer(std::string_view text);

    // The next token; End at the end of the text, and again after it. After
    // an Error token the lexer gives End.
    ResourceToken Next();

private:
    char Peek(std::size_t ahead = 0) const;
    void Advance();
    // Skips white space and comments; false (with `error` set) for a
    // comment that never ends.
    bool SkipSpace(ResourceToken& error);
    ResourceToken Number();
    ResourceToken Quoted();

    std::string_view m_text;
    std::size_t m_offset = 0;
    TextPosition m_at;
    bool m_failed = false;
};

} // namespace korvanth::gui
