#pragma once
// The roster: the process-wide, ordered list of buddies, found by address
// (see JidMatches: the stored address, or it followed by "/" and a resource).

#include "chat/Buddy.h"

#include <memory>
#include <string>
#include <vector>

namespace korvanth::chat {

class BuddyList {
public:
    BuddyList() = default;
    virtual ~BuddyList() = default;
    BuddyList(const BuddyList&) = delete;
    BuddyList& operator=(const BuddyList&) = delete;

    static BuddyList& Instance();

    // The first buddy matching the address text, or null. Pointers from Find
    // and GetBuddy die with the buddy (Remove, RemoveAll): holders look the
    // buddy up again by address rather than keep them.
    Buddy* Find(const std::string& key) const;

    // The existing match, unchanged; otherwise a new buddy at the end, with
    // the avatar file kept for it and the default scene.
    Buddy* AddBuddy(const std::string& jid, const std::string& nickname);

    // Deletes the first match; false when nothing matches.
    bool Remove(const std::string& jid);
    void RemoveAll();
    void SetAllStatus(int status);

    unsigned GetCount() const { return static_cast<unsigned>(m_buddies.size()); }
    // Null when index >= count.
    Buddy* GetBuddy(unsigned index) const;

private:
    std::vector<std::unique_ptr<Buddy>> m_buddies;
};

} // namespace korvanth::chat
