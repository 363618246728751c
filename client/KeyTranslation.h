#pragma once
// The toolkit's key codes translated into the client's key numbering (the
// numbering: page up 312, the arrows 316-319, F1-F12 342-353,
// keypad keys as their plain twins). The toolkit has renumbered its codes
// over time, so the translation is one explicit table over the toolkit's
// key names, never an offset.

namespace korvanth::client {

// The client's code of a toolkit key code; -1 drops the key (the control
// key alone, and named keys the client's numbering has no code for).
// Character codes below 256 pass unchanged.
int TranslateKeyCode(int toolkitKeyCode);

// Keys that go to the special-key handlers: page up and down, end, home,
// the arrows, insert and F1-F12 (translated codes).
bool IsSpecialKey(int translatedCode);

} // namespace korvanth::client
