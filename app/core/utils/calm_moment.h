#pragma once
// Whether the screen is quiet enough for a prompt to appear over it.

namespace zt {

class Navigator;

// False without a navigator or while it is not shown, while a route is open above the first one,
// and while the keyboard focus is in an editable text field; true otherwise.
bool quietScreen(const Navigator* navigator);

}  // namespace zt
