#pragma once
// The array min-heap of edge candidates that both edge-collapse builders
// share, so that their outputs can be compared bit for bit. Its tie rules
// shape the collapse order: sifting down takes the left child unless the
// right one is strictly cheaper, and an entry moves only past strictly
// greater (up) or strictly smaller (down) metrics. Every move writes the
// candidate's position through the indexer (-1 once it has left).
//
// Handle names a candidate (a pointer or a number); Indexer is called with a
// handle and returns a reference to that candidate's position. Allocator
// supplies the entries' storage.

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

namespace Tnx {

template <class Handle, class Indexer, template <class> class Allocator = std::allocator>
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

    // Removes the entry at position and leaves exactly the array that
    // Update(position, -FLT_MAX) followed by RemoveTop leaves (the way both
    // builders take a candidate out), provided every metric is greater than
    // -FLT_MAX, but without the full walk up and down.
    //
    // Lifting the entry shifts the path from the root to position down one
    // level; RemoveTop then sifts the last entry down from the root over that
    // shifted path. While the sift follows the path, each step moves a
    // shifted entry back to where it was, so those steps cancel: the walk only
    // reads, and writes begin where it stops or turns off the path. The rest
    // of the path stays shifted. When position is the last slot, the lifted
    // path ends at its parent, whose entry is the one RemoveTop takes.
    void Remove(int position)
    {
        assert(position >= 0 && position < GetQuantity());
        const int last = GetQuantity() - 1;
        const Handle removed = At(position).handle;
        if (last == 0) {
            m_entries.pop_back();
            m_indexer(removed) = -1;
            return;
        }
        // path[0] is the root; path[i + 1] is a child of path[i].
        int path[64];
        int depth = 0;
        for (int p = position; p > 0; p = (p - 1) / 2) path[depth++] = p;
        path[depth] = 0;
        std::reverse(path, path + depth + 1);
        Entry moving;
        if (position == last) {
            --depth;
            moving = At(path[depth]);
        } else {
            moving = At(last);
        }
        m_entries.pop_back();
        const int newLast = last - 1;

        // The sift over the shifted path, at path[level]: the shifted value of
        // the path child is the entry at path[level] itself.
        int level = 0;
        int turn = -1; // the child taken off the path, or -1 where it stops
        for (;;) {
            const int node = path[level];
            int child = 2 * node + 1;
            if (child > newLast) break;
            const int onPath = level < depth ? path[level + 1] : -1;
            float metric = child == onPath ? At(node).metric : At(child).metric;
            if (child < newLast) {
                const float right = child + 1 == onPath ? At(node).metric : At(child + 1).metric;
                if (metric > right) {
                    ++child;
                    metric = right;
                }
            }
            if (!(metric < moving.metric)) break;
            if (child != onPath) {
                turn = child;
                break;
            }
            ++level;
        }
        // Below the stop the path stays shifted down one level.
        for (int i = depth; i > level; --i) Place(path[i], At(path[i - 1]));
        if (turn < 0) {
            Place(path[level], moving);
        } else {
            Place(path[level], At(turn));
            m_entries[static_cast<std::size_t>(turn)] = moving;
            SiftDown(turn, newLast);
        }
        m_indexer(removed) = -1;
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

    const Entry& At(int position) const { return m_entries[static_cast<std::size_t>(position)]; }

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
    std::vector<Entry, Allocator<Entry>> m_entries;
};

} // namespace Tnx
