#pragma once
// A flat receiving mesh (the plane) on which a caster subtree casts its
// shadow from one light. The node keeps caster and plane force-culled and
// hands itself to the renderer's shadow operation, which marks the plane's
// pixels in the stencil buffer with the node's stencil value and darkens
// the flattened caster only there, each pixel once. An ambient light casts
// no shadow: caster and plane are then drawn plainly.
//
// The plane is taken from the plane mesh's first triangle (in its model
// space) when the node is made, and read from the file when it is loaded.
// Every constructed shadow takes the next stencil value of a process-wide
// counter starting at 1 (reflections count on their own); loaded ones keep
// the value in the file.
//
// The constructor attaches nothing: attach caster and plane where they are
// world-updated (to the effect, say), so that their transforms and the
// effect's bound are current.

#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/CulledObjects.h"
#include "engine/effects/Light.h"

namespace Tnx {

class PlanarShadow : public Streamed<PlanarShadow, Node> {
    TNX_DECLARE_TYPE
public:
    // Caster, plane and light may be null.
    PlanarShadow(Node* caster, TriMesh* plane, Light* light);
    // For the stream: nothing held, everything zero (stencil value 0 too).
    PlanarShadow();

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("normal =", s.m_normal);
        v.Field("point on plane =", s.m_point);
        v.Field("stencil value =", s.m_stencil);
        v.Link(s.m_culled.first);
        v.Link(s.m_culled.second);
        v.Link(s.m_light);
    }

    void Link(SceneStream& stream, ObjectLink& link) override;
    // Node's search, then the plane's, then the light's. The caster is not
    // searched.
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // The renderer's shadow operation with caster and plane drawable, for
    // a light that is not ambient; with an ambient light or none the caster,
    // then the plane; without a caster the plane alone, without a plane the
    // caster alone; all of these plainly.
    void Draw(Renderer& renderer) override;
    // The caster's bound merged with the plane's (the one present, or
    // Node's when neither is).
    void ComputeWorldBound() override;

    Node* GetCaster() const { return m_culled.first.get(); }
    TriMesh* GetPlane() const { return m_culled.second.get(); }
    Light* GetLight() const { return m_light.get(); }
    // In the plane mesh's model space.
    const Vector3& GetPlaneNormal() const { return m_normal; }
    const Vector3& GetPointOnPlane() const { return m_point; }
    int GetStencilValue() const { return m_stencil; }

private:
    static inline int s_nextStencil = 1;

    CulledObjects<Node, TriMesh> m_culled;
    RefPointer<Light> m_light;
    Vector3 m_normal;
    Vector3 m_point;
    int m_stencil = 0;
};

} // namespace Tnx
