#include "core/cosmetics/rose_petals_effect.h"

namespace zt::cosmetics {

const canvas::Path& RosePetalsEffect::unitRosePetal() {
    static const canvas::Path path = [] {
        canvas::Path p;
        p.moveTo(0, 0);
        p.cubicTo(-0.22, -0.02, -0.62, -0.32, -0.64, -0.62);
        p.cubicTo(-0.66, -0.9, -0.4, -1.03, -0.18, -1);
        p.quadraticBezierTo(-0.05, -0.98, 0, -0.95);
        p.quadraticBezierTo(0.05, -0.98, 0.18, -1);
        p.cubicTo(0.4, -1.03, 0.66, -0.9, 0.64, -0.62);
        p.cubicTo(0.62, -0.32, 0.22, -0.02, 0, 0);
        p.close();
        return p;
    }();
    return path;
}

}  // namespace zt::cosmetics
