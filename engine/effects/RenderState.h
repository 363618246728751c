#pragma once
// Base of the twelve render states: small engine objects carrying one group
// of drawing settings, attached to scene-graph objects and inherited down the
// tree. Every drawable ends up with exactly one effective state per type: the
// nearest ancestor's, or the process-wide default instance of the type.
//
// StateStack is the per-type stack the render-state pass pushes the states of
// the path onto; CopyTo turns it into a drawable's twelve effective states.

#include "engine/core/FieldList.h"
#include "engine/core/Object.h"

#include <cstdint>

namespace Tnx {

class RenderState : public Streamed<RenderState, Object> {
    TNX_DECLARE_TYPE
public:
    // The numbering indexes the default table, the stack and a geometry's
    // effective-state slots; it is not the renderer's setter order.
    enum StateType : std::int32_t {
        ALPHA = 0,
        DITHER = 1,
        CULL = 2,
        FOG = 3,
        LIGHT = 4,
        MATERIAL = 5,
        POLYGONOFFSET = 6,
        SHADE = 7,
        TEXTURE = 8,
        VERTEXCOLOR = 9,
        WIREFRAME = 10,
        ZBUFFER = 11,
        MAX_STATE = 12
    };

    virtual int GetType() const = 0;

    // The effective state of this state's type for a stack array: count is
    // 1..127, entries the 128-entry array (entry 0 the default, 1..count the
    // pushed states, root side first). The value states return the top entry
    // (no reference taken); the container states return a new object of
    // reference count 0 that the caller takes.
    virtual RenderState* Extract(int count, RenderState* const* entries);

    // No fields of its own.
    template <class Self, class V>
    static void Fields(Self&, V&)
    {
    }

    // The default instance of a type, or null for a type outside 0..11.
    // Built on first use, each entry written at its instance's own GetType(),
    // and never destroyed:
    // geometries may hold them until the very end of the program. The
    // instances are shared by every geometry that has no state of their type,
    // so nothing may change their fields.
    static RenderState* GetDefault(int type);

protected:
    RenderState() = default;
};

// The states on the path from the root to the object being resolved, one
// array per type. Entries hold no references: the states belong to the
// scene objects they are attached to, which outlive the pass.
class StateStack {
public:
    static constexpr int MAX_ENTRIES = 128;

    StateStack();
    StateStack(const StateStack&) = delete;
    StateStack& operator=(const StateStack&) = delete;

    // Null states are ignored by both, so that lists read from files with
    // empty entries stay paired. A push beyond 127 states of one type is
    // dropped and counted, and the matching pop takes back the dropped push
    // instead of removing an ancestor's state.
    void Push(RenderState* state);
    void Pop(RenderState* state);

    // Writes the effective state of every type into states[0..11]; a slot is
    // reassigned only when its pointer changes.
    void CopyTo(RefPointer<RenderState>* states) const;

    int GetCount(int type) const;
    // The state on top of a type's array (the default when nothing is pushed).
    RenderState* GetTop(int type) const;

private:
    static bool IsValidType(int type) { return type >= 0 && type < RenderState::MAX_STATE; }

    RenderState* m_entries[RenderState::MAX_STATE][MAX_ENTRIES];
    int m_count[RenderState::MAX_STATE];
    int m_dropped[RenderState::MAX_STATE];
};

} // namespace Tnx
