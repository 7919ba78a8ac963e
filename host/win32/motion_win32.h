#pragma once
// The system's animation setting as Windows keeps it: "Show animations in Windows" (the client-area
// animation flag, SPI_GETCLIENTAREAANIMATION). Off means the user asked for no animations, which the
// application takes as its reduced-motion setting.

namespace zt::host::win32 {

// True when the system asks for no client-area animations; false when it allows them or the
// setting cannot be read (Windows before Vista knows no such flag: animations stay on).
bool ClientAreaAnimationsOff();

}  // namespace zt::host::win32
