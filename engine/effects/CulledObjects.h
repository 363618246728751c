#pragma once
// The rule every effect node follows for the subtrees it draws itself (its
// objects, or a caster and a plane): it holds them counted, keeps their
// force-cull flag set so that ordinary drawing passes them by, hands the
// flag back only while the effect draws them, and puts back, when the effect
// goes, the value the flag had when the effect took them.
//
// An effect node holds one of these as a member and lists its pointers as
// its own link fields. Two effects over the same objects: the second takes
// "true" as the value to put back, so the value that survives depends on
// which effect goes last.

#include "engine/core/RefPointer.h"
#include "engine/core/Spatial.h"

namespace Tnx {

template <class First, class Second = Spatial>
class CulledObjects {
public:
    // Nothing held (a node made by the stream).
    CulledObjects() = default;
    // Takes the objects (either may be null).
    explicit CulledObjects(First* firstObject, Second* secondObject = nullptr)
        : first(firstObject), second(secondObject)
    {
        Take();
    }
    ~CulledObjects() { Restore(); }
    CulledObjects(const CulledObjects&) = delete;
    CulledObjects& operator=(const CulledObjects&) = delete;

    // Remembers the held objects' force-cull flags and sets them: what the
    // constructor does, and the effect's Link once its pointers resolved.
    void Take()
    {
        if (first) {
            m_savedFirst = first->forceCull;
            first->forceCull = true;
        }
        if (second) {
            m_savedSecond = second->forceCull;
            second->forceCull = true;
        }
    }

    // Runs draw with the remembered flags back on the held objects and sets
    // the flags again afterwards, also when draw throws. An effect met again
    // inside its own draw (it sits in its own objects) draws nothing: false,
    // and draw is not run.
    template <class F>
    bool Draw(F&& draw)
    {
        if (m_drawing) return false;
        if (first) first->forceCull = m_savedFirst;
        if (second) second->forceCull = m_savedSecond;
        m_drawing = true;
        struct Guard {
            CulledObjects& owner;
            ~Guard()
            {
                if (owner.first) owner.first->forceCull = true;
                if (owner.second) owner.second->forceCull = true;
                owner.m_drawing = false;
            }
        } guard{*this};
        draw();
        return true;
    }

    bool IsDrawing() const { return m_drawing; }

    // The held objects' world bounds, merged, into bound; false (bound
    // untouched) when nothing is held.
    bool MergeBounds(BoundingSphere& bound) const
    {
        if (first && second) {
            bound = first->worldBound;
            bound.Merge(second->worldBound);
        } else if (first) {
            bound = first->worldBound;
        } else if (second) {
            bound = second->worldBound;
        } else {
            return false;
        }
        return true;
    }

    // The held objects; the effect's field list links them.
    RefPointer<First> first;
    RefPointer<Second> second;

private:
    void Restore()
    {
        if (first) first->forceCull = m_savedFirst;
        if (second) second->forceCull = m_savedSecond;
    }

    bool m_savedFirst = false;
    bool m_savedSecond = false;
    bool m_drawing = false;
};

} // namespace Tnx
