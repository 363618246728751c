/*
 * Implements the scene-graph base: the render-state list and the per-frame passes over a subtree.
 * SetRenderState replaces a state of the same type. PushStates and PopStates feed the list, in
 * list order, to a StateStack that ResolveRenderStates reads; the stack is either the caller's
 * during a tree walk or a fresh one filled from the root down. UpdateWorld runs the controllers,
 * composes the world transform from the parent's, computes the bound and, for the initiator,
 * refreshes the ancestors' bounds. CullAndDraw puts Draw behind the camera's cull test and leaves
 * the camera's plane mask as it found it.
 */
#include "engine/core/Spatial.h"

#include "engine/core/Node.h"
#include "engine/core/Renderer.h"
#include "engine/core/SceneStream.h"
#include "engine/effects/Controller.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(Spatial, Object)

Spatial::~Spatial()
{
    RemoveAllRenderStates();
}

// ---- Render states -----------------------------------------------------------------

RefPointer<RenderState> Spatial::SetRenderState(RenderState* state)
{
    if (!state) return nullptr;
    const int type = state->GetType();
    // Empty entries are skipped; the first entry of the same type is overwritten in place, so its
    // position in list order is kept.
    for (RefPointer<RenderState>& entry : m_states) {
        if (entry && entry->GetType() == type) {
            RefPointer<RenderState> previous = entry;
            entry = state;
            return previous;
        }
    }
    // A new type goes to the front, so it is pushed before every older state.
    m_states.emplace_front(state);
    return nullptr;
}

RenderState* Spatial::GetRenderState(int type) const
{
    for (const RefPointer<RenderState>& entry : m_states) {
        if (entry && entry->GetType() == type) return entry.get();
    }
    return nullptr;
}

RefPointer<RenderState> Spatial::RemoveRenderState(int type)
{
    for (auto it = m_states.begin(); it != m_states.end(); ++it) {
        if (*it && (*it)->GetType() == type) {
            RefPointer<RenderState> removed = *it;  // taken before the entry goes
            m_states.erase(it);
            return removed;
        }
    }
    return nullptr;
}

void Spatial::RemoveAllRenderStates()
{
    std::list<RefPointer<RenderState>> old;
    // Swapping first leaves m_states empty before the old references are released, which happens
    // when old goes out of scope.
    old.swap(m_states);
}

void Spatial::PushStates(StateStack& stack) const
{
    for (const RefPointer<RenderState>& entry : m_states) stack.Push(entry.get());  // null skipped
}

void Spatial::PopStates(StateStack& stack) const
{
    for (const RefPointer<RenderState>& entry : m_states) stack.Pop(entry.get());
}

// ---- Passes --------------------------------------------------------------------

void Spatial::UpdateWorldTransform(float time)
{
    for (const RefPointer<RenderState>& entry : m_states) {
        if (!entry) continue;
        for (Controller* c = entry->GetControllers(); c; c = c->GetNext()) c->Update(time);
    }
    int setWorld = 0;
    for (Controller* c = GetControllers(); c; c = c->GetNext()) {
        if (c->Update(time)) ++setWorld;
    }
    // A controller that returned true has set the world transform itself, and composing would
    // overwrite it. The loop does not stop at the first such controller, so every own controller
    // still runs.
    if (setWorld > 0) return;
    ComposeWorldTransform();
}

void Spatial::ComposeWorldTransform()
{
    if (m_parent) {
        worldScale = m_parent->worldScale * localScale;
        worldRotate = m_parent->worldRotate * localRotate;
        // Example: parent scale 2, identity rotation and translate (1,0,0), with local translate
        // (3,0,0), give world translate (1,0,0) + (3,0,0) * 2 = (7,0,0).
        worldTranslate = m_parent->worldTranslate + (m_parent->worldRotate * localTranslate) * m_parent->worldScale;
    } else {
        worldScale = localScale;
        worldRotate = localRotate;
        worldTranslate = localTranslate;
    }
}

void Spatial::UpdateWorld(float time, bool initiator)
{
    UpdateWorldTransform(time);
    ComputeWorldBound();
    if (initiator) UpdateAncestorBounds();
}

void Spatial::UpdateAncestorBounds()
{
    for (Node* ancestor = m_parent; ancestor; ancestor = ancestor->GetParent()) ancestor->ComputeWorldBound();
}

void Spatial::UpdateRenderStates(StateStack* stack)
{
    if (stack) {
        PushStates(*stack);
        // The caller has already pushed every ancestor's states, so only this object's own are
        // added around the resolve.
        ResolveRenderStates(*stack);
        PopStates(*stack);
        return;
    }
    // Started here: the path from the root, root first.
    std::vector<const Spatial*> path;
    for (const Spatial* s = this; s; s = s->m_parent) path.push_back(s);
    auto fresh = std::make_unique<StateStack>();
    // Pushing from the root down puts this object's states last. Example: the path [this, parent,
    // root] is pushed as root, parent, this and popped as this, parent, root.
    for (auto it = path.rbegin(); it != path.rend(); ++it) (*it)->PushStates(*fresh);
    ResolveRenderStates(*fresh);
    for (const Spatial* s : path) s->PopStates(*fresh);
}

void Spatial::CullAndDraw(Renderer& renderer)
{
    if (forceCull) return;
    Camera* camera = renderer.GetCamera();
    if (!camera) return;
    // The mask is restored however the draw ends (a renderer throws when its
    // device fails), so later frames cull against every plane again.
    struct RestoreMask {
        RefPointer<Camera> camera;
        std::uint32_t saved;
        ~RestoreMask() { camera->SetPlaneState(saved); }
    } restore{RefPointer<Camera>(camera), camera->GetPlaneState()};
    if (!camera->IsCulled(worldBound)) Draw(renderer);
}

void Spatial::Pick(const Vector3&, const Vector3&, PickArray&) {}

// ---- Find ------------------------------------------------------------------------

Object* Spatial::FindByName(const char* name)
{
    // This object's own name is checked first, then each state in list order; the first match is
    // returned.
    if (Object* found = Object::FindByName(name)) return found;
    for (const RefPointer<RenderState>& entry : m_states) {
        if (!entry) continue;
        if (Object* found = entry->FindByName(name)) return found;
    }
    return nullptr;
}

void Spatial::FindAllByName(const char* name, std::vector<Object*>& found)
{
    Object::FindAllByName(name, found);
    for (const RefPointer<RenderState>& entry : m_states) {
        if (entry) entry->FindAllByName(name, found);
    }
}

// ---- Memory ----------------------------------------------------------------------

int Spatial::GetMemorySize() const { return Streamed::GetMemorySize() + 8 * static_cast<int>(m_states.size()); }

} // namespace Tnx
