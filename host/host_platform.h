#pragma once
// What the host asks of the platform it runs on. Platform logic stays Qt-free behind this interface;
// each platform (Qt here, Win32 later) implements it.

#include "host/first_window_geometry.h"

namespace zt::host {

class HostPlatform {
public:
    virtual ~HostPlatform() = default;

    // The work area of the primary monitor (the screen without the task bar), in device pixels.
    virtual PixelRect primaryWorkArea() const = 0;
    // The DPI of the monitor that holds the point (device pixels), the primary one when none does.
    virtual double dpiAt(int x, int y) const = 0;
};

}  // namespace zt::host
