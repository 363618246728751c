#pragma once
// The array min-heap of edge candidates that both edge-collapse builders
// share, so that their outputs can be compared bit for bit. Its tie rules
// shape the collapse order: sifting down takes the left child unless the
// right one is strictly cheaper, and an entry moves only past strictly
// greater (up) or strictly smaller (down) metrics. Every move writes the
// candidate's heapIndex (-1 once it has left).

#include <cassert>
#include <vector>

namespace Tnx {

template <class Candidate>
class ClodHeap {
public:
    int GetQuantity() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    Candidate* GetTop() const { return m_entries.front().candidate; }
    float GetMetric(int position) const { return m_entries[static_cast<std::size_t>(position)].metric; }
    void Reserve(int quantity) { m_entries.reserve(static_cast<std::size_t>(quantity)); }

    // Candidates in their given order, then sifted down from the last parent
    // to the root.
    void Initialize(const std::vector<Candidate*>& candidates, const std::vector<float>& metrics)
    {
        m_entries.clear();
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            m_entries.push_back({metrics[i], candidates[i]});
            candidates[i]->heapIndex = static_cast<int>(i);
        }
        const int last = GetQuantity() - 1;
        if (last < 0) return;
        for (int i = last / 2; i >= 0; --i) SiftDown(i, last);
    }

    // Appends the candidate and sifts it up.
    void Insert(Candidate* candidate, float metric)
    {
        m_entries.push_back({metric, candidate});
        candidate->heapIndex = GetQuantity() - 1;
        SiftUp(GetQuantity() - 1);
    }

    // The last entry takes the root's place and sifts down over the rest.
    void RemoveTop()
    {
        Candidate* top = m_entries.front().candidate;
        const int last = GetQuantity() - 1;
        if (last > 0) {
            m_entries.front() = m_entries.back();
            m_entries.front().candidate->heapIndex = 0;
            m_entries.pop_back();
            SiftDown(0, last - 1);
        } else {
            m_entries.pop_back();
        }
        top->heapIndex = -1;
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
        Candidate* candidate;
    };

    void Place(int position, const Entry& entry)
    {
        m_entries[static_cast<std::size_t>(position)] = entry;
        entry.candidate->heapIndex = position;
    }

    void SiftDown(int position, int last)
    {
        const Entry entry = m_entries[static_cast<std::size_t>(position)];
        int child = 2 * position + 1;
        while (child <= last) {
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

    std::vector<Entry> m_entries;
};

} // namespace Tnx
