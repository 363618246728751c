// Chat3DClient: keys, focus loss, iconising, and the small helpers the
// other parts share.

#include "client/Chat3DClient.h"

#include "client/HostSeams.h"
#include "client/TnxWxAppFrame.h"
#include "client/services/SoundManager.h"

#include <algorithm>

namespace korvanth::client {

namespace {

// These are compared against the key values passed to the handlers below. Only Escape arrives
// through OnKeyDown.
constexpr int KeyEscape = 27;
constexpr int KeyPageUp = 312;
constexpr int KeyPageDown = 313;
constexpr int KeyLeft = 316;
constexpr int KeyUp = 317;
constexpr int KeyRight = 318;
constexpr int KeyDown = 319;
constexpr int KeyF1 = 342;
constexpr int KeyF4 = 345;

} // namespace

bool Chat3DClient::IsControlHeld() const
{
    // Control is read from HostSeams at the moment of the call, not taken from the key event.
    return HostSeams::Keys().IsDown(ModifierKey::Control);
}

void Chat3DClient::PostCommand(short code, const char* payload, int length)
{
    m_windows.OnCommand(code, payload, length);
}

void Chat3DClient::PlaySound(const char* name)
{
    m_sound.PlaySoundFile(name, false);
}

void Chat3DClient::OnKeyDown(int key, int, int)
{
    if (key == KeyEscape)
        CloseFrame();
}

// The base handler runs first. Every arrow key sets its m_keys flag, whatever modifiers are down,
// and FrameSteps reads those flags to orbit the camera while Control is held.
void Chat3DClient::OnSpecialKeyDown(int key, int x, int y)
{
    WxApplication3D::OnSpecialKeyDown(key, x, y);
    ModifierKeys& modifiers = HostSeams::Keys();
    switch (key) {
    case KeyLeft:
        m_keys[KEY_LEFT] = true;
        // Shift with Left or Right posts command 506 or 505 instead of turning the avatar.
        if (modifiers.IsDown(ModifierKey::Shift))
            PostCommand(506);
        else if (!IsControlHeld() && m_localAvatar)
            m_localAvatar->SetWalking(AvatarFigure::Walk::TurnLeft, true);
        break;
    case KeyRight:
        m_keys[KEY_RIGHT] = true;
        if (modifiers.IsDown(ModifierKey::Shift))
            PostCommand(505);
        else if (!IsControlHeld() && m_localAvatar)
            m_localAvatar->SetWalking(AvatarFigure::Walk::TurnRight, true);
        break;
    case KeyUp:
        m_keys[KEY_UP] = true;
        if (!IsControlHeld() && m_localAvatar)
            m_localAvatar->SetWalking(AvatarFigure::Walk::Forward, true);
        break;
    case KeyDown:
        m_keys[KEY_DOWN] = true;
        if (!IsControlHeld() && m_localAvatar)
            m_localAvatar->SetWalking(AvatarFigure::Walk::Backward, true);
        break;
    // Each press zooms by 10%, clamped to the range 100–600. For example, 550 goes to 600 instead
    // of 605, and 105 goes to 100.
    case KeyPageUp: m_distance = std::min(m_distance * 1.1f, 600.0f); break;
    case KeyPageDown: m_distance = std::max(m_distance * 0.9f, 100.0f); break;
    case KeyF1: PostCommand(567); break;
    case KeyF4:
        // Control+F4 closes the current conversation, and Alt+F4 closes the frame. F4 alone
        // iconises the window.
        if (IsControlHeld()) {
            if (const std::optional<ConversationView> current = m_windows.GetCurrentConversation();
                current && current->buddy != nullptr)
                m_windows.CloseConversation(current->buddy);
        } else if (modifiers.IsDown(ModifierKey::Alt)) {
            CloseFrame();
        } else if (TnxWxAppFrame* frame = GetFrame()) {
            // Hidden only when the tray icon can bring the window back;
            // otherwise it stays on the task bar.
            frame->Iconize(true);
            if (m_trayIconShown)
                frame->Show(false);
        }
        break;
    default: break;
    }
}

void Chat3DClient::OnSpecialKeyUp(int key, int x, int y)
{
    WxApplication3D::OnSpecialKeyUp(key, x, y);
    // Releasing a key clears its flag and stops its walk whatever modifiers are down. A walk
    // started without Control therefore still stops if Control is pressed meanwhile.
    auto release = [this](KeyFlag flag, AvatarFigure::Walk walk) {
        m_keys[flag] = false;
        if (m_localAvatar)
            m_localAvatar->SetWalking(walk, false);
    };
    switch (key) {
    case KeyLeft: release(KEY_LEFT, AvatarFigure::Walk::TurnLeft); break;
    case KeyRight: release(KEY_RIGHT, AvatarFigure::Walk::TurnRight); break;
    case KeyUp: release(KEY_UP, AvatarFigure::Walk::Forward); break;
    case KeyDown: release(KEY_DOWN, AvatarFigure::Walk::Backward); break;
    default: break;
    }
}

void Chat3DClient::ReleaseMovementKeys()
{
    // Does nothing before a scene exists. Otherwise it clears all four flags and stops every walk,
    // as if each key had been released.
    if (!m_sceneRoot)
        return;
    m_keys[KEY_UP] = m_keys[KEY_DOWN] = m_keys[KEY_LEFT] = m_keys[KEY_RIGHT] = false;
    if (m_localAvatar) {
        for (AvatarFigure::Walk walk : {AvatarFigure::Walk::TurnLeft, AvatarFigure::Walk::TurnRight,
                                        AvatarFigure::Walk::Forward, AvatarFigure::Walk::Backward})
            m_localAvatar->SetWalking(walk, false);
    }
}

void Chat3DClient::OnIconize()
{
    // FrameSteps passes this flag to the ad link's Tick.
    m_iconised = true;
    PlaySound("Minimize Window.wav");
}

void Chat3DClient::OnRestore()
{
    m_iconised = false;
    PlaySound("Maximize Window.wav");
}

} // namespace korvanth::client
