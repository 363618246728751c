// Chat3DClient: one frame, the day and night, the cameras, drawing and
// picking.

#include "client/Chat3DClient.h"

#include "DxRenderer/FontInfo.h"
#include "chat/AdServerLink.h"
#include "chat/Buddy.h"
#include "chat/JabberConnection.h"
#include "client/HostSeams.h"
#include "client/ProgramStart.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/DebugLog.h"
#include "client/services/SoundManager.h"
#include "engine/core/Camera.h"
#include "engine/core/Node.h"
#include "engine/core/Renderer.h"
#include "engine/effects/Light.h"

#include <cmath>
#include <map>

namespace korvanth::client {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float TwoPi = 2.0f * Pi;
constexpr float Degrees(float degrees)
{
    return degrees * Pi / 180.0f;
}

Tnx::Vector3 Unitized(Tnx::Vector3 v)
{
    v.Unitize(0.000001f);
    return v;
}

} // namespace

// Runs one whole frame per idle call. `catch (...)` takes any exception thrown anywhere in the
// frame, including non-standard ones, and passes it on as an exception_ptr. No frame runs until
// OnInitialize has set m_initialised at its very end.
void Chat3DClient::OnIdle()
{
    // No frame before start-up has succeeded, after shutdown or after a
    // fatal error.
    if (!m_initialised || m_terminated || IsHalted())
        return;
    try {
        FrameSteps();
    } catch (...) {
        TakeFatalPath(std::current_exception());
    }
}

// The order matters here. Timing comes first, then the day and night, then the avatars, then the
// camera. The camera must see the avatars' new positions. SortAlphaNodes reads the camera position
// in RenderFrame. The hover text is drawn after the scene and before the buffer is presented. The
// ad link and the connection are serviced last.
void Chat3DClient::FrameSteps()
{
    // Runs only on the very first frame. If the stored username is the literal "nothing", command
    // 555 is posted to the windows.
    if (!m_firstFrameDone) {
        m_firstFrameDone = true;
        if (m_connection.GetUsername() == "nothing")
            PostCommand(555);
    }
    BeginFrameTiming();
    const float previous = m_now;
    m_now = GetTimeInSeconds();
    // A negative m_firstFrameTime means it is unset, so it takes the time of the first frame only.
    if (m_firstFrameTime < 0.0f)
        m_firstFrameTime = m_now;

    const std::int64_t counter = HostSeams::Clock().Counter();
    // The frame time comes from the counter ticks since the last frame, divided by the frequency.
    // For example, 16,666 ticks at 1,000,000 per second gives a dt of 0.016666 s. With no counter,
    // on the first frame `previous` is still negative, so dt is 0.
    if (m_counterFrequency != 0)
        m_dt =
            static_cast<float>(static_cast<double>(counter - m_lastCounter) / static_cast<double>(m_counterFrequency));
    else
        m_dt = previous >= 0.0f ? m_now - previous : 0.0f; // without the counter, the program clock
    // OnInitialize seeds m_lastCounter, so the first dt covers the time since start-up finished.
    m_lastCounter = counter;

    UpdateDayNight();

    // Speeds are per second: 250 units of movement and 2.5 radians of turning. At a dt of 0.02,
    // that is a move step of 5 and a turn step of 0.05.
    m_moveStep = 250.0f * m_dt;
    m_turnStep = 2.5f * m_dt;
    if (m_localAvatar)
        m_localAvatar->Update(m_model, m_turnStep, m_moveStep);

    // While the current conversation is in state 1, the position is sent at most once a second.
    // m_lastSendTime is reset even when nothing is sent.
    if (const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
        current && current->state == 1 && m_now - m_lastSendTime > 1.0f) {
        if (m_localAvatar && current->buddy != nullptr) {
            const Tnx::Vector3& at = m_localAvatar->GetNode().localTranslate;
            const Tnx::Vector2 position(at.x, at.y);
            // Only x and y are sent, and only after a move of at least 0.00005 units since the
            // last send, so a standing avatar sends nothing.
            if ((position - m_lastSentPosition).Length() >= 0.00005f) {
                m_connection.SendPositionalUpdate(current->buddy->GetJid().c_str(), position.x, position.y);
                m_lastSentPosition = position;
            }
        }
        m_lastSendTime = m_now;
    }

    if (m_remoteAvatar)
        m_remoteAvatar->Update(m_model, m_turnStep, m_moveStep);
    // The chase camera reads the heading. Without a local avatar, the heading is 0.
    m_heading = m_localAvatar ? m_localAvatar->GetHeading() : 0.0f;

    // While Control is held, the key handlers do not start walking, so the arrows orbit the camera
    // instead. Left and Right change yaw, and Up and Down change pitch, by one turn step per
    // frame.
    if (IsControlHeld()) {
        if (m_keys[KEY_LEFT])
            m_yaw += m_turnStep;
        if (m_keys[KEY_RIGHT])
            m_yaw -= m_turnStep;
        if (m_keys[KEY_UP])
            m_pitch += m_turnStep;
        if (m_keys[KEY_DOWN])
            m_pitch -= m_turnStep;
    }
    // Pitch is clamped to 10°–60° every frame, after the keys have been applied. The constructor's
    // 20° already lies inside this range.
    if (m_pitch < Degrees(10.0f))
        m_pitch = Degrees(10.0f);
    if (m_pitch > Degrees(60.0f))
        m_pitch = Degrees(60.0f);

    // A m_cutStart above -1 means a cut is running. UpdateCutCamera sets it back to -1 when the
    // cut ends.
    if (m_cutStart > -1.0f)
        UpdateCutCamera();
    else
        UpdateChaseCamera();

    RenderFrame();
    UpdateHoverName();
    if (Tnx::Renderer* renderer = GetRenderer())
        renderer->PresentBackBuffer();
    CountFrame();
    // The slot is the frame count before the increment. The first frame fills slot 0, and the
    // index wraps around the array's size.
    m_recentFrameTimes[static_cast<std::size_t>(m_framesRun) % m_recentFrameTimes.size()] = m_now;
    ++m_framesRun;
    if (m_framesRun == 1)
        DebugLog::Instance() << "First frame presented " << MillisecondsSinceProgramStart()
                             << " ms after the program started (scene load " << m_sceneLoadMs << " ms, avatar load "
                             << m_avatarLoadMs << " ms, connect " << m_connectMs << " ms)" << std::endl;
    // The check is an equality, so it fires once, on exactly that frame. A value of zero or less
    // disables it.
    if (m_exitAfterFrames > 0 && m_framesRun == m_exitAfterFrames)
        CloseFrame();

    const bool iconised = m_iconised || (GetFrame() != nullptr && GetFrame()->IsIconisedNow());
    // The ad link receives the time truncated to whole seconds.
    m_adLink.Tick(static_cast<std::uint32_t>(m_now), iconised);
    m_connection.Poll();
}

