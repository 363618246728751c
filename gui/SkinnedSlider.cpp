/*
 * Implements the slider arithmetic and the two controls that use it. The constructor loads the
 * track and thumb pictures, derives the range and the thumb's y from their sizes and places the
 * thumb. A press on the thumb starts a drag that captures the mouse on the slider, so the slider's
 * own motion and release handlers follow it. Motion only moves the thumb. The value changes when
 * the drag ends, by a release, by motion with no button down or by a lost capture. SetValue clamps
 * a value and places the thumb without dragging.
 */
#include "gui/SkinnedSlider.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvanth::gui {

// Example: track 200 x 20 and thumb 10 x 16 give dragY 2, minimum 5, maximum 195 and value 5.
// Track 4 and thumb 10 give maximum -1, so the value starts at -1.
SliderRange SliderRange::From(int trackWidth, int trackHeight, int thumbWidth, int thumbHeight)
{
    SliderRange range;
    range.dragY = (trackHeight - thumbHeight) / 2;
    range.minimum = thumbWidth / 2;
    range.maximum = trackWidth - thumbWidth / 2;
    range.value = range.maximum < 0 ? range.maximum : range.minimum;
    return range;
}

double SliderFraction(int value, int minimum, int maximum)
{
    if (maximum == minimum)
        return 0.0;
    // The value is divided by the range's width as it stands: value 100 with range 5 ... 195 gives
    // 100 / 190, about 0.526.
    return static_cast<double>(value) / (static_cast<double>(maximum) - static_cast<double>(minimum));
}

int SliderThumbX(int value, int minimum, int maximum, int trackWidth, int thumbWidth)
{
    // thumbWidth / 2 is an integer halving. Example: 0.526 x 200 - 5 + 5 = 105.26, truncated to
    // 105.
    const double x = SliderFraction(value, minimum, maximum) * trackWidth - thumbWidth / 2 + minimum;
    return static_cast<int>(x);
}

int ClampSliderValue(int value, int minimum, int maximum)
{
    // The maximum is tested first, so with minimum 5 and maximum -1 a value of 3 gives -1.
    if (value > maximum)
        return maximum;
    if (value < minimum)
        return minimum;
    return value;
}

int DragThumbX(int mouseX, int trackWidth, int thumbWidth)
{
    // Upper bound first: the range is empty when the track is narrower than
    // the thumb, and the lower bound then wins.
    return std::max(std::min(mouseX, trackWidth - thumbWidth), 0);
}

int ReleasedSliderValue(int thumbX, int thumbWidth)
{
    return thumbX + thumbWidth / 2;
}

float SliderSetting(int value, int minimum, int maximum)
{
    const double fraction = SliderFraction(value, minimum, maximum);
    // The cap keeps the setting below 1 even at the top of the track.
    return static_cast<float>(std::clamp(fraction, 0.0, 0.97));
}

int SliderValueFor(float setting, int minimum, int maximum)
{
    // In single precision, as the setting itself is kept.
    const float product = setting * static_cast<float>(static_cast<double>(maximum) - static_cast<double>(minimum));
    // Example: setting 0.5 with range 5 ... 195 gives 95.
    const double value = product;
    // An infinite product, such as from a huge setting, also lands here, and the clamp below keeps
    // the cast within int.
    if (!std::isfinite(value))
        return 0;
    const double bounded = std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(bounded);
}

// ---- SliderThumb ---------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(SliderThumb, SkinnedButton)
    EVT_LEFT_DOWN(SliderThumb::OnLeftDown)
wxEND_EVENT_TABLE()

SliderThumb::SliderThumb(SkinnedSlider* slider, const std::string& name, const wxImage& image)
    : SkinnedButton(slider, name, wxPoint(0, 0), image), m_slider(slider)
{
}

SliderThumb::~SliderThumb() = default;

void SliderThumb::OnLeftDown(wxMouseEvent&)
{
    m_slider->StartDrag();
}

