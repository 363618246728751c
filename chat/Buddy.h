#pragma once
// One roster entry: a chat address with what the client knows about it.

#include <string>
#include <vector>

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

    // 1 online, 2 away, 3 offline.
    int GetStatus() const { return m_status; }
    void SetStatus(int status) { m_status = status; }
    bool IsOnline() const { return m_status == 1 || m_status == 2; }

    // The resources (what follows the '/' of an address; "" for the bare
    // address) from which the buddy is available, as presence tells them,
    // each with the status its last presence gave it (1 online, 2 away).
    // A resource is added online; adding it again keeps its status.
    void AddResource(const std::string& resource);
    // Only a resource that was added; true when it was.
    bool SetResourceStatus(const std::string& resource, int status);
    void RemoveResource(const std::string& resource);
    bool HasResources() const { return !m_resources.empty(); }
    void ForgetResources() { m_resources.clear(); }
    // The best status of the resources, online over away; 3 without any.
    int GetResourcesStatus() const;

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
    int m_status = 3;
    bool m_blocked = false;
    std::string m_transport;
    std::string m_avatarFile;
    std::string m_sceneFile;
    struct Resource {
        std::string name;
        int status;
    };
    std::vector<Resource> m_resources;
};

} // namespace korvanth::chat