void Chat3DClient::UpdateDayNight()
{
    // With the default day_night_cycle of 0.3, the angle grows by 0.03 rad per second, so a full
    // cycle takes about 209 s. A single subtraction wraps it, which is enough while one step stays
    // below 2π.
    m_dayAngle += m_dayNightSpeed * m_dt * 0.1f;
    if (m_dayAngle > TwoPi)
        m_dayAngle -= TwoPi;
    // The angle still advances when there is no light.
    if (m_light == nullptr)
        return;
    m_light->direction = Tnx::Vector3(1.0f, 1.0f, 1.0f);
    const float ramp = Pi / 8.0f;
    // Day is the angle strictly between 0 and π. At exactly 0 the angle counts as night. f rises
    // from 0 to 1 over the first π/8 and falls back over the last π/8. For example, at π/16, f is
    // 0.5, the diffuse colour is (0.4, 0.3, 0.3) and the intensity is 1.15. At full day the
    // intensity is 1.5.
    if (m_dayAngle > 0.0f && m_dayAngle < Pi) {
        float f = 1.0f;
        if (m_dayAngle < ramp)
            f = m_dayAngle / ramp;
        else if (m_dayAngle >= Pi - ramp)
            f = (Pi - m_dayAngle) / ramp;
        m_light->diffuse = Tnx::ColorRGB(0.4f, 0.2f * (f + 1.0f), 0.2f * (f + 1.0f));
        m_light->ambient = Tnx::ColorRGB(1.0f, 1.0f, 1.0f);
        m_light->specular = Tnx::ColorRGB(0.1f, 0.1f, 0.1f);
        m_light->intensity = 0.7f * f + 0.8f;
        if (m_localAvatar)
            m_localAvatar->ShowShadow(true);
        // Spot lights are off by day and on by night, and the avatar's shadow shows only by day.
        SwitchSceneLights(m_sceneRoot.get(), Tnx::Light::LT_SPOT, false);
    } else {
        m_light->diffuse = Tnx::ColorRGB(0.0f, 0.0f, 0.0f);
        m_light->specular = Tnx::ColorRGB(0.1f, 0.1f, 0.1f);
        m_light->ambient = Tnx::ColorRGB(1.0f, 1.0f, 1.0f);
        // At night, sin is negative, so the intensity falls from 0.8 to 0.6 at 3π/2 and climbs
        // back.
        m_light->intensity = 0.2f * std::sin(m_dayAngle) + 0.8f;
        if (m_localAvatar)
            m_localAvatar->ShowShadow(false);
        SwitchSceneLights(m_sceneRoot.get(), Tnx::Light::LT_SPOT, true);
    }
}

