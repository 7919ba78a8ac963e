#pragma once
// The raster scale of a canvas, for sizing images rendered for it. Only this line of the picture
// images lives here for now; the rest of the class comes with the headwear and creatures.

namespace zt::canvas {
class Canvas;
}

namespace zt::cosmetics {

class PictureImages {
public:
    // The x-axis scale of the canvas's current transform (rotation included, √(m00² + m10²)) times the
    // device pixel ratio: the surface's own when it has one, else that of the application's first
    // window (1 when there is none).
    static double ratioOf(const canvas::Canvas& canvas);
};

}  // namespace zt::cosmetics
