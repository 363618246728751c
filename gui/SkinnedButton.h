#pragma once
// Picture buttons: a normal picture and an optional highlight picture
// (normally the same name with "_HL" before the extension, always named by
// the caller), lit while the mouse is over the button and flashing on
// request to draw the user's attention.

#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "gui/SkinPicture.h"

namespace korvanth::gui {

// The text geometry of a labelled button: the button becomes textWidth + 10
// wide, but never wider than a maximum width above 0 (a text that wide is
// cut before it is laid out: CommandButton::SetLabel); the text is centred
// on the maximum width when that is smaller than textWidth + 10, else on its
// own width (divisions truncate toward zero).
struct ButtonLabelLayout {
    static constexpr int Margin = 10; // the button's width beyond its text's

    int width = 0;
    int x = 0;
    int y = 0;

    static ButtonLabelLayout From(int textWidth, int textHeight, int maxWidth, int height);
};

class SkinnedButton : public SkinPicture {
public:
    // Ticks of a flash: lit at 1, 5, ..., 37, dark at 3, 7, ..., 39, over at 40.
    static constexpr int FlashTicks = 40;

    // Loads SkinTexturePath(texture); without it the button has no native
    // window and does nothing. A highlight name that is empty or fails to
    // load leaves the button without a highlight.
    SkinnedButton(wxWindow* parent, const std::string& name, const wxPoint& position, const std::string& texture,
                  const std::string& highlightTexture);
    // From a picture already loaded, without a highlight.
    SkinnedButton(wxWindow* parent, const std::string& name, const wxPoint& position, const wxImage& image);
    ~SkinnedButton() override;

    // Creates the native window showing `image`; a given highlight replaces
    // the button's highlight picture.
    virtual bool Create(wxWindow* parent, const std::string& name, const wxPoint& position, const wxImage& image,
                        const wxImage* highlight, wxWindowID id = wxID_ANY);

    // Subscribes the button to the flash timer; a flashing button keeps its
    // place in its sequence.
    virtual void StartFlash();
    // Back to the normal picture, unsubscribed, the sequence reset.
    void StopFlash();
    // One flash tick (what a timer event of the flash timer does).
    void FlashStep();

    // Scales both pictures to width x height (nearest pixel, so the mask
    // colour survives) and resizes the button to match.
    void ResizePictures(int width, int height);

    bool HasHighlight() const { return m_highlight != nullptr; }
    const wxBitmap* GetHighlight() const { return m_highlight.get(); }
    // True while the highlight is drawn over the normal picture.
    bool IsHighlightShown() const { return m_highlightShown; }
    int GetFlashCount() const { return m_flashCount; }
    bool IsFlashLit() const { return m_flashLit; }

    // The normal picture unmasked, then, while it is shown, the highlight
    // with its mask.
    void PaintPicture(wxDC& dc) override;

protected:
    // For derived buttons that load their pictures themselves.
    SkinnedButton();

    wxBitmap* Highlight() { return m_highlight.get(); }
    void ShowHighlight(bool shown);

private:
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnFlashTimer(wxTimerEvent& event);

    std::unique_ptr<wxBitmap> m_highlight;
    int m_flashCount = 0;
    bool m_flashLit = false;
    bool m_highlightShown = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
