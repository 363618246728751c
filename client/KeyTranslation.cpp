/*
 * Turns toolkit key codes into the client's numbering. A static table is looked up first, then
 * character codes 1-255 pass through unchanged, and everything else becomes -1. The table takes
 * precedence over the pass-through. That is why the control key maps to -1 and is dropped. Keypad
 * keys map onto the same codes as their plain twins, so IsSpecialKey treats, say, the keypad left
 * arrow (316) just like the main one.
 */
#include "client/KeyTranslation.h"

#include <unordered_map>

#include <wx/defs.h>

namespace korvanth::client {

namespace {

// The function-local static is built once, on first use. C++ makes that initialisation
// thread-safe.
const std::unordered_map<int, int>& KeyTable()
{
    // clang-format off
    static const std::unordered_map<int, int> table = {
        {WXK_START, 300}, {WXK_LBUTTON, 301}, {WXK_RBUTTON, 302}, {WXK_CANCEL, 303},
        {WXK_MBUTTON, 304}, {WXK_CLEAR, 305}, {WXK_SHIFT, 306}, {WXK_ALT, 307},
        {WXK_CONTROL, -1}, {WXK_MENU, 309}, {WXK_PAUSE, 310}, {WXK_CAPITAL, 311},
        {WXK_PAGEUP, 312}, {WXK_PAGEDOWN, 313}, {WXK_END, 314}, {WXK_HOME, 315},
        {WXK_LEFT, 316}, {WXK_UP, 317}, {WXK_RIGHT, 318}, {WXK_DOWN, 319},
        {WXK_SELECT, 320}, {WXK_PRINT, 321}, {WXK_EXECUTE, 322}, {WXK_SNAPSHOT, 323},
        {WXK_INSERT, 324}, {WXK_HELP, 325},
        {WXK_NUMPAD0, 326}, {WXK_NUMPAD1, 327}, {WXK_NUMPAD2, 328}, {WXK_NUMPAD3, 329},
        {WXK_NUMPAD4, 330}, {WXK_NUMPAD5, 331}, {WXK_NUMPAD6, 332}, {WXK_NUMPAD7, 333},
        {WXK_NUMPAD8, 334}, {WXK_NUMPAD9, 335},
        {WXK_MULTIPLY, 336}, {WXK_ADD, 337}, {WXK_SEPARATOR, 338}, {WXK_SUBTRACT, 339},
        {WXK_DECIMAL, 340}, {WXK_DIVIDE, 341},
        {WXK_F1, 342}, {WXK_F2, 343}, {WXK_F3, 344}, {WXK_F4, 345}, {WXK_F5, 346}, {WXK_F6, 347},
        {WXK_F7, 348}, {WXK_F8, 349}, {WXK_F9, 350}, {WXK_F10, 351}, {WXK_F11, 352}, {WXK_F12, 353},
        {WXK_F13, 354}, {WXK_F14, 355}, {WXK_F15, 356}, {WXK_F16, 357}, {WXK_F17, 358}, {WXK_F18, 359},
        {WXK_F19, 360}, {WXK_F20, 361}, {WXK_F21, 362}, {WXK_F22, 363}, {WXK_F23, 364}, {WXK_F24, 365},
        {WXK_NUMLOCK, 366}, {WXK_SCROLL, 367},
        // The keypad: its keys arrive as their plain twins.
        {WXK_NUMPAD_SPACE, 32}, {WXK_NUMPAD_TAB, 9}, {WXK_NUMPAD_ENTER, 13},
        {WXK_NUMPAD_F1, 342}, {WXK_NUMPAD_F2, 343}, {WXK_NUMPAD_F3, 344}, {WXK_NUMPAD_F4, 345},
        {WXK_NUMPAD_HOME, 315}, {WXK_NUMPAD_LEFT, 316}, {WXK_NUMPAD_UP, 317}, {WXK_NUMPAD_RIGHT, 318},
        {WXK_NUMPAD_DOWN, 319}, {WXK_NUMPAD_PAGEUP, 312}, {WXK_NUMPAD_PAGEDOWN, 313}, {WXK_NUMPAD_END, 314},
        {WXK_NUMPAD_BEGIN, 300}, {WXK_NUMPAD_INSERT, 324}, {WXK_NUMPAD_DELETE, 127}, {WXK_NUMPAD_EQUAL, 390},
        {WXK_NUMPAD_MULTIPLY, 336}, {WXK_NUMPAD_ADD, 337}, {WXK_NUMPAD_SEPARATOR, 338},
        {WXK_NUMPAD_SUBTRACT, 339}, {WXK_NUMPAD_DECIMAL, 340}, {WXK_NUMPAD_DIVIDE, 341},
    };
    // clang-format on
    return table;
}

} // namespace

int TranslateKeyCode(int toolkitKeyCode)
{
    const auto& table = KeyTable();
    // For example, WXK_NUMPAD_ENTER gives 13, the same as the plain enter key.
    if (const auto found = table.find(toolkitKeyCode); found != table.end())
        return found->second;
    // For example, 'A' (65) is not in the table and comes back as 65, while 0, negative codes and
    // unlisted codes of 256 and above give -1.
    if (toolkitKeyCode > 0 && toolkitKeyCode < 256)
        return toolkitKeyCode;
    return -1;
}

bool IsSpecialKey(int translatedCode)
{
    // The range 312-319 covers page up through the down arrow, 324 is insert, and 342-353 is
    // F1-F12. F13 (354) and the dropped -1 are not special.
    return (translatedCode >= 312 && translatedCode <= 319) || translatedCode == 324 ||
           (translatedCode >= 342 && translatedCode <= 353);
}

} // namespace korvanth::client