// ---- SkinnedSlider -------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(SkinnedSlider, SkinnedImage)
    EVT_LEFT_DOWN(SkinnedSlider::OnLeftDown)
    EVT_LEFT_UP(SkinnedSlider::OnLeftUp)
    EVT_MOTION(SkinnedSlider::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(SkinnedSlider::OnCaptureLost)
wxEND_EVENT_TABLE()

SkinnedSlider::SkinnedSlider(wxWindow* parent, const std::string& name, const wxPoint& position,
                             const std::string& thumbTexture, const std::string& trackTexture)
    : m_thumbName(name + "m_btn_thumb")
{
    // Name and position are kept before loading, so a slider whose pictures fail still has them.
    SetRequestedPosition(position);
    SetName(wxString::FromUTF8(name));
    wxImage track, thumb;
    // On either failure the slider has no native window, m_thumb stays null and the value 0.
    if (!LoadSkinPicture(SkinTexturePath(trackTexture), track) ||
        !LoadSkinPicture(SkinTexturePath(thumbTexture), thumb))
        return;
    if (!CreatePictureControl(this, parent, name, position, track, wxID_ANY))
        return;
    m_thumb = new SliderThumb(this, m_thumbName, thumb);
    const SliderRange range =
        SliderRange::From(track.GetWidth(), track.GetHeight(), thumb.GetWidth(), thumb.GetHeight());
    m_dragY = range.dragY;
    m_minimum = range.minimum;
    m_maximum = range.maximum;
    m_value = range.value;
    PlaceThumb();
}

SkinnedSlider::~SkinnedSlider()
{
    // A window may not go while it holds the mouse.
    if (HasNativeWindow() && HasCapture())
        ReleaseMouse();
}

void SkinnedSlider::SetValue(int value)
{
    if (!HasNativeWindow())
        return;
    m_value = ClampSliderValue(value, m_minimum, m_maximum);
    PlaceThumb();
}

void SkinnedSlider::PlaceThumb()
{
    if (m_thumb == nullptr)
        return;
    const int x = SliderThumbX(m_value, m_minimum, m_maximum, GetSize().x, m_thumb->GetSize().x);
    // -1 is a place like any other here, not "keep the current one".
    m_thumb->Move(x, m_dragY, wxSIZE_ALLOW_MINUS_ONE);
}

void SkinnedSlider::StartDrag()
{
    if (!HasNativeWindow())
        return;
    m_dragging = true;
    // The capture sends motion and release to the slider even when the pointer is over the thumb
    // or outside.
    if (!HasCapture())
        CaptureMouse();
}

void SkinnedSlider::EndDrag(bool releaseCapture)
{
    if (!m_dragging)
        return;
    // Capture-lost passes false, since there is nothing left to release.
    if (releaseCapture && HasCapture())
        ReleaseMouse();
    // Example: thumb at x 100 and 10 wide gives 105; this value is not clamped.
    m_value = ReleasedSliderValue(m_thumb->GetPosition().x, m_thumb->GetSize().x);
    m_dragging = false;
}

void SkinnedSlider::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
}

void SkinnedSlider::OnLeftUp(wxMouseEvent&)
{
    EndDrag(true);
}

void SkinnedSlider::OnMotion(wxMouseEvent& event)
{
    if (!m_dragging)
        return;
    // A button released where the slider never saw the release still ends the drag here.
    if (!event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        EndDrag(true);
        return;
    }
    // The mouse sets the thumb's left edge: mouseX 250 on a 200 track with a 10 thumb gives 190.
    m_thumb->Move(DragThumbX(event.GetX(), GetSize().x, m_thumb->GetSize().x), m_dragY, wxSIZE_ALLOW_MINUS_ONE);
    Refresh(true);
}

void SkinnedSlider::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is gone already: the drag ends as on a release.
    EndDrag(false);
}

} // namespace korvanth::gui
