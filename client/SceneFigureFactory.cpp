/*
 * Adapts the scene module's avatars and buddy mesh list to the client's figure interfaces. The
 * avatar constructor makes either a LocalAvatar or a RemoteAvatar. The counted m_avatar keeps it
 * alive, while exactly one of m_local and m_remote points at the same object for the calls only
 * that kind has. The factory just wraps new adapters in unique pointers.
 */
#include "client/SceneFigureFactory.h"

namespace korvanth::client {

SceneAvatarFigure::SceneAvatarFigure(bool remote, const float* clock)
{
    if (remote) {
        // The typed raw pointer stays valid only because m_avatar holds the same object.
        m_remote = new RemoteAvatar(clock);
        m_avatar = m_remote;
    } else {
        m_local = new LocalAvatar(clock);
        m_avatar = m_local;
    }
}

bool SceneAvatarFigure::Load(const std::string& file, Tnx::Node* parent, Tnx::Node* dustParent)
{
    return m_avatar->Load(file, parent, dustParent);
}

void SceneAvatarFigure::Update(Tnx::Spatial* model, float turnStep, float walkStep)
{
    m_avatar->Update(model, turnStep, walkStep);
}

bool* SceneAvatarFigure::Flag(Walk flag) const
{
    // A remote avatar has no walk flags, so SetWalking does nothing and IsWalking reads false.
    if (m_local == nullptr)
        return nullptr;
    switch (flag) {
    case Walk::TurnLeft: return &m_local->turnLeft;
    case Walk::TurnRight: return &m_local->turnRight;
    case Walk::Forward: return &m_local->walkForward;
    case Walk::Backward: return &m_local->walkBackward;
    }
    // Reached only for a value outside the four enumerators.
    return nullptr;
}

void SceneAvatarFigure::SetWalking(Walk flag, bool on)
{
    if (bool* held = Flag(flag))
        *held = on;
}

bool SceneAvatarFigure::IsWalking(Walk flag) const
{
    const bool* held = Flag(flag);
    return held != nullptr && *held;
}

void SceneAvatarFigure::SetTarget(const Tnx::Vector2& target)
{
    if (m_remote != nullptr)
        m_remote->SetTarget(target);
}

Tnx::Vector2 SceneAvatarFigure::GetTarget() const
{
    // The user's avatar has no target and reads as the zero vector.
    return m_remote != nullptr ? m_remote->GetTarget() : Tnx::Vector2::ZERO;
}

// The counted m_list keeps the mesh list alive for the adapter's whole life.
SceneBuddyFigures::SceneBuddyFigures(Tnx::Node* parent, Tnx::Spatial* model) : m_list(new BuddyMeshList(parent, model))
{
}

std::unique_ptr<AvatarFigure> SceneFigureFactory::MakeAvatar(bool remote, const float* clock)
{
    return std::make_unique<SceneAvatarFigure>(remote, clock);
}

std::unique_ptr<BuddyFigures> SceneFigureFactory::MakeBuddyMeshes(Tnx::Node* parent, Tnx::Spatial* model)
{
    return std::make_unique<SceneBuddyFigures>(parent, model);
}

} // namespace korvanth::client