void Chat3DClient::UpdateChaseCamera()
{
    const Tnx::Vector3 avatar = m_localAvatar ? m_localAvatar->GetNode().localTranslate : Tnx::Vector3::ZERO;
    // The camera aims 45 units above the avatar, bobbing by ±2 units with sin of the time.
    const Tnx::Vector3 target = avatar + Tnx::Vector3(0.0f, 0.0f, 45.0f - 2.0f * std::sin(m_now));
    const float h = m_heading + m_yaw;
    const float p = m_pitch;
    const float d = m_distance;
    // This is a spherical offset: heading plus yaw around Z, and pitch upwards. For example, with
    // h = 0, p = 30° and d = 200, the offset is (0, 173.2, 100).
    Tnx::Vector3 position =
        target + Tnx::Vector3(-std::sin(h) * std::cos(p) * d, std::cos(h) * std::cos(p) * d, std::sin(p) * d);
    const Tnx::Vector3 direction = Unitized(target - position);

    // A wall between the avatar and the camera pulls the camera in front of it.
    if (m_opaqueNodes != nullptr) {
        // The ray starts 100 units from the target on the camera's side and runs further towards
        // the camera.
        const Tnx::Vector3 origin = target - 100.0f * direction;
        Tnx::Spatial::PickArray results;
        m_opaqueNodes->Pick(origin, -direction, results);
        // 100000 means no hit. It never passes the test below, because m_distance is at most 600.
        float nearest = 100000.0f;
        for (const auto& result : results) {
            if (result->rayParameter < nearest)
                nearest = result->rayParameter;
        }
        // Hits closer than 100 along the ray are ignored. A hit at t with 100 ≤ t < d places the
        // camera at origin − t·direction. For example, with d = 300, a hit at t = 150 puts the
        // camera 250 units from the target.
        if (nearest >= 100.0f && nearest < d)
            position = origin - nearest * direction;
    }

    // direction's z component is −sin p, so this up vector is perpendicular to direction. Its
    // length is not 1, which is why it is unitized.
    const Tnx::Vector3 up = Unitized(std::sin(p) * direction + std::cos(p) * Tnx::Vector3::UNIT_Z);
    const Tnx::Vector3 left = Unitized(up.Cross(direction));
    // SortAlphaNodes uses this position later in the same frame.
    m_cameraPosition = position;
    if (Tnx::Camera* camera = GetCamera()) {
        camera->SetFrame(position, left, up, direction);
        camera->Refresh();
    }
}

void Chat3DClient::UpdateCutCamera()
{
    // A cut lasts 5 s, or ends at once with no remote avatar. When it ends, this frame leaves the
    // camera where it was, and the chase camera takes over on the next frame.
    if (m_now - m_cutStart > 5.0f || !m_remoteAvatar) {
        m_cutStart = -1.0f;
        return;
    }
    // This uses the chase camera's offset formula, with the remote heading turned half a turn.
    const float a = m_remoteAvatar->GetHeading() + Pi;
    const Tnx::Vector3 avatar = m_remoteAvatar->GetNode().localTranslate;
    const float bob = 2.0f * std::sin(m_now);
    const float cos25 = std::cos(Degrees(25.0f));
    // The camera sits 104 units away at 25° of elevation. That is about 94.3 units horizontally
    // and 44.0 units up, plus 30 − bob. The target is 40 − bob, so the bob cancels out of the
    // direction.
    const Tnx::Vector3 position =
        avatar + Tnx::Vector3(0.0f, 0.0f, 30.0f - bob) +
        Tnx::Vector3(-104.0f * std::sin(a) * cos25, 104.0f * std::cos(a) * cos25, 104.0f * std::sin(Degrees(25.0f)));
    const Tnx::Vector3 target = avatar + Tnx::Vector3(0.0f, 0.0f, 40.0f - bob);
    const Tnx::Vector3 direction = Unitized(target - position);
    const Tnx::Vector3 up = Unitized(std::cos(m_pitch) * Tnx::Vector3::UNIT_Z + std::sin(m_pitch) * direction);
    const Tnx::Vector3 left = Unitized(up.Cross(direction));
    m_cameraPosition = position;
    if (Tnx::Camera* camera = GetCamera()) {
        camera->SetFrame(position, left, up, direction);
        camera->Refresh();
    }
}

