/*
 * Holds one slot per port used by stanza handling. Install stores a pointer that the slot does not
 * own, and ResetAll clears all three pointers. The accessors return each slot's object, which
 * falls back to the do-nothing classes below while nothing is installed. LinkAds forwards every ad
 * call to the process-wide AdServerLink, and CompanionLinkAds hands out a single instance of it
 * for the program to install.
 */
#include "chat/StanzaPorts.h"

#include "chat/AdServerLink.h"
#include "chat/PortSlot.h"

namespace korvanth::chat {

namespace {

// Answers as if no conversation were open: no console matches, the current buddy JID is empty (as
// while the world conversation is current), and lines and flashes are dropped.
class NoConversations final : public ConversationPort {
public:
    bool HasConsole(const std::string&) override { return false; }
    void AddIncomingLine(const std::string&, const std::string&) override {}
    void FlashConversationTab(const std::string&) override {}
    std::string GetCurrentBuddyJid() override { return ""; }
    bool IsCurrentConsole(const std::string&) override { return false; }
};

// Reports a frame that is never minimised, so callers have no reason to call Restore.
class NoFrame final : public HostFramePort {
public:
    bool IsMinimised() override { return false; }
    void Restore() override {}
};

class NoAds final : public AdServicePort {
public:
    void RequestAdTexture(const std::string&, const std::string&, const std::string&) override {}
    void SetZip(const std::string&) override {}
    void SetCountry(const std::string&) override {}
    void SetAgeGroup(const std::string&) override {}
    void SetGender(const std::string&) override {}
    void SetState(const std::string&) override {}
};

// Each call looks up AdServerLink::Instance() again rather than holding a reference to it.
class LinkAds final : public AdServicePort {
public:
    void RequestAdTexture(const std::string& file, const std::string& objectId, const std::string& campaign) override
    {
        AdServerLink::Instance().RequestAdTexture(file, objectId, campaign);
    }
    void SetZip(const std::string& v) override { AdServerLink::Instance().SetZip(v); }
    void SetCountry(const std::string& v) override { AdServerLink::Instance().SetCountry(v); }
    void SetAgeGroup(const std::string& v) override { AdServerLink::Instance().SetAgeGroup(v); }
    void SetGender(const std::string& v) override { AdServerLink::Instance().SetGender(v); }
    void SetState(const std::string& v) override { AdServerLink::Instance().SetState(v); }
};


// File-local slots whose installed pointer is set only by Install and ResetAll; the installer
// keeps the object alive.
PortSlot<ConversationPort, NoConversations> g_conversations;
PortSlot<HostFramePort, NoFrame> g_frame;
PortSlot<AdServicePort, NoAds> g_ads;

} // namespace

AdServicePort& CompanionLinkAds()
{
    // A function-local static, built on the first call and the same object for every caller.
    static LinkAds ads;
    return ads;
}

ConversationPort& StanzaPorts::Conversations() { return g_conversations.Get(); }
HostFramePort& StanzaPorts::Frame() { return g_frame.Get(); }
AdServicePort& StanzaPorts::Ads() { return g_ads.Get(); }

void StanzaPorts::Install(ConversationPort* port) { g_conversations.installed = port; }
void StanzaPorts::Install(HostFramePort* port) { g_frame.installed = port; }
void StanzaPorts::Install(AdServicePort* port) { g_ads.installed = port; }

// Needed before an installed object goes away, since the slots keep only its pointer.
void StanzaPorts::ResetAll()
{
    g_conversations.installed = nullptr;
    g_frame.installed = nullptr;
    g_ads.installed = nullptr;
}

} // namespace korvanth::chat
