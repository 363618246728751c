// The toolkit's key codes in the client's numbering, by the toolkit's key
// names (its numbers have changed between versions).

#include "client/KeyTranslation.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

namespace korvanth::client::test {
namespace {

TEST(KeyTranslation, ToolkitKeysArriveInTheClientsNumbering)
{
    // clang-format off
    struct Case {
        int toolkit;
        int client;
        // Whether IsSpecialKey holds for the translated number. It holds for the navigation keys
        // 312 to 319 and 324 and for the function keys 342 to 353; F13 at 354 and the keypad
        // numbers such as 326 to 341 and 390 are plain.
        bool special;
    } cases[] = {
        // The plain navigation keys.
        {WXK_PAGEUP, 312, true}, {WXK_PAGEDOWN, 313, true}, {WXK_END, 314, true}, {WXK_HOME, 315, true},
        {WXK_LEFT, 316, true}, {WXK_UP, 317, true}, {WXK_RIGHT, 318, true}, {WXK_DOWN, 319, true},
        {WXK_INSERT, 324, true},
        {WXK_F1, 342, true}, {WXK_F4, 345, true}, {WXK_F12, 353, true}, {WXK_F13, 354, false},
        // Keys the client treats as plain keys.
        {WXK_ESCAPE, 27, false}, {WXK_DELETE, 127, false}, {WXK_SPACE, 32, false}, {WXK_RETURN, 13, false},
        {'a', 'a', false}, {'Z', 'Z', false}, {WXK_SHIFT, 306, false}, {WXK_ALT, 307, false},
        {WXK_NUMPAD0, 326, false}, {WXK_NUMPAD9, 335, false}, {WXK_MULTIPLY, 336, false},
        // The keypad arrives as its plain twins.
        {WXK_NUMPAD_SPACE, 32, false}, {WXK_NUMPAD_TAB, 9, false}, {WXK_NUMPAD_ENTER, 13, false},
        {WXK_NUMPAD_F1, 342, true}, {WXK_NUMPAD_F4, 345, true}, {WXK_NUMPAD_HOME, 315, true},
        {WXK_NUMPAD_LEFT, 316, true}, {WXK_NUMPAD_UP, 317, true}, {WXK_NUMPAD_RIGHT, 318, true},
        {WXK_NUMPAD_DOWN, 319, true}, {WXK_NUMPAD_PAGEUP, 312, true}, {WXK_NUMPAD_PAGEDOWN, 313, true},
        {WXK_NUMPAD_END, 314, true}, {WXK_NUMPAD_BEGIN, 300, false}, {WXK_NUMPAD_INSERT, 324, true},
        {WXK_NUMPAD_DELETE, 127, false}, {WXK_NUMPAD_EQUAL, 390, false}, {WXK_NUMPAD_MULTIPLY, 336, false},
        {WXK_NUMPAD_ADD, 337, false}, {WXK_NUMPAD_SEPARATOR, 338, false}, {WXK_NUMPAD_SUBTRACT, 339, false},
        {WXK_NUMPAD_DECIMAL, 340, false}, {WXK_NUMPAD_DIVIDE, 341, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(TranslateKeyCode(c.toolkit), c.client) << "toolkit key " << c.toolkit;
        // The special check runs on the translated number, so keypad keys are judged as their
        // plain twins.
        EXPECT_EQ(IsSpecialKey(TranslateKeyCode(c.toolkit)), c.special) << "toolkit key " << c.toolkit;
    }
}

TEST(KeyTranslation, TheControlKeyAloneAndUnknownKeysAreDropped)
{
    // -1 marks a key the client drops: Control alone, the left Windows key and no key at all.
    EXPECT_EQ(TranslateKeyCode(WXK_CONTROL), -1);
    EXPECT_EQ(TranslateKeyCode(WXK_WINDOWS_LEFT), -1);
    EXPECT_EQ(TranslateKeyCode(WXK_NONE), -1);
}

} // namespace
} // namespace korvanth::client::test
