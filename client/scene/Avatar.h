#pragma once
// The figures that stand for people in the 3D scene: the user's own avatar
// (LocalAvatar), steered with the arrow keys, and the avatar of the buddy of
// the current conversation (RemoteAvatar), which walks to the positions that
// buddy's client sends. Both load an avatar scene file with the emotions
// beside it, stay on the ground of the scene model, bob gently, lean into
// their walk and carry a shadow and a dust effect.
//
// All distances are per update: the client passes a walk step of 250 * dt
// and a turn step of 2.5 * dt every frame. The avatar model faces its own -y
// axis: walk direction -1 walks the way it faces, which at heading h (and no
// lean) is (sin h, -cos h, 0).
//
// Avatars are never written to or read from scene files.

#include "client/scene/EmotionSet.h"
#include "engine/core/Node.h"
#include "engine/core/Vector2.h"

#include <memory>
#include <optional>
#include <string>

namespace korvanth::client {

class DustEffect;
class ShadowSprite;

class Avatar : public Tnx::Node {
    TNX_DECLARE_TYPE
public:
    // The mesh node's name, and the avatar's position after a load.
    static constexpr const char* MESH_NAME = "avatar_mesh";
    static constexpr float LOAD_HEIGHT = 40.0f;

    // clock points at the client's current time in seconds (not owned): the
    // bob, the world updates and emotion start times follow it.
    explicit Avatar(const float* clock);
    // The shadow and dust records go (the dust's controller stops following
    // this avatar; the scene graph may keep the flecks), the emotions are
    // forgotten, then the node.
    ~Avatar() override;

    // Loads the avatar file: its first object, a Node, becomes the mesh
    // "avatar_mesh"; every other scene file below the file's folder is an
    // emotion named by the second '_' field of its name (GUY_SMILE.TNX:
    // "smile"). With at least one emotion file the avatar is assembled: the
    // mesh as its child, standing 40 up, attached to parent, lighting
    // adjusted and lights removed, the shadow as its second child, the dust
    // under dustParent. False (nothing attached) when the file does not
    // load, its first object is not a Node or no emotion file lies beside
    // it. The program folder is the working folder again afterwards.
    bool Load(const std::string& file, Tnx::Node* parent, Tnx::Node* dustParent);

    // --- one frame ---
    // heading += sign * turn step.
    virtual void Turn(float sign);
    // Loses the friction's share of the walk step (never below 0).
    virtual void SlowDown();
    // Gains the acceleration's share of the walk step (never above it).
    virtual void SpeedUp();
    // Along the facing times walk direction * speed; then the lean and the
    // rotation from heading and lean.
    virtual void Move();
    // Stores the steps, then Steer, SlowDown, Move, FollowGround, the world
    // update at the clock's time and the render-state update.
    virtual void Update(Tnx::Spatial* model, float turnStep, float walkStep);
    virtual void Steer() = 0;
    // Onto the nearest surface of model below, plus the bob; the dust node
    // updated; a shown shadow moved to the lowest surface below.
    virtual void FollowGround(Tnx::Spatial* model);

    // --- what the client sets and reads ---
    // Starts the named emotion at the clock's time; false when the avatar
    // has none of that name.
    bool SetEmotion(const std::string& name);
    bool IsMoving() const { return m_speed != 0.0f; }
    float GetHeading() const { return m_heading; }
    void SetHeading(float heading) { m_heading = heading; }
    void SetWalkStep(float step) { m_walkStep = step; }
    void SetWalkDirection(float direction) { m_walkDirection = direction; }
    // Shows or hides the shadow (nothing without one). A shadow whose
    // picture could not be made stays hidden.
    void ShowShadow(bool show);

    float GetSpeed() const { return m_speed; }
    float GetWalkStep() const { return m_walkStep; }
    float GetWalkDirection() const { return m_walkDirection; }
    // Null before a successful load.
    Tnx::Spatial* GetShadowNode() const;
    // The flecks, which hang outside the avatar (in the client's transparent
    // objects); null before a successful load.
    Tnx::Spatial* GetDustNode() const;
    const EmotionSet& GetEmotions() const { return m_emotions; }
    // The lean shared by every LocalAvatar (and plain Avatar) (radians).
    static float GetLean();

protected:
    // The shadow is made and hung under the avatar when missing.
    void CreateShadow();
    // The dust is made for this avatar when missing and hung under
    // dustParent (when given), its states updated.
    void CreateDust(Tnx::Node* dustParent);
    // The lean formula of both kinds: lean = 0.1 * (9 * lean + 0.25 *
    // fraction), then the rotation from heading and lean.
    void Lean(float& lean, float fraction);
    // share / walk step, 0 for a walk step of 0 (a frame of no length).
    float OfWalkStep(float share) const;

    float m_walkDirection = 0.0f;
    float m_friction = 0.02f;
    float m_acceleration = 0.05f;
    float m_walkStep = 0.0f;
    float m_turnStep = 0.0f;
    float m_speed = 0.0f;
    float m_heading = 0.0f;
    const float* m_clock;
    EmotionSet m_emotions;
    std::unique_ptr<ShadowSprite> m_shadow;
    std::unique_ptr<DustEffect> m_dust;

private:
    // Every scene file below the avatar file's folder but the avatar file
    // itself is an emotion of the mesh; true when there was one.
    bool LoadEmotions(const std::string& file, Tnx::Node& mesh);

    // The height of the ground last found below the avatar; the bob is added
    // to it, so an avatar over nothing keeps its height instead of drifting.
    std::optional<float> m_ground;
};

class LocalAvatar : public Avatar {
    TNX_DECLARE_TYPE
public:
    explicit LocalAvatar(const float* clock);

    // Left arrow, right arrow, up arrow, down arrow, as held.
    bool turnLeft = false;
    bool turnRight = false;
    bool walkForward = false;
    bool walkBackward = false;

    // Turns for the turn keys; a walk key sets the walk direction (-1 up,
    // +1 down) and speeds up. Without a walk key the direction stays, so
    // the avatar coasts on.
    void Steer() override;
    // Stops (speed 0) at the first probe that finds a wall, then moves.
    void Move() override;

    // True when a wall stands within reach in the walk direction turned by
    // angle: a ray from 20 units ahead (plus the step), 35 above the
    // position, picked against the avatar's parent, with a hit 10 or less
    // along. An avatar without a parent finds no wall.
    bool ProbeWall(float angle);

    // The probe angles, in the order they are asked.
    static constexpr float PROBE_ANGLES[3] = {0.0f, 0.6283185f, -0.7853982f};
};

class RemoteAvatar : public Avatar {
    TNX_DECLARE_TYPE
public:
    explicit RemoteAvatar(const float* clock);

    // The buddy's avatar neither turns nor steers; it always walks at the
    // full walk step.
    void Turn(float sign) override;
    void Steer() override;
    void SlowDown() override;
    void SpeedUp() override;
    // Straight toward the target, by one walk step; on the target when it
    // lies within one step.
    void Move() override;

    // Faces the target and walks to it from now on. A target that is not
    // finite (positions come from peers) is ignored.
    void SetTarget(const Tnx::Vector2& target);
    const Tnx::Vector2& GetTarget() const { return m_target; }

    // The lean shared by every RemoteAvatar (radians).
    static float GetLean();

private:
    Tnx::Vector2 m_target = Tnx::Vector2(0.0f, 0.0f);
};

} // namespace korvanth::client
