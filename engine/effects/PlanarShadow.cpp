/*
 * Drives a planar shadow node the same way as the reflection, with a light in place of the
 * reflectance. The light is searched after the plane, and at draw time it decides whether the
 * renderer's shadow operation runs or caster and plane are drawn plainly.
 */
#include "engine/effects/PlanarShadow.h"

#include "engine/core/Renderer.h"
#include "engine/effects/PlaneOfFirstTriangle.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(PlanarShadow, Node)

PlanarShadow::PlanarShadow() : Streamed(1, 1) {}

// Stencil values follow construction order: the first shadow made gets 1, the next 2; the stream
// constructor keeps 0 until loaded.
PlanarShadow::PlanarShadow(Node* caster, TriMesh* plane, Light* light)
    : Streamed(1, 1), m_culled(caster, plane), m_light(light), m_stencil(s_nextStencil++)
{
    PlaneOfFirstTriangle(plane, m_normal, m_point);
}

void PlanarShadow::Link(SceneStream& stream, ObjectLink& link)
{
    Streamed::Link(stream, link);
    m_culled.Take();
}

Object* PlanarShadow::FindByName(const char* name)
{
    if (Object* found = Node::FindByName(name)) return found;
    if (GetPlane()) {
        if (Object* found = GetPlane()->FindByName(name)) return found;
    }
    return m_light ? m_light->FindByName(name) : nullptr;
}

void PlanarShadow::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Node::FindAllByName(name, found);
    if (GetPlane()) GetPlane()->FindAllByName(name, found);
    if (m_light) m_light->FindAllByName(name, found);
}

void PlanarShadow::Draw(Renderer& renderer)
{
    Node* caster = GetCaster();
    TriMesh* plane = GetPlane();
    if (!caster && !plane) return;
    // An ambient light (or none) casts no shadow.
    const bool casts = m_light && m_light->GetType() != Light::LT_AMBIENT;
    // casts is fixed before the holder draws, so the light's type is read once per draw.
    m_culled.Draw([&] {
        // The earlier return guarantees the plane is present in this branch.
        if (!caster) {
            plane->CullAndDraw(renderer);
        } else if (!plane) {
            caster->CullAndDraw(renderer);
        } else if (casts) {
            renderer.Draw(*this);
        } else {
            caster->CullAndDraw(renderer);
            plane->CullAndDraw(renderer);
        }
    });
}

void PlanarShadow::ComputeWorldBound()
{
    if (!m_culled.MergeBounds(worldBound)) Node::ComputeWorldBound();
}

} // namespace Tnx
