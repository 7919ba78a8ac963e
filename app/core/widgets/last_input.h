#pragma once
// Whether the user last pressed a key rather than a mouse button or the screen, for controls that
// draw a focus frame: a focus that moved to a control by itself (the focused page went away) shows
// no frame to a mouse user, and one reached with the keyboard does.
//
//     if (hasFocus() && lastInputWasKeyboard()) { /* draw the frame */ }
//
// Watches the application's events from the first call of either function on: a control calls
// `watchInput` when made, so that the first key is seen. UI thread only.

namespace zt {

void watchInput();
bool lastInputWasKeyboard();

}  // namespace zt
