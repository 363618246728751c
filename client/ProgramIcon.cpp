/*
 * Draws the icon into a 32x32, 24-bit bitmap through a memory DC, then copies the result into an
 * icon.
 */
#include "client/ProgramIcon.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace korvanth::client {

wxIcon MakeProgramIcon()
{
    wxBitmap bitmap(32, 32, 24);
    {
        // The inner scope destroys the DC, which releases the bitmap, before CopyFromBitmap reads
        // it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(20, 30, 80)));
        dc.Clear();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(60, 140, 70)));
        dc.DrawEllipse(2, 20, 28, 10);
        dc.SetBrush(wxBrush(wxColour(240, 200, 120)));
        dc.DrawCircle(16, 8, 4);
        dc.SetBrush(wxBrush(wxColour(230, 90, 60)));
        dc.DrawRoundedRectangle(11, 12, 10, 12, 3);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

} // namespace korvanth::client
