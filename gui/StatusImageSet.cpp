/*
 * Each picture and its presence state are appended together by Add, so one index means the same
 * entry in m_pictures and m_states; IndexOfState, GetPicture and ShowState all look entries up by
 * that index.
 */
#include "gui/StatusImageSet.h"

#include <algorithm>

namespace korvanth::gui {

StatusImageSet::StatusImageSet(wxWindow* parent, const wxPoint& position) : m_parent(parent), m_position(position) {}

StatusImageSet::~StatusImageSet() = default;

void StatusImageSet::Add(const std::string& texture, int state)
{
    m_pictures.emplace_back(new SkinnedImage(m_parent, texture + std::to_string(state), m_position, texture));
    m_states.push_back(state);
}

int StatusImageSet::IndexOfState(int state) const
{
    const auto found = std::find(m_states.begin(), m_states.end(), state);
    // With a duplicate state, the first index holding it is returned.
    return found == m_states.end() ? -1 : static_cast<int>(found - m_states.begin());
}

SkinnedImage* StatusImageSet::GetPicture(int index) const
{
    return index >= 0 && index < GetCount() ? m_pictures[static_cast<std::size_t>(index)].Get() : nullptr;
}

void StatusImageSet::ShowState(int state)
{
    for (int i = 0; i < GetCount(); ++i) {
        SkinnedImage* picture = GetPicture(i);
        if (picture == nullptr)
            continue;
        // Each picture whose state matches is shown, so duplicate states show all of them; Raise
        // puts the shown one above the others at the same position.
        if (m_states[static_cast<std::size_t>(i)] == state) {
            picture->Show();
            picture->Raise();
        } else {
            picture->Hide();
        }
    }
}

} // namespace korvanth::gui
