#pragma once
// Real toolkit windows in a test: the toolkit started for the test's
// lifetime, its events handed out, and what the X server shows of a window.

#include <wx/wx.h>

#include <cstdint>

namespace platform::user32::test {

// The toolkit, started and stopped with the object.
class Toolkit {
public:
    Toolkit()
    {
        static char name[] = "korvanth_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        m_ok = wxEntryStart(argc, argv);
    }
    ~Toolkit()
    {
        if (m_ok)
            wxEntryCleanup();
    }
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

// Hands out pending events, a few milliseconds apart.
inline void Pump(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(10);
    }
}

// What the X server shows of the window's client area.
inline wxImage Screen(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    wxClientDC dc(window);
    wxBitmap bitmap(size.x, size.y);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

// A pixel of such a picture as 0xFFRRGGBB.
inline std::uint32_t Rgb(const wxImage& image, int x, int y)
{
    return 0xFF000000u | std::uint32_t(image.GetRed(x, y)) << 16 | std::uint32_t(image.GetGreen(x, y)) << 8 |
           image.GetBlue(x, y);
}

} // namespace platform::user32::test
