/*
 * Gives a portal region its portal list, searches and world update over the portals, and its draw.
 * The draw marks the region as on the current portal path, lets each held portal draw, then runs
 * Node's draw, so a portal path that leads back into this region stops here.
 */
#include "engine/effects/ConvexRegion.h"

#include "engine/core/Renderer.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(ConvexRegion, BspNode)

ConvexRegion::ConvexRegion() = default;

ConvexRegion::ConvexRegion(std::vector<RefPointer<Portal>> portals, Spatial* contents) : m_portals(std::move(portals))
{
    SetContents(contents);
}

ConvexRegion::~ConvexRegion() = default;

// Four per portal entry, empty entries included: three portals add 12 to the streamed size.
int ConvexRegion::GetMemorySize() const { return Streamed::GetMemorySize() + 4 * GetPortalQuantity(); }

Portal* ConvexRegion::GetPortal(int index) const
{
    // The bounds check comes first, so a negative index never reaches the cast to size_t.
    if (index < 0 || index >= GetPortalQuantity()) return nullptr;
    return m_portals[static_cast<std::size_t>(index)].get();
}

Object* ConvexRegion::FindByName(const char* name)
{
    if (Object* found = Node::FindByName(name)) return found;
    for (const RefPointer<Portal>& portal : m_portals) {
        if (!portal) continue;
        if (Object* found = portal->FindByName(name)) return found;
    }
    return nullptr;
}

void ConvexRegion::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Node::FindAllByName(name, found);
    for (const RefPointer<Portal>& portal : m_portals) {
        if (portal) portal->FindAllByName(name, found);
    }
}

void ConvexRegion::UpdateWorldTransform(float time)
{
    // The node update runs first, so the portals' vertices come from this update's world
    // transform.
    Node::UpdateWorldTransform(time);
    for (const RefPointer<Portal>& portal : m_portals) {
        if (portal) portal->UpdateWorldVertices(worldRotate, worldTranslate, worldScale);
    }
}

namespace {

// Marks a region as on the current path for as long as it draws.
class VisitedMark {
public:
    explicit VisitedMark(bool& visited) : m_visited(visited) { m_visited = true; }
    ~VisitedMark() { m_visited = false; }
    VisitedMark(const VisitedMark&) = delete;
    VisitedMark& operator=(const VisitedMark&) = delete;

private:
    bool& m_visited;
};

} // namespace

void ConvexRegion::Draw(Renderer& renderer)
{
    if (m_visited || !renderer.GetCamera()) return;
    PortalPass pass;
    // The mark is cleared again when Draw returns or throws.
    VisitedMark mark(m_visited);
    for (std::size_t i = 0; i < m_portals.size(); ++i) {
        RefPointer<Portal> portal = m_portals[i];
        if (portal) portal->Draw(renderer);
    }
    Node::Draw(renderer);
}

} // namespace Tnx
