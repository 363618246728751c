#pragma once
// The roster: the process-wide, ordered list of buddies, found by address
// (see JidMatches: the stored address, or it followed by "/" and a resource).
// Beside the list an index from the stored address, without regard to ASCII
// case, finds a buddy without a walk over the list; what a lookup finds is
// exactly what the walk would find (the first match in list order).

#include "chat/Buddy.h"

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // the avatar file kept for it and the default scene. A listed buddy's
    // address never changes (the index is keyed by it).
    Buddy* AddBuddy(const std::string& jid, const std::string& nickname);

    // Deletes the first match; false when nothing matches.
    bool Remove(const std::string& jid);
    void RemoveAll();
    void SetAllStatus(int status);

    unsigned GetCount() const { return static_cast<unsigned>(m_buddies.size()); }
    // Null when index >= count.
    Buddy* GetBuddy(unsigned index) const;

private:
    // Hash and equality of addresses without regard to ASCII case, usable
    // with any string view (no folded copy per lookup).
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    struct Indexed {
        Buddy* buddy;
        std::uint64_t order; // grows with every add: list order
    };

    // The buddy listed under exactly this address (any case), or null.
    const Indexed* Lookup(std::string_view address) const;

    std::vector<std::unique_ptr<Buddy>> m_buddies;
    // Every buddy with a non-empty address, by that address.
    // Its nodes and keys come from a pool of their own, close together
    // rather than spread among the buddies' texts.
    std::pmr::unsynchronized_pool_resource m_indexMemory;
    std::pmr::unordered_map<std::pmr::string, Indexed, FoldedHash, FoldedEqual> m_index{&m_indexMemory};
    std::uint64_t m_added = 0;
    std::size_t m_withSlash = 0; // listed addresses with a '/' in them
};

} // namespace korvanth::chat
