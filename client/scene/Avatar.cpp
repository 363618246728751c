/*
 * Scene nodes for chat avatars. Load reads a mesh from a scene file, loads the emotion files found
 * beside it, and adds a shadow and a dust effect. Update runs each frame in a fixed order: Steer,
 * SlowDown, Move, FollowGround, then the world update, all at the time read from the shared clock
 * pointer. LocalAvatar steers from its turn and walk flags and stops at walls found with pick
 * rays. RemoteAvatar ignores steering and walks at a constant step toward the target set by
 * SetTarget. The lean is smoothed and shared by all avatars of a class: one value for local
 * avatars and one for remote ones.
 */
#include "client/scene/Avatar.h"

#include "client/base/DebugLog.h"
#include "client/base/StringUtil.h"
#include "client/scene/DustEffect.h"
#include "client/scene/ShadowSprite.h"
#include "client/services/DirectoryScanner.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SceneHelpers.h"
#include "engine/core/Math.h"
#include "engine/core/SceneStream.h"
#include "engine/geometry/BezierMesh.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

#include <algorithm>
#include <cmath>

namespace korvanth::client {

TNX_IMPLEMENT_TYPE(Avatar, Tnx::Node)
TNX_IMPLEMENT_TYPE(LocalAvatar, Avatar)
TNX_IMPLEMENT_TYPE(RemoteAvatar, Avatar)

namespace {

// The ground probes start this high above the avatar.
constexpr float GROUND_PROBE_HEIGHT = 50.0f;
// The bob's amplitude (its period is 2 pi seconds of the clock).
constexpr float BOB = 2.0f;
// The shadow node sits this high above the ground (its rim is 37.5 below it).
constexpr float SHADOW_LIFT = 30.0f;
// The wall probes: how far ahead and how high the ray starts, and how near a
// wall must be.
constexpr float PROBE_AHEAD = 20.0f;
constexpr float PROBE_HEIGHT = 35.0f;
constexpr float WALL_REACH = 10.0f;
// A remote avatar this near its target is put on it.
constexpr float ARRIVED = 0.0001f;
// The full lean (radians) at full speed.
constexpr float FULL_LEAN = 0.25f;

// One lean per class, shared by all its avatars.
float g_lean = 0.0f;
float g_remoteLean = 0.0f;

// Two paths of one file: the same components (either separator, repeated
// separators counting once), letter case ignored.
bool SameFile(const std::string& a, const std::string& b)
{
    const std::vector<std::string> left = platform::paths::SplitComponents(a);
    const std::vector<std::string> right = platform::paths::SplitComponents(b);
    // The four-iterator form of std::equal also requires equal lengths, so a path that is a prefix
    // of the other does not match.
    return std::equal(
        left.begin(), left.end(), right.begin(), right.end(),
        [](const std::string& x, const std::string& y) { return platform::paths::SameNameIgnoringCase(x, y); });
}

// The emotion a scene file beside an avatar stands for: the second '_'
// field of its name, lower-cased, cut before its last '.'; nothing when the
// name has no second field.
std::optional<std::string> EmotionName(const std::string& path)
{
    // For example, "01_BO.TNX" splits into "01" and "BO.TNX", which gives "bo.tnx", cut to "bo".
    // SplitString drops empty fields, so "a__b.tnx" gives "b".
    const std::vector<std::string> fields = SplitString(GetFileNamePart(path).c_str(), '_');
    if (fields.size() < 2)
        return std::nullopt;
    std::string name = platform::paths::ToLowerCase(fields[1]);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

// ---- Avatar -----------------------------------------------------------------

Avatar::Avatar(const float* clock) : Tnx::Node(1, 1), m_clock(clock) {}

Avatar::~Avatar()
{
    m_dust.reset();
    m_shadow.reset();
    m_emotions.Clear();
}

bool Avatar::Load(const std::string& file, Tnx::Node* parent, Tnx::Node* dustParent)
{
    DebugLog::Instance() << "**Loading Avatar: " << file << std::endl;
    // The working folder is moved to the file's folder only for loading; at the end it goes back
    // to the program folder whether loading succeeded or not.
    SetWorkingFolderFor(file);
    bool loaded = false;
    {
        // The stream lives in its own block, so it is destroyed before the working folder is
        // restored.
        Tnx::SceneStream stream;
        Tnx::Node* mesh = nullptr;
        // Only the first object of the file is used. If it is not a Node, mesh stays null and
        // loading fails.
        if (stream.LoadFile(file) && stream.GetObjectCount() > 0)
            mesh = stream.GetObjectAt(0)->CastTo<Tnx::Node>();
        if (mesh) {
            mesh->SetName(MESH_NAME);
            // The load counts as done only when at least one emotion file was found.
            loaded = LoadEmotions(file, *mesh);
        }
        // The mesh is attached and the avatar set up only after a successful load.
        if (loaded) {
            AttachChild(mesh);
            localTranslate = LOAD_HEIGHT * Tnx::Vector3::UNIT_Z;
            if (parent)
                parent->AttachChild(this);
            AdjustSceneLighting(this);
            RemoveSceneLights(this);
            CreateShadow();
            CreateDust(dustParent);
            UpdateRenderStates();
            UpdateWorld(0.0f, true);
        }
    }
    platform::paths::SetWorkingFolder(ResourcePaths::Instance().GetProgramFolder());
    return loaded;
}

bool Avatar::LoadEmotions(const std::string& file, Tnx::Node& mesh)
{
    bool found = false;
    // Scans the avatar's folder and all folders below it for .tnx files.
    DirectoryScanner scanner(GetFolderPart(file), "*.tnx", SCAN_RECURSIVE | SCAN_FILES_ONLY);
    while (const char* scanned = scanner.Next()) {
        const std::string path = scanned;
        // Skips the avatar's own file, even when it is written with another letter case or other
        // separators.
        if (SameFile(path, file))
            continue;
        const std::optional<std::string> name = EmotionName(path);
        if (!name)
            continue;
        m_emotions.LoadEmotion(&mesh, *name, path);
        found = true;
    }
    return found;
}

bool Avatar::SetEmotion(const std::string& name)
{
    return m_emotions.Activate(name, *m_clock);
}

void Avatar::Turn(float sign)
{
    // Each call turns by one turn step. LocalAvatar::Steer passes 1 for left and -1 for right, so
    // holding both flags cancels the turn.
    m_heading += sign * m_turnStep;
}

void Avatar::SlowDown()
{
    // Friction is a share of the walk step. With a walk step of 4 and friction 0.25, speed drops
    // by 1 each frame and stops at 0.
    m_speed -= m_walkStep * m_friction;
    if (m_speed < 0.0f)
        m_speed = 0.0f;
}

void Avatar::SpeedUp()
{
    // SpeedUp caps speed at one walk step, and Update then calls SlowDown in the same frame. A
    // held key therefore settles at walkStep * (1 - friction), for example 3 with a step of 4 and
    // friction 0.25.
    m_speed += m_acceleration * m_walkStep;
    if (m_speed > m_walkStep)
        m_speed = m_walkStep;
}

void Avatar::Move()
{
    // The avatar moves along its rotated Y axis, scaled by the signed speed. LocalAvatar uses -1
    // for walking forward.
    const Tnx::Vector3 forward = localRotate * Tnx::Vector3::UNIT_Y;
    localTranslate += forward * (m_walkDirection * m_speed);
    // At full forward speed the direction is -1 and the speed equals the walk step, so the
    // fraction is 1 and the lean tends toward FULL_LEAN.
    Lean(g_lean, OfWalkStep(-(m_walkDirection * m_speed)));
}

void Avatar::Update(Tnx::Spatial* model, float turnStep, float walkStep)
{
    // The steps are stored each frame, so Steer, SlowDown and Move use this frame's values.
    m_turnStep = turnStep;
    m_walkStep = walkStep;
    Steer();
    SlowDown();
    Move();
    FollowGround(model);
    UpdateWorld(*m_clock, true);
    UpdateRenderStates();
}

void Avatar::FollowGround(Tnx::Spatial* model)
{
    // When the probe misses, the last ground height is kept. A miss before any hit takes the
    // avatar's current height as the ground.
    const std::optional<Tnx::Vector3> ground = ProbeGround(localTranslate, model, GROUND_PROBE_HEIGHT, false);
    if (ground)
        m_ground = ground->z;
    else if (!m_ground)
        m_ground = localTranslate.z;
    // The bob adds up to 2 units. For example, at clock pi/2 the avatar is 2 above the ground.
    localTranslate.z = *m_ground + BOB * std::sin(*m_clock);

    // The dust is updated after the avatar has moved, so it follows this frame's position.
    if (Tnx::Spatial* dust = GetDustNode()) {
        dust->UpdateWorld(*m_clock, true);
        dust->UpdateRenderStates();
    }

    Tnx::BezierMesh* shadow = m_shadow ? m_shadow->GetNode() : nullptr;
    // A hidden shadow is not placed. Its height is relative to the avatar: ground at 0 and avatar
    // at 2 give a local z of 28.
    if (shadow && !shadow->forceCull) {
        const Tnx::Vector3 lowest = FindGroundPoint(localTranslate, model, GROUND_PROBE_HEIGHT, true);
        shadow->localTranslate.z = lowest.z - localTranslate.z + SHADOW_LIFT;
    }
}

void Avatar::ShowShadow(bool show)
{
    if (!m_shadow || !m_shadow->GetNode())
        return;
    // The shadow is hidden when asked, or when its sprite has no texture.
    m_shadow->GetNode()->forceCull = !show || !m_shadow->HasTexture();
}

Tnx::Spatial* Avatar::GetShadowNode() const
{
    return m_shadow ? m_shadow->GetNode() : nullptr;
}

Tnx::Spatial* Avatar::GetDustNode() const
{
    return m_dust ? m_dust->GetParticles() : nullptr;
}

float Avatar::GetLean()
{
    return g_lean;
}

void Avatar::CreateShadow()
{
    // Calling this again does nothing, so a shadow is attached only once.
    if (m_shadow)
        return;
    m_shadow = std::make_unique<ShadowSprite>();
    AttachChild(m_shadow->Build());
}

void Avatar::CreateDust(Tnx::Node* dustParent)
{
    if (m_dust)
        return;
    m_dust = std::make_unique<DustEffect>();
    m_dust->Create(this);
    if (dustParent) {
        // The particles go under dustParent when one is given; otherwise they are created but not
        // attached here.
        dustParent->AttachChild(m_dust->GetParticles());
        m_dust->GetParticles()->UpdateRenderStates();
    }
}

void Avatar::Lean(float& lean, float fraction)
{
    // Moves 10% of the way from the last lean toward the target. Starting from 0 with fraction 1,
    // the lean becomes 0.025, then 0.0475. The rotation is rebuilt from the heading each time, so
    // this call also applies any turns made by Turn.
    lean = 0.1f * (9.0f * lean + FULL_LEAN * fraction);
    localRotate.FromEulerAnglesZXY(m_heading, lean, 0.0f);
}

float Avatar::OfWalkStep(float share) const
{
    // A walk step of 0 gives 0 instead of dividing by zero.
    return m_walkStep != 0.0f ? share / m_walkStep : 0.0f;
}

// ---- LocalAvatar ------------------------------------------------------------

LocalAvatar::LocalAvatar(const float* clock) : Avatar(clock)
{
    SetName("local_avatar");
}

void LocalAvatar::Steer()
{
    if (turnLeft)
        Turn(1.0f);
    if (turnRight)
        Turn(-1.0f);
    // When both walk flags are set, backward wins the direction and SpeedUp runs twice.
    if (walkForward) {
        m_walkDirection = -1.0f;
        SpeedUp();
    }
    if (walkBackward) {
        m_walkDirection = 1.0f;
        SpeedUp();
    }
}

void LocalAvatar::Move()
{
    // Any probe that finds a wall stops the avatar for this frame. Avatar::Move still runs, so the
    // lean eases back toward upright.
    for (const float angle : PROBE_ANGLES) {
        if (ProbeWall(angle)) {
            m_speed = 0.0f;
            break;
        }
    }
    Avatar::Move();
}

bool LocalAvatar::ProbeWall(float angle)
{
    Tnx::Node* parent = GetParent();
    if (!parent)
        return false;
    // The ray turns with the heading and the probe's angle and flips with the walk direction, so
    // walking backward probes the other way.
    const float a = m_heading - Tnx::Math::HALF_PI + angle;
    const Tnx::Vector3 d = Tnx::Vector3(std::cos(a), std::sin(a), 0.0f) * -m_walkDirection;
    // The ray starts ahead of the avatar by this frame's step plus PROBE_AHEAD, and PROBE_HEIGHT
    // up. At speed 3 that is 23 units out.
    Tnx::Vector3 origin = localTranslate + d * m_speed + d * PROBE_AHEAD;
    origin.z += PROBE_HEIGHT;
    PickArray results;
    parent->Pick(origin, d, results);
    if (results.empty())
        return false;
    // Only the nearest hit counts, and it must be within WALL_REACH along the ray.
    float nearest = results.front()->rayParameter;
    for (const auto& result : results)
        nearest = std::min(nearest, result->rayParameter);
    return nearest <= WALL_REACH;
}

// ---- RemoteAvatar -----------------------------------------------------------

RemoteAvatar::RemoteAvatar(const float* clock) : Avatar(clock) {}

// Remote avatars ignore turn input; only SetTarget changes their heading.
void RemoteAvatar::Turn(float) {}

void RemoteAvatar::Steer() {}

void RemoteAvatar::SlowDown()
{
    // The speed is always the full walk step, so a remote avatar never speeds up or slows down.
    m_speed = m_walkStep;
}

void RemoteAvatar::SpeedUp()
{
    m_speed = m_walkStep;
}

void RemoteAvatar::Move()
{
    const Tnx::Vector2 position(localTranslate.x, localTranslate.y);
    const Tnx::Vector2 toTarget = m_target - position;
    const float distance = toTarget.Length();
    // A target this near is taken as reached: the avatar is put on it and the lean is left as it
    // is.
    if (distance <= ARRIVED) {
        localTranslate.x = m_target.x;
        localTranslate.y = m_target.y;
        return;
    }
    Tnx::Vector2 u = toTarget;
    u.Unitize();
    // The position after one full step toward the target.
    const Tnx::Vector2 next = position + u * m_walkStep;
    Tnx::Vector2 beyond = m_target - next;
    beyond.Unitize();
    // -1 when the step passes the target, 1 while it is still ahead.
    const float a = beyond.Dot(u);
    // Within one step the avatar arrives. Testing a <= -1 instead misses
    // arrivals: rounding often keeps the dot product of two opposite unit
    // vectors just above -1, and the avatar would step past the target.
    const Tnx::Vector2 reached = distance <= m_walkStep ? m_target : next;
    // Only x and y are set here; FollowGround sets the height.
    localTranslate.x = reached.x;
    localTranslate.y = reached.y;
    // The speed equals the walk step, so the fraction is just a: the lean tends forward while the
    // target is ahead and backward on the step that reaches it.
    Lean(g_remoteLean, a * OfWalkStep(m_speed));
}

void RemoteAvatar::SetTarget(const Tnx::Vector2& target)
{
    // A target that is not finite is ignored, and the previous target and heading are kept.
    if (!std::isfinite(target.x) || !std::isfinite(target.y))
        return;
    m_target = target;
    Tnx::Vector2 d(target.x - localTranslate.x, target.y - localTranslate.y);
    d.Unitize();
    // Unitize may return a component just past 1 through rounding, and asin outside [-1, 1] gives
    // NaN; these branches give the exact angles instead.
    if (d.x <= -1.0f)
        m_heading = -Tnx::Math::HALF_PI;
    else if (d.x >= 1.0f)
        m_heading = Tnx::Math::HALF_PI;
    else
        m_heading = std::asin(d.x);
    // asin only gives angles from -pi/2 to pi/2, so a target clearly toward +y mirrors the
    // heading. For example, d = (0, 1) gives asin 0, then a heading of pi.
    if (d.y > 0.005f)
        m_heading = Tnx::Math::PI - m_heading;
    // The rotation holds the heading alone until the next Lean rebuilds it with the lean.
    localRotate.FromAxisAngle(Tnx::Vector3::UNIT_Z, m_heading);
}

float RemoteAvatar::GetLean()
{
    return g_remoteLean;
}

} // namespace korvanth::client
