/*
 * Keeps one shared default instance per render-state type and the per-type stacks that resolve
 * inherited states. The defaults are built into a function-local static table on the first
 * GetDefault call, each stored at the slot its own GetType reports. StateStack seeds entry 0 of
 * every type's array with that default, and Push and Pop move the count above it. CopyTo then asks
 * each type's default to Extract the effective state from the array.
 */
#include "engine/effects/RenderState.h"

#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/PolygonOffsetState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/TextureState.h"
#include "engine/effects/VertexColorState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

#include <array>

namespace Tnx {

TNX_IMPLEMENT_TYPE(RenderState, Object)

RenderState* RenderState::Extract(int count, RenderState* const* entries)
{
    // Value states take the top pushed entry: with count 2, entries[2] is the state nearest the
    // drawable.
    return entries[count];
}

namespace {

using DefaultTable = std::array<RenderState*, RenderState::MAX_STATE>;

void Install(DefaultTable& table, RenderState* state)
{
    // One reference that is never given back: the instance lives to the end.
    state->IncrementReferences();
    // The slot comes from the instance, not from the order of the Install calls, so reordering the
    // list still puts each state in place; an out-of-range type keeps its reference but is not
    // stored.
    const int type = state->GetType();
    if (type >= 0 && type < RenderState::MAX_STATE) table[static_cast<std::size_t>(type)] = state;
}

DefaultTable BuildDefaults()
{
    DefaultTable table{};
    Install(table, new AlphaState);
    Install(table, new DitherState);
    Install(table, new CullState);
    Install(table, new FogState);
    Install(table, new LightState);
    Install(table, new MaterialState);
    Install(table, new PolygonOffsetState);
    Install(table, new ShadeState);
    Install(table, new TextureState);
    Install(table, new VertexColorState);
    Install(table, new WireframeState);
    Install(table, new ZBufferState);
    return table;
}

} // namespace

RenderState* RenderState::GetDefault(int type)
{
    // Built once, on the first call, through the language's static initialisation, which is
    // thread-safe.
    static const DefaultTable table = BuildDefaults();
    if (type < 0 || type >= MAX_STATE) return nullptr;
    return table[static_cast<std::size_t>(type)];
}

// ---- StateStack ----------------------------------------------------------------

StateStack::StateStack()
{
    for (int t = 0; t < RenderState::MAX_STATE; ++t) {
        for (RenderState*& entry : m_entries[t]) entry = nullptr;
        m_entries[t][0] = RenderState::GetDefault(t);
        m_count[t] = 0;
        m_dropped[t] = 0;
    }
}

void StateStack::Push(RenderState* state)
{
    if (!state) return;
    const int t = state->GetType();
    if (!IsValidType(t)) return;
    // Slot 0 of the 128 holds the default, so at most 127 pushes fit: with a count of 127, 127 + 1
    // >= 128 and the push is only counted.
    if (m_count[t] + 1 >= MAX_ENTRIES) {
        ++m_dropped[t];
        return;
    }
    m_entries[t][++m_count[t]] = state;
}

void StateStack::Pop(RenderState* state)
{
    if (!state) return;
    const int t = state->GetType();
    if (!IsValidType(t)) return;
    // Dropped pushes are undone before real ones, so the pop that pairs with an overflowing push
    // leaves the array unchanged.
    if (m_dropped[t] > 0) {
        --m_dropped[t];
        return;
    }
    if (m_count[t] > 0) {
        m_entries[t][m_count[t]] = nullptr;
        --m_count[t];
    }
}

void StateStack::CopyTo(RefPointer<RenderState>* states) const
{
    for (int t = 0; t < RenderState::MAX_STATE; ++t) {
        RenderState* effective = m_entries[t][0];
        // Extract is asked of the default instance, so the class of the type
        // decides how the pushed states combine.
        if (m_count[t] > 0 && effective) effective = effective->Extract(m_count[t], m_entries[t]);
        // Comparing first avoids releasing and re-taking the same reference; a container state's
        // Extract returns a fresh object, so its slot is always reassigned and the RefPointer
        // takes ownership.
        if (states[t].get() != effective) states[t] = effective;
    }
}

int StateStack::GetCount(int type) const
{
    return IsValidType(type) ? m_count[type] : 0;
}

RenderState* StateStack::GetTop(int type) const
{
    return IsValidType(type) ? m_entries[type][m_count[type]] : nullptr;
}

} // namespace Tnx
