#pragma once
// A quick look at received stream text, byte by byte and never twice: does
// a top-level element end in it? The stream parser parses its pending text
// only when one may have ended (or the text can never be well-formed), so a
// large stanza arriving in many chunks is not parsed again with each chunk.
//
// The scanner follows the markup only as far as needed to find element
// ends: tags (quoted attribute values may hold '>' and '/'), comments,
// CDATA sections and processing instructions. Checking that the text is
// well-formed is left to the parser; markup that can never be well-formed
// here (a '<' inside a tag, an end tag with no element open, a declaration)
// is reported like an element end, so that the parser gets to see it.

#include <string_view>

namespace korvanth::chat {

class StanzaEndScanner {
public:
    // Scans the next piece of the text; true when a top-level element ended
    // in it or markup was found that can never be well-formed.
    bool Scan(std::string_view text);
    // Back to the start of a text, outside any element.
    void Restart();

private:
    enum class State {
        Text,
        Open, // after '<'
        StartTag, // inside a start tag or empty-element tag
        Quoted, // inside a quoted attribute value
        EndTag, // inside an end tag
        Bang, // after "<!"
        CommentOpen, // after "<!-"
        Comment,
        CDataOpen, // inside "<![CDATA["
        CData,
        Instruction, // inside "<?...?>"
    };

    // One byte; true when it ends a top-level element or breaks the markup.
    bool Step(char c);
    // One byte inside markup that ends with `count` times `mark` and '>'.
    void SkipToEnd(char c, char mark, int count);

    State m_state = State::Text;
    int m_depth = 0;
    int m_matched = 0; // bytes of the current opener or terminator matched
    char m_quote = 0;
    bool m_slash = false; // the start tag's last byte so far was '/'
};

} // namespace korvanth::chat
