#pragma once
// One roster entry: a chat address with what the client knows about it.

#include "chat/BuddyPresence.h"

#include <string>

namespace korvanth::chat {

class Buddy {
public:
    Buddy() = default;
    virtual ~Buddy() = default;

    // Stores the address and works out the gateway it comes through from its
    // domain (the text after the first '@'): "aim." -> "AIM" (the address is
    // kept in lower case), "icq." -> "ICQ", "msn." -> "MSN", anything else ->
    // "KOR", a buddy of the system's own server (native). Once native, a
    // buddy stays native.
    void SetJid(const std::string& jid);
    const std::string& GetJid() const { return m_jid; }

    const std::string& GetNickname() const { return m_nickname; }
    void SetNickname(const std::string& nickname) { m_nickname = nickname; }

    bool IsNative() const { return m_native; }

    // 1 online, 2 away, 3 offline: what the buddy's presence shows.
    int GetStatus() const { return m_presence.GetStatus(); }
    void SetStatus(int status) { m_presence.SetStatus(status); }
    bool IsOnline() const { return m_presence.IsOnline(); }

    // The buddy's devices and the rules of the state shown.
    BuddyPresence& Presence() { return m_presence; }
    const BuddyPresence& Presence() const { return m_presence; }

    bool IsBlocked() const { return m_blocked; }
    void SetBlocked(bool blocked) { m_blocked = blocked; }

    // "AIM", "ICQ", "MSN" or "KOR".
    const std::string& GetTransport() const { return m_transport; }

    const std::string& GetAvatarFile() const { return m_avatarFile; }
    void SetAvatarFile(const std::string& file) { m_avatarFile = file; }
    const std::string& GetSceneFile() const { return m_sceneFile; }
    void SetSceneFile(const std::string& file) { m_sceneFile = file; }

private:
    std::string m_jid;
    std::string m_nickname;
    bool m_native = false;
    BuddyPresence m_presence;
    bool m_blocked = false;
    std::string m_transport;
    std::string m_avatarFile;
    std::string m_sceneFile;
};

} // namespace korvanth::chat
