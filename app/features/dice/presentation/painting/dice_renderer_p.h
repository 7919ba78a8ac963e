#pragma once
// The painter's steps shared by its two source files (plain drawing, and the textured paths).

#include <vector>

#include "features/dice/presentation/painting/dice_renderer.h"

namespace zt::dice_paint {

// One visible face of one die.
struct ProjectedFace {
    int index = 0;
    Vec3 normal;               // rotated
    std::vector<Vec3> points;  // rotated vertices in winding order
    const std::vector<int>* indices = nullptr;
    Vec3 centre;  // rotated
    double depth = 0;
};

struct FinishLook {
    double exponent;
    double strength;
};
// The plain and textured paths' highlight, and the atlas path's (baked tiles already carry relief).
FinishLook plainFinish(DiceFinish finish);
FinishLook atlasFinish(DiceFinish finish);

std::vector<QPointF> projectAll(const DieRender& die, const ProjectedFace& face);

void paintDieAtlas(const DicePainter& painter, canvas::Canvas& canvas, const DieRender& die,
                   const std::vector<ProjectedFace>& faces, const DiceFaceAtlas& atlas);
void paintTexturedFace(const DicePainter& painter, canvas::Canvas& canvas, const DieRender& die,
                       const ProjectedFace& face, const std::vector<QPointF>& points, double level,
                       double highlight);
void paintFaceWithShader(const DicePainter& painter, canvas::Canvas& canvas, const DieRender& die,
                         const ProjectedFace& face, const std::vector<QPointF>& points);

}  // namespace zt::dice_paint
