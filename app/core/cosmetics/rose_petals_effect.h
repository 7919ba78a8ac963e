#pragma once
// The rose petals avatar effect's shared petal outline (the rosewater bubble draws it too).

#include "libs/canvas/path.h"

namespace zt::cosmetics {

class RosePetalsEffect {
public:
    // The petal in unit coordinates: mirror-symmetric about x = 0, base at the origin, a notched tip
    // near y = −1, half-width 0.64; closed, built on first use.
    static const canvas::Path& unitRosePetal();
};

}  // namespace zt::cosmetics
