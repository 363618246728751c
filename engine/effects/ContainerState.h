#pragma once
// Shared part of the render states that hold other engine objects instead of
// values (lights, textures): N counted slots, each empty or holding one
// object. On file the slots are N plain link words, slot 0 first, 0 for an
// empty one, without a count; a loaded state keeps the file's holes and
// repeats. The print tree has the render-state tree as child 0 and then one
// child per occupied slot in slot order.

#include "engine/core/SceneStream.h"
#include "engine/effects/RenderState.h"

namespace Tnx {

template <class Derived, class Item, int N>
class ContainerState : public RenderState {
public:
    ~ContainerState() override { ReleaseAll(); }

    void Load(SceneStream& stream, ObjectLink& link) override
    {
        RenderState::Load(stream, link);
        for (int i = 0; i < N; ++i) stream.ReadLink(link);
    }

    void Link(SceneStream& stream, ObjectLink& link) override
    {
        RenderState::Link(stream, link);
        for (RefPointer<Item>& item : m_items) item = ResolveLink<Item>(stream, link);
    }

    bool Register(SceneStream& stream) const override
    {
        if (!RenderState::Register(stream)) return false;
        for (const RefPointer<Item>& item : m_items) {
            if (item) item->Register(stream);
        }
        return true;
    }

    void Save(SceneStream& stream) const override
    {
        RenderState::Save(stream);
        for (const RefPointer<Item>& item : m_items) stream.WriteLink(item.get());
    }

    std::unique_ptr<PrintTree> BuildPrintTree() const override
    {
        auto tree = std::make_unique<PrintTree>(1, 0, 1 + Occupied(), 0);
        tree->SetString(0, FormatHeader(Derived::TYPE, GetName()));
        tree->SetChild(0, RenderState::BuildPrintTree());
        int child = 1;
        for (const RefPointer<Item>& item : m_items) {
            if (item) tree->SetChild(child++, item->BuildPrintTree());
        }
        return tree;
    }

    int GetMemorySize() const override
    {
        return RenderState::GetMemorySize() + static_cast<int>(sizeof(Derived) - sizeof(RenderState));
    }

    int GetStreamSize() const override { return RenderState::GetStreamSize() + 4 * N; }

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

    void ForEachCountedLink(const std::function<void(Object*)>& fn) const override
    {
        RenderState::ForEachCountedLink(fn);
        for (const RefPointer<Item>& item : m_items) {
            if (item) fn(item.get());
        }
    }

    void ReleaseLinks() override
    {
        RenderState::ReleaseLinks();
        ReleaseAll();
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
