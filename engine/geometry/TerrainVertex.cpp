/*
 * Sets or clears the enabled flag along the dependency links, recursing into the first link and
 * looping over the second. A dependent already in the target state ends that branch, so cycles
 * terminate.
 */
#include "engine/geometry/TerrainVertex.h"

namespace Tnx {

void TerrainVertex::Enable()
{
    TerrainVertex* vertex = this;
    for (;;) {
        vertex->m_enabled = true;
        TerrainVertex* first = vertex->m_dependent[0];
        if (first && !first->m_enabled) first->Enable();
        vertex = vertex->m_dependent[1];
        if (!vertex || vertex->m_enabled) return;
    }
}

void TerrainVertex::Disable()
{
    TerrainVertex* vertex = this;
    for (;;) {
        vertex->m_enabled = false;
        TerrainVertex* first = vertex->m_dependent[0];
        if (first && first->m_enabled) first->Disable();
        vertex = vertex->m_dependent[1];
        if (!vertex || !vertex->m_enabled) return;
    }
}

} // namespace Tnx