void Chat3DClient::RenderFrame()
{
    Tnx::Renderer* renderer = GetRenderer();
    if (renderer == nullptr)
        return;
    // If BeginScene fails, nothing is drawn. FrameSteps still presents the buffer.
    renderer->ClearAllBuffers();
    if (!renderer->BeginScene())
        return;
    if (Tnx::Camera* camera = GetCamera()) {
        // Top and bottom are given as 1 minus the windows' values. For example, a top of 0.1
        // becomes 0.9.
        camera->SetViewport(m_windows.GetViewportLeft(), m_windows.GetViewportRight(),
                            1.0f - m_windows.GetViewportTop(), 1.0f - m_windows.GetViewportBottom());
        camera->Refresh();
    }
    // Opaque geometry is drawn first, so the z-buffer holds it before the blended nodes, drawn
    // after sorting, are blended over it.
    if (m_opaqueNodes != nullptr)
        renderer->DrawScene(m_opaqueNodes);
    SortAlphaNodes();
    if (m_alphaNodes != nullptr)
        renderer->DrawScene(m_alphaNodes);
    m_windows.UpdateStatusDisplay(GetTimeInSeconds());
    renderer->EndScene();
}

void Chat3DClient::SortAlphaNodes()
{
    if (m_alphaNodes == nullptr)
        return;
    // Nearest first; equal distances keep their order.
    std::multimap<float, Tnx::RefPointer<Tnx::Spatial>> byDistance;
    // MoveAlphaObjects copied each child's world transform into its local one, so localTranslate
    // serves as the child's position.
    for (int i = 0; i < m_alphaNodes->GetQuantity(); ++i) {
        Tnx::Spatial* child = m_alphaNodes->GetChild(i);
        if (child != nullptr)
            byDistance.emplace((child->localTranslate - m_cameraPosition).Length(), child);
    }
    // Every child is detached, then reattached in ascending distance. For example, distances 50,
    // 20 and 80 come back in the order 20, 50, 80. The map's RefPointers keep each child alive
    // while it is detached.
    for (auto& [distance, child] : byDistance)
        m_alphaNodes->DetachChild(child.get());
    for (auto& [distance, child] : byDistance)
        m_alphaNodes->AttachChild(child.get());
}

void Chat3DClient::UpdateHoverName()
{
    if (!m_buddyMeshes)
        return;
    const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
    // The name is shown only in conversation state 4, and only after the mouse has been still for
    // more than 0.5 s.
    if (!current || current->state != 4 || m_now - m_lastMouseMove <= 0.5f)
        return;
    // m_hoverName caches one pick per still period. Empty means not yet picked, and "?" means
    // nothing was hit. OnPassiveMotion clears it on each move.
    if (!m_hoverName.empty()) {
        if (m_hoverName != "?") {
            // At the view's left edge, the text's bottom 10 pixels above the
            // view's bottom edge (text is placed by its top-left corner: one
            // placed at that line would hang below the view).
            static const int textHeight = Tnx::FontInfo().GetHeight(); // the default font's
            if (Tnx::Renderer* renderer = GetRenderer())
                renderer->DrawTextDefault(0, m_windows.GetRenderHeight() - 10 - textHeight, Tnx::ColorRGB::WHITE,
                                          m_hoverName.c_str());
        }
        return;
    }
    const chat::Buddy* buddy =
        m_buddyMeshes->Pick(GetCamera(), m_mouseX, m_mouseY, m_windows.GetRenderWidth(), m_windows.GetRenderHeight());
    if (buddy == nullptr)
        m_hoverName.assign(1, '?');
    else
        m_hoverName = buddy->GetNickname().empty() ? buddy->GetJid() : buddy->GetNickname();
}

void Chat3DClient::OnPassiveMotion(int x, int y)
{
    const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
    // Coordinates are stored only in state 4, and only when they change. The timer and the cached
    // name are reset on every motion event.
    if (current && current->state == 4 && (x != m_mouseX || y != m_mouseY)) {
        m_mouseX = x;
        m_mouseY = y;
    }
    m_lastMouseMove = GetTimeInSeconds();
    m_hoverName.clear();
}

void Chat3DClient::OnMouseClick(int button, int state, int x, int y, int)
{
    // Only state 1 is handled. The fifth argument is ignored.
    if (state != 1)
        return;
    if (m_buddyMeshes) {
        if (const chat::Buddy* buddy =
                m_buddyMeshes->Pick(GetCamera(), x, y, m_windows.GetRenderWidth(), m_windows.GetRenderHeight())) {
            // The JID is copied into a local string, so the pointer passed with command 502 stays
            // valid for the call. The length given is 0.
            const std::string jid = buddy->GetJid();
            PostCommand(502, jid.c_str(), 0);
        }
    }
    // The click sound plays whether or not a buddy was hit.
    if (button == MOUSE_LEFT)
        PlaySound("Left Click.wav");
    else if (button == MOUSE_RIGHT)
        PlaySound("Right Click.wav");
}

} // namespace korvanth::client
