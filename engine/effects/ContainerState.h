#pragma once
// Shared part of the render states that hold other engine objects instead of
// values (lights, textures): N counted slots, each empty or holding one
// object. On file the slots are N plain link words, slot 0 first, 0 for an
// empty one, without a count; a loaded state keeps the file's holes and
// repeats. The print tree has the render-state tree as child 0 and then one
// child per occupied slot in slot order.

#include "engine/core/FieldList.h"
#include "engine/effects/RenderState.h"

namespace Tnx {

template <class Derived, class Item, int N>
class ContainerState : public Streamed<Derived, RenderState> {
public:
    ~ContainerState() override { ReleaseAll(); }

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.LinkSlots(s.m_items);
    }

    // The state itself, else the first slot (in order) whose search finds it.
    Object* FindByName(const char* name) override
    {
        if (Object* found = RenderState::FindByName(name)) return found;
        for (RefPointer<Item>& item : m_items) {
            if (!item) continue;
            if (Object* found = item->FindByName(name)) return found;
        }
        return nullptr;
    }

    void FindAllByName(const char* name, std::vector<Object*>& found) override
    {
        RenderState::FindAllByName(name, found);
        for (RefPointer<Item>& item : m_items) {
            if (item) item->FindAllByName(name, found);
        }
    }

protected:
    ContainerState() = default;

    static bool IsSlot(int slot) { return slot >= 0 && slot < N; }

    int Occupied() const
    {
        int count = 0;
        for (const RefPointer<Item>& item : m_items) count += item ? 1 : 0;
        return count;
    }

    // The slot's object with a reference for the caller, taken before the
    // slot empties (the slot may have been its only holder).
    RefPointer<Item> TakeSlot(int slot)
    {
        if (!IsSlot(slot)) return nullptr;
        RefPointer<Item> taken = m_items[slot];
        m_items[slot] = nullptr;
        return taken;
    }

    void ReleaseAll()
    {
        for (RefPointer<Item>& item : m_items) item = nullptr;
    }

    RefPointer<Item> m_items[N];
};

} // namespace Tnx
