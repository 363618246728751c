#pragma once
// A drawable made of Bezier patches. Its Geometry part is the control net
// (control points, optional control colours and texture coordinates; no
// normals), and its model bound, computed from the control points, contains
// the surface. The patches refer into the net by number; an internal
// TriMesh, the tessellation, holds what they produce at the mesh's level,
// patch after patch in patch order. Drawing, picking and render states act
// on the tessellation, which gets the mesh's world transform and bound.
//
// Files carry the mesh, its patches and its tessellation as records of their
// own; a loaded mesh keeps the saved tessellation. A record whose links do
// not name patches and a TriMesh, whose indices leave the control net, or
// whose level does not match the saved tessellation fails the load.

#include "engine/core/TriMesh.h"
#include "engine/geometry/BezierPatch.h"

#include <vector>

namespace Tnx {

class BezierMesh : public Streamed<BezierMesh, Geometry> {
    TNX_DECLARE_TYPE
public:
    class PickResult : public Geometry::PickResult {
    public:
        PickResult(BezierMesh* mesh, float parameter, int patchIndex, int triangleIndex, float bary0, float bary1,
                   float bary2)
            : Geometry::PickResult(mesh, parameter), patch(patchIndex), triangle(triangleIndex), b0(bary0),
              b1(bary1), b2(bary2)
        {
        }
        int patch;
        // Counted from 0 within the patch.
        int triangle;
        float b0;
        float b1;
        float b2;
    };

    BezierMesh() = default;
    // Takes the control arrays (new[]); the patches are held counted. Ends
    // with the level-0 tessellation.
    BezierMesh(int controlQuantity, Vector3* controlPoints, bool wantNormals, ColorRGB* controlColors,
               Vector2* controlTextures, std::vector<RefPointer<BezierPatch>> patches);
    ~BezierMesh() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.LinkCount("patch quantity =", s.m_patches);
        // Layouts up to 1.01 keep 12 unused bytes after the quantity.
        if (v.UpTo(1, 1)) v.Skip(12);
        v.Field("tessellation level =", s.m_level);
        v.Check([&s] { return s.m_level >= 0 && s.m_level <= BezierPatch::MAX_LEVEL; },
                "a Bezier mesh's tessellation level is out of range");
        v.LinkSlots(s.m_patches, fields::Hidden);
        v.Link(s.m_tessellation, fields::Hidden);
        // The tessellation's tree (its slot stays when there is none), then
        // the patches under a line of their own.
        v.ShowChild([&s] { return s.m_tessellation ? s.m_tessellation->BuildPrintTree() : nullptr; });
        v.ShowChild([&s] { return s.BuildPatchList(); });
    }

    // The patches stay out of the mesh until Link resolves them: a record
    // whose links are never resolved (its link ID taken by another record)
    // is a mesh without patches.
    void Load(SceneStream& stream, ObjectLink& link) override;
    // Every patch must resolve and stay inside the control net, and the
    // tessellation must be a triangle mesh of the stored level's size.
    void Link(SceneStream& stream, ObjectLink& link) override;
    int GetMemorySize() const override;
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // Every triangle the world-space ray crosses, in patch and triangle order.
    void Pick(const Vector3& origin, const Vector3& direction, PickArray& results) override;
    void Draw(Renderer& renderer) override;
    void UpdateWorldTransform(float time) override;
    void ComputeWorldBound() override;
    void ResolveRenderStates(StateStack& stack) override;
    // The control net has no normals.
    void ComputeModelNormals() override {}

    // Rebuilds the tessellation at the level. False, and the old tessellation
    // kept, for a level outside 0..BezierPatch::MAX_LEVEL, for sums that do
    // not fit a 32-bit count, and without a tessellation.
    bool SetTessellationLevel(int level);
    // Sums of the patches' counts at the level (64-bit: any level in range).
    void ComputeTessellationSize(int level, std::int64_t& vertexQuantity, std::int64_t& triangleQuantity) const;

    int GetTessellationLevel() const { return m_level; }
    int GetPatchQuantity() const { return static_cast<int>(m_patches.size()); }
    BezierPatch* GetPatch(int index) const { return m_patches[static_cast<std::size_t>(index)].get(); }
    TriMesh* GetTessellation() const { return m_tessellation.get(); }

private:
    // The tessellation's arrays for the given size: the ones it has when the
    // size is the same, new ones otherwise.
    void PrepareTessellation(int vertices, int triangles);
    // One child per patch slot (empty ones stay empty), under "patches".
    std::unique_ptr<PrintTree> BuildPatchList() const;

    std::vector<RefPointer<BezierPatch>> m_patches;
    RefPointer<TriMesh> m_tessellation;
    std::int32_t m_level = 0;
    // Between Load and Link: the number of patch links read.
    std::int32_t m_loadedPatchQuantity = 0;
};

} // namespace Tnx
