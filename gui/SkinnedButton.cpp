/*
 * Picture buttons built on SkinPicture. Each button holds an optional highlight bitmap, which
 * PaintPicture draws with its mask over the normal picture while m_highlightShown is set. Mouse
 * enter and leave switch it through ShowHighlight. Flashing runs through the shared
 * ButtonFlashTimer: StartFlash subscribes the button, each timer event calls FlashStep while the
 * timer still holds it, and StopFlash or the destructor unsubscribes it. ButtonLabelLayout::From
 * places a label's text on a button.
 */
#include "gui/SkinnedButton.h"

#include <algorithm>

#include <wx/dc.h>

#include "gui/ButtonFlashTimer.h"
#include "gui/SkinnedImage.h"

namespace korvanth::gui {

// Enter and leave reach every skinned control, and timer events carrying ButtonFlashTimer::TimerId
// drive the flash.
wxBEGIN_EVENT_TABLE(SkinnedButton, SkinPicture)
    EVT_ENTER_WINDOW(SkinnedButton::OnEnter)
    EVT_LEAVE_WINDOW(SkinnedButton::OnLeave)
    EVT_TIMER(ButtonFlashTimer::TimerId, SkinnedButton::OnFlashTimer)
wxEND_EVENT_TABLE()

ButtonLabelLayout ButtonLabelLayout::From(int textWidth, int textHeight, int maxWidth, int height)
{
    ButtonLabelLayout layout;
    layout.width = textWidth + Margin;
    // Two examples follow. For text 50 wide with a maximum of 100, the width is 60 and the text is
    // centred on 50, so x is 5. With a maximum of 40, the width is 40 and the text is centred on
    // 40, so x is 0.
    const int centring = maxWidth < layout.width ? maxWidth : textWidth;
    if (maxWidth > 0)
        layout.width = std::min(layout.width, maxWidth);
    layout.x = (layout.width - centring) / 2;
    layout.y = (height - textHeight) / 2;
    return layout;
}

SkinnedButton::SkinnedButton() = default;

SkinnedButton::SkinnedButton(wxWindow* parent, const std::string& name, const wxPoint& position,
                             const std::string& texture, const std::string& highlightTexture)
{
    // The position and name are set before the picture loads, so a button left without a window
    // still reports them.
    SetRequestedPosition(position);
    SetName(wxString::FromUTF8(name));
    wxImage image;
    if (!LoadSkinPicture(SkinTexturePath(texture), image))
        return;
    wxImage highlight;
    // An empty highlight name skips the load entirely, leaving the button without a highlight.
    const bool lit = !highlightTexture.empty() && LoadSkinPicture(SkinTexturePath(highlightTexture), highlight);
    Create(parent, name, position, image, lit ? &highlight : nullptr, wxID_ANY);
}

SkinnedButton::SkinnedButton(wxWindow* parent, const std::string& name, const wxPoint& position, const wxImage& image)
{
    SetRequestedPosition(position);
    SetName(wxString::FromUTF8(name));
    if (image.IsOk())
        Create(parent, name, position, image, nullptr, wxID_ANY);
}

SkinnedButton::~SkinnedButton()
{
    // Existing() rather than Instance(), so no timer is created just to unsubscribe.
    if (ButtonFlashTimer* timer = ButtonFlashTimer::Existing())
        timer->Remove(this);
}

bool SkinnedButton::Create(wxWindow* parent, const std::string& name, const wxPoint& position, const wxImage& image,
                           const wxImage* highlight, wxWindowID id)
{
    // A highlight that fails IsOk leaves any earlier highlight in place. A good one is kept even
    // if window creation then fails.
    if (highlight != nullptr && highlight->IsOk())
        m_highlight = std::make_unique<wxBitmap>(*highlight);
    return CreatePictureControl(this, parent, name, position, image, id);
}

void SkinnedButton::StartFlash()
{
    if (HasNativeWindow())
        ButtonFlashTimer::Instance().Add(this);
}

void SkinnedButton::StopFlash()
{
    m_flashCount = 0;
    m_flashLit = false;
    if (ButtonFlashTimer* timer = ButtonFlashTimer::Existing())
        timer->Remove(this);
    ShowHighlight(false);
}

void SkinnedButton::FlashStep()
{
    if (!HasNativeWindow())
        return;
    ++m_flashCount;
    // The count rises before the test, so the 40th tick ends the flash instead of toggling. Even
    // ticks keep the current state, so each lit or dark phase lasts two ticks.
    if (m_flashCount >= FlashTicks) {
        StopFlash();
        return;
    }
    if (m_flashCount % 2 == 0)
        return;
    m_flashLit = !m_flashLit;
    ShowHighlight(m_flashLit);
}

void SkinnedButton::ResizePictures(int width, int height)
{
    // A button without a window or picture, or a requested size of zero or less, is left
    // unchanged.
    if (!HasNativeWindow() || !Picture().IsOk() || width <= 0 || height <= 0)
        return;
    // Nearest-pixel scaling: a blending one would smear the mask colour.
    const wxImage normal = Picture().ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_NORMAL);
    SetSize(width, height);
    SetPicture(wxBitmap(normal));
    if (m_highlight && m_highlight->IsOk()) {
        const wxImage lit = m_highlight->ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_NORMAL);
        m_highlight = std::make_unique<wxBitmap>(lit);
    }
}

void SkinnedButton::PaintPicture(wxDC& dc)
{
    SkinPicture::PaintPicture(dc);
    if (m_highlightShown && m_highlight && m_highlight->IsOk())
        dc.DrawBitmap(*m_highlight, 0, 0, true);
}

void SkinnedButton::ShowHighlight(bool shown)
{
    // Without a highlight picture the flag stays false, so the repaint shows only the normal
    // picture.
    m_highlightShown = shown && m_highlight != nullptr;
    Refresh();
}

void SkinnedButton::OnEnter(wxMouseEvent& event)
{
    // Skipped so that other handlers of the event still receive it.
    event.Skip();
    if (m_highlight)
        ShowHighlight(true);
}

void SkinnedButton::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    // During a lit flash phase the highlight stays when the mouse leaves. The next dark tick or
    // StopFlash clears it.
    if (m_highlight && !m_flashLit)
        ShowHighlight(false);
}

void SkinnedButton::OnFlashTimer(wxTimerEvent&)
{
    // A tick posted before the button stopped flashing (by its 40th tick or
    // a click) must not light it again.
    const ButtonFlashTimer* timer = ButtonFlashTimer::Existing();
    if (timer != nullptr && timer->Contains(this))
        FlashStep();
}

} // namespace korvanth::gui
