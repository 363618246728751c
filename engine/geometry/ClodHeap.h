#pragma once
// The array min-heap of edge candidates that both edge-collapse builders
// share, so that their outputs can be compared bit for bit. Its tie rules
// shape the collapse order: sifting down takes the left child unless the
// right one is strictly cheaper, and an entry moves only past strictly
// greater (up) or strictly smaller (down) metrics. Every move writes the
// candidate's position through the indexer (-1 once it has left).
//
// Handle names a candidate (a pointer or a number); Indexer is called with a
// handle and returns a reference to that candidate's position.

#include <cassert>
#include <vector>

namespace Tnx {

template <class Handle, class Indexer>
class ClodHeap {
public:
    explicit ClodHeap(Indexer indexer = Indexer()) : m_indexer(indexer) {}

    int GetQuantity() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    Handle GetTop() const { return m_entries.front().handle; }
    float GetMetric(int position) const { return m_entries[static_cast<std::size_t>(position)].metric; }
    void Reserve(int quantity) { m_entries.reserve(static_cast<std::size_t>(quantity)); }

    // Candidates in their given order, then sifted down from the last parent
    // to the root.
    void Initialize(const std::vector<Handle>& candidates, const std::vector<float>& metrics)
    {
        m_entries.clear();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            m_entries.push_back({metrics[i], candidates[i]});
            m_indexer(candidates[i]) = static_cast<int>(i);
        }
        const int last = GetQuantity() - 1;
        if (last < 0) return;
        for (int i = last / 2; i >= 0; --i) SiftDown(i, last);
    }

    // Appends the candidate and sifts it up.
    void Insert(Handle candidate, float metric)
    {
        m_entries.push_back({metric, candidate});
        m_indexer(candidate) = GetQuantity() - 1;
        SiftUp(GetQuantity() - 1);
    }

    // The last entry takes the root's place and sifts down over the rest.
    void RemoveTop()
    {
        const Handle top = m_entries.front().handle;
        const int last = GetQuantity() - 1;
        if (last > 0) {
            m_entries.front() = m_entries.back();
            m_indexer(m_entries.front().handle) = 0;
            m_entries.pop_back();
            SiftDown(0, last - 1);
        } else {
            m_entries.pop_back();
        }
        m_indexer(top) = -1;
    }

    // A greater metric sifts down, a smaller one up; an equal one changes
    // nothing.
    void Update(int position, float metric)
    {
        assert(position >= 0 && position < GetQuantity());
        Entry& entry = m_entries[static_cast<std::size_t>(position)];
        if (metric > entry.metric) {
            entry.metric = metric;
            SiftDown(position, GetQuantity() - 1);
        } else if (metric < entry.metric) {
            entry.metric = metric;
            SiftUp(position);
        }
    }

private:
    struct Entry {
        float metric;
        Handle handle;
    };

    void Place(int position, const Entry& entry)
    {
        m_entries[static_cast<std::size_t>(position)] = entry;
        m_indexer(entry.handle) = position;
    }

    void SiftDown(int position, int last)
    {
        const Entry entry = m_entries[static_cast<std::size_t>(position)];
        int child = 2 * position + 1;
        while (child <= last) {
            // The next level's pair is far from this one in a large heap.
            const std::size_t grandchild = 2 * static_cast<std::size_t>(child) + 1;
            if (grandchild < m_entries.size()) __builtin_prefetch(&m_entries[grandchild]);
            if (child < last && m_entries[static_cast<std::size_t>(child)].metric >
                                    m_entries[static_cast<std::size_t>(child) + 1].metric) {
                ++child;
            }
            if (!(m_entries[static_cast<std::size_t>(child)].metric < entry.metric)) break;
            Place(position, m_entries[static_cast<std::size_t>(child)]);
            position = child;
            child = 2 * position + 1;
        }
        Place(position, entry);
    }

    void SiftUp(int position)
    {
        const Entry entry = m_entries[static_cast<std::size_t>(position)];
        while (position > 0) {
            const int parent = (position - 1) / 2;
            if (!(m_entries[static_cast<std::size_t>(parent)].metric > entry.metric)) break;
            Place(position, m_entries[static_cast<std::size_t>(parent)]);
            position = parent;
        }
        Place(position, entry);
    }

    Indexer m_indexer;
    std::vector<Entry> m_entries;
};

} // namespace Tnx
