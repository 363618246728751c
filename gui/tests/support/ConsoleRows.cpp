/*
 * Finds the first and last pixel row of a console grab that holds a pixel of the chosen ink
 * colour, ignoring the rightmost 20 columns; RowsText turns the result into words.
 */
#include "gui/tests/support/ConsoleRows.h"

#include <cstdlib>

namespace korvanth::gui::test {

TextRows RowsOf(const wxImage& console, Ink ink)
{
    auto matches = [ink](int r, int g, int b) {
        if (ink == Ink::Any)
            return r + g + b > 90;
        if (ink == Ink::White)
            return r > 60 && std::abs(r - g) < 24 && std::abs(g - b) < 24;
        // Blue text has little red, and green near half of its blue: (0,64,128) passes because 2 ×
        // 64 − 128 = 0.
        return r < 40 && b > 60 && std::abs(2 * g - b) < 40; // (0, 128, 255) smoothed
    };
    TextRows rows;
    for (int y = 0; y < console.GetHeight(); ++y) {
        // One match is enough for a row; `first` is set once, and `last` follows the last matching
        // row.
        for (int x = 0; x < console.GetWidth() - 20; ++x) {
            if (matches(console.GetRed(x, y), console.GetGreen(x, y), console.GetBlue(x, y))) {
                if (rows.first < 0)
                    rows.first = y;
                rows.last = y;
                break;
            }
        }
    }
    return rows;
}

std::string RowsText(const TextRows& rows)
{
    return rows.Shown() ? "rows " + std::to_string(rows.first) + "-" + std::to_string(rows.last) : "not shown";
}

} // namespace korvanth::gui::test
