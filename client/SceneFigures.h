#pragma once
// The figures the 3D client puts into its scene: the user's own avatar, the
// current buddy's avatar and the world view's buddy meshes. The client
// drives them through the operations below, which are the avatars' and the
// buddy-mesh list's own; the classes themselves live in the scene module
// and reach the client through a FigureFactory. Without a factory the
// client runs without figures (no avatars, no buddy meshes).

#include "engine/core/Vector2.h"

#include <memory>
#include <string>

namespace Tnx {
class Camera;
class Node;
class Spatial;
} // namespace Tnx

namespace korvanth::chat {
class Buddy;
}

namespace korvanth::client {

class AvatarFigure {
public:
    enum class Walk { TurnLeft, TurnRight, Forward, Backward };

    virtual ~AvatarFigure() = default;

    // The avatar's node; its local translation is its position.
    virtual Tnx::Node& GetNode() = 0;
    // The dust effect's node (it hangs below the transparent objects, not
    // below the avatar); null before a successful Load.
    virtual Tnx::Spatial* GetDustNode() = 0;

    // Loads the avatar file and attaches the avatar to `parent` and its dust
    // to `dustParent`; false leaves nothing attached.
    virtual bool Load(const std::string& file, Tnx::Node* parent, Tnx::Node* dustParent) = 0;
    // One frame: steering, walking, ground following, world update.
    virtual void Update(Tnx::Spatial* model, float turnStep, float walkStep) = 0;
    // False when the avatar has no emotion of that name.
    virtual bool SetEmotion(const std::string& name) = 0;
    virtual float GetHeading() const = 0;
    virtual void SetHeading(float heading) = 0;
    virtual void SetWalkStep(float step) = 0;
    virtual void ShowShadow(bool show) = 0;

    // The user's avatar: the walking flags the arrow keys hold.
    virtual void SetWalking(Walk flag, bool on) = 0;
    virtual bool IsWalking(Walk flag) const = 0;
    // The buddy's avatar: the position it walks to.
    virtual void SetTarget(const Tnx::Vector2& target) = 0;
    virtual Tnx::Vector2 GetTarget() const = 0;
};

class BuddyFigures {
public:
    virtual ~BuddyFigures() = default;

    // The node holding one mesh per online buddy.
    virtual Tnx::Node& GetNode() = 0;
    // A buddy's mesh at a walk-path start point of the scene, on the ground;
    // nothing for a buddy already shown or offline.
    virtual void AddBuddy(const chat::Buddy* buddy, Tnx::Spatial* model) = 0;
    virtual void RemoveBuddy(const chat::Buddy* buddy) = 0;
    virtual void RemoveAll() = 0;
    // Every mesh to its start point in the (new) scene.
    virtual void Relayout(Tnx::Spatial* model) = 0;
    // Every mesh loaded again from its buddy's files.
    virtual void ReloadAll(Tnx::Spatial* model) = 0;
    // The buddy whose mesh is under the view point (x, y) of a view of
    // width x height, or null.
    virtual chat::Buddy* Pick(Tnx::Camera* camera, int x, int y, int width, int height) = 0;
};

class FigureFactory {
public:
    virtual ~FigureFactory() = default;
    // A new, unloaded avatar; `clock` is the client's current time.
    virtual std::unique_ptr<AvatarFigure> MakeAvatar(bool remote, const float* clock) = 0;
    // The buddy meshes of every online roster buddy, attached to `parent`.
    virtual std::unique_ptr<BuddyFigures> MakeBuddyMeshes(Tnx::Node* parent, Tnx::Spatial* model) = 0;
};

} // namespace korvanth::client
