#pragma once
// The summer meadow nameplate: a meadow under a low afternoon sun. A pale sky warms towards the
// ground, sandy hills with soft bushes lie behind, and tall grass in three depths fills the front;
// dandelion seeds drift up and to the left.
//
//     std::unique_ptr<NameplateArt> art = makeSummerMeadowPlate();   // the registry does this
//
// The still holds the sky, the sun, the hills and the far grass (plate raster "grass0"). The moving
// layer bends the middle and near grass in the wind: each is painted once into a sprite ("grass1",
// "grass2") and drawn through a mesh whose upper rows sway while its rows at and below the grass's
// base line stay put. A grass sprite that is not ready yet leaves only its layer out of the frame.
// On a raster canvas that only scales and moves, each mesh is laid by hand a row at a time (its rows
// of vertices share their heights: RowMeshPixels::addGrid) and drawn as one image. A pure function of its
// shape and t; UI thread only.

#include <QPointF>
#include <map>
#include <memory>
#include <vector>

#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/nameplates_more.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

class SummerMeadowPlate : public TablePlate {
public:
    // One depth of grass: its base line and tallest blades as fractions of h.
    struct GrassLayer {
        int seed;
        double base;
        double height;
        double density;  // blades per unit of width
        double sway;
    };
    static constexpr GrassLayer kGrass[3] = {
        {980, 0.86, 0.3, 26, 0.5}, {981, 0.95, 0.52, 16, 0.8}, {982, 1.04, 0.84, 10, 1.0}};

    SummerMeadowPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;
    // Drawn into a frame of its own and composed, its moving layer differs from painting onto the
    // row by up to 10/255 along the plate's top edge, so rows paint it themselves.
    bool drawsAhead() const override { return false; }

    // (w − 1.7 u, 0.56 h).
    static QPointF sun(const PlateShape& shape);
    // The far grass, plate raster "grass0".
    QImage grass(const PlateShape& shape) const;
    // One grass layer over the whole plate: its ground, its blades and (layers 1 and 2) flowers,
    // faded in from the name side on the canvas itself.
    static void paintGrass(canvas::Canvas& canvas, const PlateShape& shape, int layer);
    // One flower head of kind 0 (red cup), 1 (blue cluster), 2 (daisy) or 3 (golden bloom).
    static void flower(canvas::Canvas& canvas, QPointF centre, int kind, int index, double size);
    // Layer 1 or 2 as a sprite for its mesh; null while pending or after a failure.
    std::shared_ptr<const ShaderImage> grassForMesh(const PlateShape& shape, int layer) const;
    // The swaying mesh of layer 1 or 2 at t: (columns + 1) × 5 vertices, texture coordinates in
    // image pixels.
    canvas::Vertices mesh(const PlateShape& shape, int layer, double t);
    // The columns of layer 1 or 2's mesh and its vertices at t (column by column, top down), as
    // `mesh` makes them.
    static int meshColumns(const PlateShape& shape);
    static void meshPoints(const PlateShape& shape, int layer, double t, std::vector<QPointF>& positions,
                           std::vector<QPointF>& texture);
    // The wind's sideways push of column x of layer 1 or 2 at t (the tips move by up to 1.2^1.6 of it).
    static double wind(const PlateShape& shape, int layer, double x, double t);
    // The triangles of a grid of columns + 1 by 5 vertices (made once per column count).
    const std::vector<quint16>& indices(int columns);
    // The middle of dandelion seed i at t and its size (0 at the start of its life).
    static QPointF seedAt(const PlateShape& shape, int i, double t);
    static double seedSize(const PlateShape& shape, int i, double t);
    // A seed of `size` at p, its glow laid by hand on a raster canvas that only scales and moves.
    void dandelion(canvas::Canvas& canvas, const PlateShape& shape, QPointF p, double size, double spin,
                   double alpha);

    const std::shared_ptr<const ShaderImage>& boundGrass(int layer) const { return bound_[layer]; }

private:
    // The swaying grass laid by hand on a raster canvas that only scales and moves: false (and
    // nothing drawn) elsewhere.
    bool layGrass(canvas::Canvas& canvas, const PlateShape& shape, double t);

    // The meshes' pixels (an image of the plate's device pixels and the sway either side of it) and
    // one mesh's vertex lists, kept so a frame allocates nothing.
    RowMeshPixels sway_;
    std::vector<QPointF> positions_;
    std::vector<QPointF> texture_;
    canvas::Paint meshPaints_[3];
    std::shared_ptr<const ShaderImage> bound_[3];
    GlowPixels seedGlow_;
    canvas::Paint seedStroke_;
    canvas::Paint seedFill_;
    std::map<int, std::vector<quint16>> indexCache_;
};

std::unique_ptr<NameplateArt> makeSummerMeadowPlate();

}  // namespace zt::cosmetics
