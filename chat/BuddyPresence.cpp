/*
 * Keeps each device's last state and derives the buddy's shown state from them. Each presence
 * method returns a Change naming what the caller should tell the user, and the static helpers
 * build the matching line and sound name.
 */
#include "chat/BuddyPresence.h"

#include "chat/PeerText.h"

#include <algorithm>

namespace korvanth::chat {

void BuddyPresence::Available(std::string_view device)
{
    const auto same = [device](const Device& known) { return known.name == device; };
    if (std::find_if(m_devices.begin(), m_devices.end(), same) == m_devices.end())
        m_devices.push_back({std::string(device), Online});
}

BuddyPresence::Change BuddyPresence::Says(std::string_view device, int status)
{
    // Read before any update, so the Change reports what was shown before this presence.
    const bool wasOnline = IsOnline();
    for (Device& known : m_devices) {
        if (known.name == device) {
            known.status = status;
            status = DevicesStatus();
            break;
        }
    }
    m_status = status;
    return {Outcome::Told, status, wasOnline};
}

BuddyPresence::Change BuddyPresence::Leaves(std::string_view device)
{
    // The bare address skips to GoOffline, which clears every device.
    if (!device.empty()) {
        std::erase_if(m_devices, [device](const Device& known) { return known.name == device; });
        // If the buddy was not shown online, or no device remains, GoOffline decides whether
        // anything is told.
        if (IsOnline() && !m_devices.empty()) {
            // The buddy shows what the devices still there showed last.
            const int remaining = DevicesStatus();
            // Equal states mean the user already sees the right thing, so nothing is told.
            if (remaining == m_status)
                return {Outcome::StillThere, m_status, true};
            m_status = remaining;
            return {Outcome::Told, remaining, true};
        }
    }
    return GoOffline();
}

BuddyPresence::Change BuddyPresence::Bounced(std::string_view device)
{
    return Leaves(device);
}

BuddyPresence::Change BuddyPresence::GoOffline()
{
    m_devices.clear();
    if (m_status == Offline)
        return {Outcome::AlreadyOffline, Offline, false};
    m_status = Offline;
    return {Outcome::WentOffline, Offline, true};
}

int BuddyPresence::DevicesStatus() const
{
    // Starting at Offline (3) and keeping the minimum, devices at 2 and 1 give 1; no devices give
    // 3.
    int best = Offline;
    for (const Device& known : m_devices)
        best = std::min(best, known.status);
    return best;
}

std::string BuddyPresence::StatusLine(std::string_view nickname, int status)
{
    return "User " + IsolatedPeerName(nickname) + (status == Online ? " now online" : " going away or offline");
}

const char* BuddyPresence::StatusSound(int status)
{
    return status == Online ? "Going Online state.wav" : "Going Away or Offline State.wav";
}

std::string BuddyPresence::OfflineConversationLine(std::string_view nickname)
{
    return "User " + IsolatedPeerName(nickname) + " now offline";
}

} // namespace korvanth::chat
