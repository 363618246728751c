#pragma once
// Base of the handlers the stream parser runs each stanza's parse with.

#include <xercesc/sax/HandlerBase.hpp>

namespace korvanth::chat {

class StanzaHandler : public xercesc::HandlerBase {
public:
    // Called when the parser has finished with a received chunk and no
    // parse is running: work that must not run inside a parse (a modal
    // dialog) runs here.
    virtual void RunDeferred() {}
};

} // namespace korvanth::chat
