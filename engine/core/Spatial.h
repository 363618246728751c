#pragma once
// Abstract base of everything in the scene graph: a local transform relative
// to the parent, the world transform and world bound derived from it, a
// force-cull flag and a list of attached render states. It defines the
// per-frame passes over a subtree: the world update (controllers, transforms,
// bounds), the render-state update (each drawable's twelve effective states
// from the states on its path), the culled draw and the ray pick.
//
// State lists read from files may hold empty entries (kept for the round
// trip) and two states of one type; every pass skips the empty ones and
// pushes and pops the rest in list order.

#include "engine/core/BoundingSphere.h"
#include "engine/core/FieldList.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Object.h"
#include "engine/core/Vector3.h"
#include "engine/effects/RenderState.h"

#include <list>
#include <memory>
#include <vector>

namespace Tnx {

class Node;
class Renderer;

class Spatial : public Streamed<Spatial, Object> {
    TNX_DECLARE_TYPE
public:
    // A pick record; the caller of Pick owns and deletes them.
    class PickResult {
    public:
        PickResult(Spatial* object, float parameter) : picked(object), rayParameter(parameter) {}
        virtual ~PickResult() = default;
        RefPointer<Spatial> picked;
        float rayParameter;
    };
    using PickArray = std::vector<std::unique_ptr<PickResult>>;

    ~Spatial() override;

    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("local rotate =", s.localRotate);
        v.Field("local translate =", s.localTranslate);
        v.Field("local scale =", s.localScale);
        v.Show("world rotate =", s.worldRotate);
        v.Show("world translate =", s.worldTranslate);
        v.Show("world scale =", s.worldScale);
        v.Show("world bound =", s.worldBound);
        v.Show("force cull =", s.forceCull);
        // A link that names nothing or no render state stays an empty entry.
        v.LinkArray(s.m_states);
    }

    int GetMemorySize() const override;
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // World-space ray; appends a record per hit.
    virtual void Pick(const Vector3& origin, const Vector3& direction, PickArray& results);
    virtual void Draw(Renderer& renderer) = 0;
    // Runs the controllers of the attached states, then the own controllers
    // (all of them); unless one of those set the world transform itself,
    // derives it from the parent's and the local one.
    virtual void UpdateWorldTransform(float time);
    virtual void ComputeWorldBound() = 0;
    virtual void ResolveRenderStates(StateStack& stack) = 0;

    // World transform, then world bound, then (as initiator) the ancestors'
    // bounds.
    void UpdateWorld(float time, bool initiator);
    void UpdateAncestorBounds();
    // Resolves the effective states of the drawables below. Started without
    // a stack (any object of a tree), it pushes the ancestors' states first.
    void UpdateRenderStates(StateStack* stack = nullptr);
    // Nothing when force-culled; otherwise draws unless the camera culls the
    // world bound, and restores the camera's active-plane mask afterwards.
    void CullAndDraw(Renderer& renderer);

    // Replaces the state of the same type in place and returns it, or puts
    // the state in front of the list and returns null. A null state is
    // refused (null, no change).
    RefPointer<RenderState> SetRenderState(RenderState* state);
    // First state of the type in list order, or null.
    RenderState* GetRenderState(int type) const;
    // Unlinks the first state of the type and returns it.
    RefPointer<RenderState> RemoveRenderState(int type);
    void RemoveAllRenderStates();
    // The list in order; entries may be null after a load.
    const std::list<RefPointer<RenderState>>& GetRenderStates() const { return m_states; }

    Node* GetParent() const { return m_parent; }

    Matrix3 localRotate = Matrix3::IDENTITY;
    Vector3 localTranslate = Vector3::ZERO;
    float localScale = 1.0f;
    Matrix3 worldRotate = Matrix3::IDENTITY;
    Vector3 worldTranslate = Vector3::ZERO;
    float worldScale = 1.0f;
    BoundingSphere worldBound;
    bool forceCull = false;

protected:
    Spatial() = default;
    // The world transform from the parent's and the local one (the local one
    // alone without a parent); no controllers run.
    void ComposeWorldTransform();

private:
    friend class Node;  // sets and clears the parent
    void PushStates(StateStack& stack) const;
    void PopStates(StateStack& stack) const;

    Node* m_parent = nullptr;
    std::list<RefPointer<RenderState>> m_states;
};

} // namespace Tnx
