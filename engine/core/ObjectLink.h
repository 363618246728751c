#pragma once
// One per object created during a load: the link IDs its Load recorded, given
// back in the same order to its Link.

#include <cstdint>
#include <vector>

namespace Tnx {

class Object;

class ObjectLink {
public:
    explicit ObjectLink(Object* object) : m_object(object) {}

    void AddLinkId(std::uint32_t id) { m_ids.push_back(id); }
    // The next recorded ID; 0 (no object) once all have been taken.
    std::uint32_t NextLinkId()
    {
        return m_next < m_ids.size() ? m_ids[m_next++] : 0;
    }
    int GetLinkIdCount() const { return static_cast<int>(m_ids.size()); }

    Object* GetObject() const { return m_object; }
    void SetObject(Object* object) { m_object = object; }

private:
    Object* m_object;
    std::size_t m_next = 0;
    std::vector<std::uint32_t> m_ids;
};

} // namespace Tnx
