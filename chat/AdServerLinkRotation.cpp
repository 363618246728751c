// The ad rotation of the companion link: slot list, the 30-second request
// clock and putting delivered pictures on the scene.
#include "chat/AdServerLink.h"

namespace korvanth::chat {

void AdServerLink::LoadAdSlots(const std::string& fileName)
{
    m_rotationIndex = 0;
    if (auto slots = ReadAdSlotFile(fileName))
        m_adSlots = std::move(*slots);
}

void AdServerLink::Tick(std::uint32_t now, bool paused)
{
    if (paused) {
        // The countdown stands still while the window is minimised.
        m_lastRequestTime = now - m_elapsed;
        return;
    }
    m_elapsed = now - m_lastRequestTime;
    if (m_elapsed < AdPeriodSeconds)
        return;
    if (!m_zip.empty() && !m_ageGroup.empty() && !m_country.empty() && !m_state.empty() && !m_gender.empty()) {
        if (!m_adSlots.empty()) {
            const AdSlot& slot = m_adSlots[m_rotationIndex % m_adSlots.size()];
            Sender().SendAdRequest(slot.size, slot.node, m_campaign, m_zip, m_ageGroup, m_country, m_state, m_gender);
            m_rotationIndex = static_cast<std::uint32_t>((m_rotationIndex + 1) % m_adSlots.size());
        }
    } else {
        Sender().SendPreferencesRequest();
    }
    m_lastRequestTime = now;
}

void AdServerLink::ApplyAdTexture(const std::string& picturePath, const std::string& nodeName)
{
    if (!m_scene || !m_scene->HasSpatial(nodeName))
        return;
    auto picture = LoadAdPicture(picturePath);
    if (!picture)
        return;
    m_scene->ApplyPicture(nodeName, std::move(*picture));
}

} // namespace korvanth::chat
