#pragma once
// A flat receiving mesh (the plane) that mirrors a caster subtree, blended
// by a reflectance. The node keeps caster and plane force-culled and hands
// itself to the renderer's reflection operation, which marks the plane's
// pixels in the stencil buffer with the node's stencil value and draws the
// mirrored caster only there.
//
// The plane is taken from the plane mesh's first triangle (in its model
// space) when the node is made, and read from the file when it is loaded;
// the mesh's triangles are to lie in that one plane. Every constructed
// reflection takes the next stencil value of a process-wide counter
// starting at 1 (shadows count on their own); loaded ones keep the value
// in the file.
//
// The constructor attaches nothing: attach caster and plane where they are
// world-updated (to the effect, say), so that their transforms and the
// effect's bound are current.

#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/CulledObjects.h"

namespace Tnx {

class PlanarReflection : public Streamed<PlanarReflection, Node> {
    TNX_DECLARE_TYPE
public:
    // Caster and plane may be null.
    PlanarReflection(Node* caster, TriMesh* plane, float reflectance);
    // For the stream: nothing held, everything zero (stencil value 0 too).
    PlanarReflection();

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("normal =", s.m_normal);
        v.Field("point on plane =", s.m_point);
        v.Field("stencil value =", s.m_stencil);
        v.Field("reflectance = ", s.m_reflectance);
        v.Link(s.m_culled.first);
        v.Link(s.m_culled.second);
    }

    void Link(SceneStream& stream, ObjectLink& link) override;
    // Node's search, then the plane's. The caster is not searched.
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // The renderer's reflection operation with caster and plane drawable;
    // without a caster the plane alone, without a plane the caster alone,
    // both drawn plainly.
    void Draw(Renderer& renderer) override;
    // The caster's bound merged with the plane's (the one present, or
    // Node's when neither is).
    void ComputeWorldBound() override;

    Node* GetCaster() const { return m_culled.first.get(); }
    TriMesh* GetPlane() const { return m_culled.second.get(); }
    float GetReflectance() const { return m_reflectance; }
    // In the plane mesh's model space.
    const Vector3& GetPlaneNormal() const { return m_normal; }
    const Vector3& GetPointOnPlane() const { return m_point; }
    int GetStencilValue() const { return m_stencil; }

private:
    static inline int s_nextStencil = 1;

    CulledObjects<Node, TriMesh> m_culled;
    float m_reflectance = 0.0f;
    Vector3 m_normal;
    Vector3 m_point;
    int m_stencil = 0;
};

} // namespace Tnx
