#pragma once
// One grid vertex of a terrain page as the simplification sees it: whether
// it takes part in the triangulation, and up to two vertices that must take
// part whenever it does. The links keep the enabled set free of cracks: a
// vertex on a block edge depends on the centres of the blocks that share the
// edge, a block centre on the ends of the block's diagonal, and a page's
// border vertices on their twins in a stitched neighbour.

namespace Tnx {

class TerrainVertex {
public:
    TerrainVertex() = default;

    // Enables this vertex and, through the links, every vertex it depends
    // on: the first dependent by recursion, the second in the same loop. The
    // dependents already enabled stop the walk, which ends it on the
    // two-vertex cycles stitching makes.
    void Enable();
    // The mirror of Enable: disables this vertex and the enabled vertices it
    // depends on.
    void Disable();

    bool GetEnabled() const { return m_enabled; }
    // i is 0 (first) or 1 (second); null when there is none.
    TerrainVertex* GetDependent(int i) const { return m_dependent[i]; }
    void SetDependent(int i, TerrainVertex* dependent) { m_dependent[i] = dependent; }

private:
    TerrainVertex* m_dependent[2] = {nullptr, nullptr};
    bool m_enabled = false;
};

} // namespace Tnx
