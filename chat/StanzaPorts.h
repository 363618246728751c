#pragma once
// What the handling of incoming stanzas needs outside the chat module beyond
// ChatPorts: the conversations (open consoles, the current one, tab
// flashing), the host frame, and the companion link's ad and profile side.
// Same rules as ChatPorts: installed objects are not owned, nothing
// installed means a quiet default (no conversations, the frame is never
// minimised, requests are dropped).

#include <string>

namespace korvanth::chat {

// The conversation manager, addressed by buddy JID.
class ConversationPort {
public:
    virtual ~ConversationPort() = default;
    // True when a buddy conversation's console matches the JID text.
    virtual bool HasConsole(const std::string& jid) = 0;
    // An incoming line (kind 1) on the console matching the JID text.
    virtual void AddIncomingLine(const std::string& jid, const std::string& text) = 0;
    virtual void FlashConversationTab(const std::string& buddyJid) = 0;
    // The stored JID of the current conversation's buddy; "" while the world
    // conversation is current.
    virtual std::string GetCurrentBuddyJid() = 0;
    // True when the console matching the JID text is the current console.
    virtual bool IsCurrentConsole(const std::string& jid) = 0;
};

// The host frame of the windows.
class HostFramePort {
public:
    virtual ~HostFramePort() = default;
    virtual bool IsMinimised() = 0;
    // Un-minimises, shows and raises the frame.
    virtual void Restore() = 0;
};

// The companion link's ad requests and the ad rotation's user profile.
class AdServicePort {
public:
    virtual ~AdServicePort() = default;
    virtual void RequestAdTexture(const std::string& file, const std::string& objectId,
                                  const std::string& campaign) = 0;
    virtual void SetZip(const std::string& value) = 0;
    virtual void SetCountry(const std::string& value) = 0;
    virtual void SetAgeGroup(const std::string& value) = 0;
    virtual void SetGender(const std::string& value) = 0;
    virtual void SetState(const std::string& value) = 0;
};

// The ad side of the process-wide companion link (AdServerLink), for the
// program to install.
AdServicePort& CompanionLinkAds();

class StanzaPorts {
public:
    static ConversationPort& Conversations();
    static HostFramePort& Frame();
    static AdServicePort& Ads();

    static void Install(ConversationPort* port);
    static void Install(HostFramePort* port);
    static void Install(AdServicePort* port);
    static void ResetAll();
};

} // namespace korvanth::chat
