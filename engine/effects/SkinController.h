#pragma once
// Deforms a Geometry by bones: scene-graph objects whose world transforms
// are animated elsewhere. Each bone influences a list of vertices, each with
// a weight and an offset in the bone's local frame. An update rebuilds every
// vertex as the weighted sum of its offsets carried by the bones' current
// world transforms, gives the geometry the identity world transform (so the
// vertices are drawn where they were computed), refreshes its normals (when
// it has them) and model bound, and returns true so that the scene-graph
// update keeps that transform. The bones' transforms are used as they stand:
// the update must reach the bones first (bones earlier among the siblings,
// say), or the previous frame's pose is used. The time is not used.
//
// Bones are back pointers into the scene graph, not counted: a bone must
// outlive the controller (the loader checks that every bone survives the
// load; after that, removing a bone from the scene leaves the controller
// pointing at it).
//
// Records naming a vertex the geometry does not have, and null bones, are
// skipped at each update; they stay as they are and are saved unchanged. An
// object that is not a Geometry is left alone (and the update returns false).

#include "engine/core/FieldList.h"
#include "engine/core/Spatial.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Controller.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Tnx {

class SkinController : public Streamed<SkinController, Controller> {
    TNX_DECLARE_TYPE
public:
    // One vertex's share of a bone: 20 bytes in memory and on file.
    struct Influence {
        std::int32_t vertex;
        float weight;
        Vector3 offset; // the vertex in the bone's local frame
    };
    static_assert(sizeof(Influence) == 20);

    SkinController() = default;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        // A bone takes a link and a count.
        v.Count("bone quantity = ", s.m_boneQuantity, 8);
        v.AfterLoad(s, [](SkinController& loaded) { loaded.m_bones.resize(ToSize(loaded.m_boneQuantity)); });
        for (auto& bone : s.m_bones) v.RawLink(bone.node);
        for (auto& bone : s.m_bones) v.Count(nullptr, bone.count, sizeof(Influence));
        for (auto& bone : s.m_bones) {
            if (!v.Good()) break;
            if (bone.count > 0) v.Array(bone.influences, bone.count, "skin records do not fit in the bytes left");
        }
        v.ShowChild([&s] { return s.BuildBoneList(); });
    }

    // The bone table and the records.
    int GetMemorySize() const override;

    // Always first, also when inactive: the geometry's world transform
    // becomes the identity. Then, while active: every vertex rebuilt from
    // the records (vertices no record names end at the origin), normals
    // and model bound recomputed. True on a Geometry, false otherwise.
    bool Update(float time) override;

    // Bones: n empty slots (none for n <= 0), set one by one.
    void SetBoneQuantity(int quantity);
    int GetBoneQuantity() const { return m_boneQuantity; }
    void SetBone(int b, Spatial* bone) { m_bones[static_cast<std::size_t>(b)].node = bone; }
    Spatial* GetBone(int b) const { return m_bones[static_cast<std::size_t>(b)].node; }
    // Bone b's records: count of them taken over (new[]).
    void SetInfluences(int b, int count, Influence* influences);
    int GetInfluenceCount(int b) const { return m_bones[static_cast<std::size_t>(b)].count; }
    Influence* GetInfluences(int b) const { return m_bones[static_cast<std::size_t>(b)].influences.get(); }

private:
    struct Bone {
        Spatial* node = nullptr;
        std::int32_t count = 0;
        std::unique_ptr<Influence[]> influences;
    };

    static std::size_t ToSize(int quantity) { return quantity > 0 ? static_cast<std::size_t>(quantity) : 0; }
    // "bones", then per bone "<name>" (or its address) and its record count.
    std::unique_ptr<PrintTree> BuildBoneList() const;

    int m_boneQuantity = 0;
    std::vector<Bone> m_bones;
};

} // namespace Tnx
