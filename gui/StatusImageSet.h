#pragma once
// The presence pictures of the main window: one picture per presence state,
// lying on each other; only the picture of the current state is shown.

#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "gui/HeldWindow.h"
#include "gui/SkinnedImage.h"

namespace korvanth::gui {

class StatusImageSet {
public:
    StatusImageSet(wxWindow* parent, const wxPoint& position);
    ~StatusImageSet();
    StatusImageSet(const StatusImageSet&) = delete;
    StatusImageSet& operator=(const StatusImageSet&) = delete;

    // A picture of `texture` for presence `state`, on the parent at the
    // set's position, named `texture` followed by the state number.
    void Add(const std::string& texture, int state);

    // The position of `state` in the set, -1 when it has none.
    int IndexOfState(int state) const;
    int GetCount() const { return static_cast<int>(m_states.size()); }
    // The picture at `index` (null when out of range or gone).
    SkinnedImage* GetPicture(int index) const;

    // Shows and raises the picture of `state` and hides every other one
    // (none is shown for a state without a picture).
    void ShowState(int state);

private:
    wxWindow* m_parent;
    wxPoint m_position;
    std::vector<HeldWindow<SkinnedImage>> m_pictures;
    std::vector<int> m_states;
};

} // namespace korvanth::gui
