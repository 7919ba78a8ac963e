#pragma once
// The host platform through Qt's screens.

#include "host/host_platform.h"

namespace zt::host {

class QtHostPlatform : public HostPlatform {
public:
    PixelRect primaryWorkArea() const override;
    double dpiAt(int x, int y) const override;
};

}  // namespace zt::host
