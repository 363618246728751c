#pragma once
// A skinned slider: a track picture with a thumb button dragged along it.
// The value is the thumb's centre in track pixels; it changes when the thumb
// is released, not while it moves.

#include <string>

#include "gui/SkinnedButton.h"
#include "gui/SkinnedImage.h"

namespace korvanth::gui {

class SkinnedSlider;

// ---- The slider's arithmetic --------------------------------------------------
// Halvings truncate toward zero.

// What a track of tw x th and a thumb of uw x uh give: minimum uw / 2,
// maximum tw - uw / 2, the value at the minimum (at the maximum when that is
// negative) and the thumb's y, (th - uh) / 2.
struct SliderRange {
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    int dragY = 0;

    static SliderRange From(int trackWidth, int trackHeight, int thumbWidth, int thumbHeight);
};

// value / (maximum - minimum) in floating point; 0 when the range is empty
// (maximum equal to minimum), so nothing divides by zero.
double SliderFraction(int value, int minimum, int maximum);
// The thumb's x for `value`: fraction x tw - uw / 2 + minimum, truncated.
int SliderThumbX(int value, int minimum, int maximum, int trackWidth, int thumbWidth);
// Above the maximum gives the maximum, otherwise below the minimum gives the
// minimum.
int ClampSliderValue(int value, int minimum, int maximum);
// The thumb's x while dragged with the mouse at `mouseX`: at most tw - uw,
// then at least 0 (so a track narrower than the thumb puts it at 0).
int DragThumbX(int mouseX, int trackWidth, int thumbWidth);
// The value a release gives: the thumb's centre.
int ReleasedSliderValue(int thumbX, int thumbWidth);
// What a released slider applies (the volume, the day/night speed): the
// fraction capped to 0 ... 0.97.
float SliderSetting(int value, int minimum, int maximum);
// The slider value that shows `setting` (0 ... 1): setting x (maximum -
// minimum), truncated; 0 for a setting that is not a finite number, and
// bounded to what an int holds.
int SliderValueFor(float setting, int minimum, int maximum);

// ---- The controls -----------------------------------------------------------------

// The thumb: a press starts the drag.
class SliderThumb : public SkinnedButton {
public:
    SliderThumb(SkinnedSlider* slider, const std::string& name, const wxImage& image);
    ~SliderThumb() override;

private:
    void OnLeftDown(wxMouseEvent& event);

    SkinnedSlider* m_slider;

    wxDECLARE_EVENT_TABLE();
};

class SkinnedSlider : public SkinnedImage {
public:
    // A track and a thumb that cannot both be loaded leave the slider
    // without a native window (its value stays 0).
    SkinnedSlider(wxWindow* parent, const std::string& name, const wxPoint& position, const std::string& thumbTexture,
                  const std::string& trackTexture);
    ~SkinnedSlider() override;

    // Clamps the value to the range and places the thumb (nothing without a
    // native window).
    void SetValue(int value);
    int GetValue() const { return m_value; }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }
    int GetDragY() const { return m_dragY; }
    bool IsDragging() const { return m_dragging; }
    SliderThumb* GetThumb() const { return m_thumb; }

    // A press on the thumb: dragging, the mouse captured by the slider.
    void StartDrag();

protected:
    // The release's own handling: when dragging, the capture is released and
    // the value becomes the thumb's centre. Derived sliders call it first
    // from their own release handler.
    void OnLeftUp(wxMouseEvent& event);

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void EndDrag(bool releaseCapture);
    void PlaceThumb();

    int m_value = 0;
    int m_dragY = 0;
    int m_minimum = 0;
    int m_maximum = 0;
    std::string m_thumbName;
    SliderThumb* m_thumb = nullptr;
    bool m_dragging = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
