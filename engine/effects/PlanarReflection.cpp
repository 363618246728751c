/*
 * Drives a planar reflection node. Construction takes the plane from the receiving mesh and a
 * fresh stencil value, and loading finishes in Link. Name searches extend into the plane. Drawing,
 * inside the force-culled holder, picks the renderer's reflection operation or a plain draw of
 * whichever of caster and plane exists.
 */
#include "engine/effects/PlanarReflection.h"

#include "engine/core/Renderer.h"
#include "engine/effects/PlaneOfFirstTriangle.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(PlanarReflection, Node)

PlanarReflection::PlanarReflection() : Streamed(1, 1) {}

PlanarReflection::PlanarReflection(Node* caster, TriMesh* plane, float reflectance)
    : Streamed(1, 1), m_culled(caster, plane), m_reflectance(reflectance), m_stencil(s_nextStencil++)
{
    // A null or triangle-less plane leaves normal and point zero.
    PlaneOfFirstTriangle(plane, m_normal, m_point);
}

void PlanarReflection::Link(SceneStream& stream, ObjectLink& link)
{
    Streamed::Link(stream, link);
    m_culled.Take();
}

Object* PlanarReflection::FindByName(const char* name)
{
    if (Object* found = Node::FindByName(name)) return found;
    return GetPlane() ? GetPlane()->FindByName(name) : nullptr;
}

void PlanarReflection::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Node::FindAllByName(name, found);
    if (GetPlane()) GetPlane()->FindAllByName(name, found);
}

void PlanarReflection::Draw(Renderer& renderer)
{
    Node* caster = GetCaster();
    TriMesh* plane = GetPlane();
    // With neither held nothing is drawn, so the lambda's last branch always has a caster.
    if (!caster && !plane) return;
    m_culled.Draw([&] {
        if (caster && plane)
            renderer.Draw(*this);
        else if (plane)
            plane->CullAndDraw(renderer);
        else
            caster->CullAndDraw(renderer);
    });
}

void PlanarReflection::ComputeWorldBound()
{
    if (!m_culled.MergeBounds(worldBound)) Node::ComputeWorldBound();
}

} // namespace Tnx
