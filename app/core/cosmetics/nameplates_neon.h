#pragma once
// The neon alley nameplate: a city street at night. A violet sky, distant towers, three dark
// building fronts with a few lit windows, a narrow alley glowing between two of them, a door, a
// fire escape, overhead cables and the iron hardware of five or six neon signs over a wet street.
//
//     std::unique_ptr<NameplateArt> art = makeNeonAlleyPlate();   // the registry does this
//
// The scene model (the sign tubes, the alley, the ring sign, the hanging board, the keep-clear
// areas round the signs and, on wide plates, an arrow over the door) is laid out on the first paint
// of either pass at a new size and shared by both; a new size drops the old paths. The still draws
// everything but the tubes: for each sign only its glow on the wall and on the street. The moving
// layer draws the lit tubes from two plate rasters ("steady", "buzz": the buzzing tubes stutter for
// 0.9 s every 10.7 s), their reflections shivering on the wet street through a mesh textured with
// two sprites ("refl", "refl-buzz"; a pass whose sprite is not ready is left out of that frame; on a
// raster canvas that only scales and moves laid by hand, RowMeshPixels),
// rain rings in the puddles and streaks of rain. A pure function of its shape and t; UI thread only.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>
#include <vector>

#include "core/cosmetics/nameplate_kit.h"
#include "core/cosmetics/nameplates_more.h"
#include "libs/canvas/path.h"
#include "libs/canvas/vertices.h"

namespace zt::cosmetics {

class NeonAlleyPlate : public TablePlate {
public:
    // One sign tube: its centre line, gas colour, whether it flickers and its width factor.
    struct Neon {
        canvas::Path path;
        canvas::Color colour;
        bool buzzing;
        double weight;
    };
    struct Arrow {
        QPointF start;
        QPointF corner;
        QPointF tip;
    };
    static constexpr canvas::Color kIron = 0xFF0B0912u;

    NeonAlleyPlate();
    void paintStill(canvas::Canvas& canvas, const PlateShape& shape) override;
    void paintMoving(canvas::Canvas& canvas, const PlateShape& shape, double t) override;

    // The street line, 0.72 h.
    static double ground(const PlateShape& shape);
    // w − max(buttonsRoom(96), 0.5 h): the right end of the building row.
    static double x0(const PlateShape& shape);
    // The buildings' width unit.
    static double k(const PlateShape& shape);
    // The right limit of the ring sign (the room is 100 on plates taller than 84, else 88).
    static double signsRight(const PlateShape& shape);
    static QRectF door(const PlateShape& shape);
    // How strongly a sign at x may glow: 0.2 on the name side, 1 from 1.12 artTo.
    static double bright(const PlateShape& shape, double x);
    // The buzzing tubes' brightness at t: 1, or 0.3 during their stutter.
    static double buzz(double t);
    // A distant tower: its rectangle and how far it leans to the name side's lower, lighter look.
    struct Tower {
        QRectF rect;
        double v;
    };
    // The distant towers, nearest the buttons first (at most 60).
    static std::vector<Tower> towers(const PlateShape& shape);

    // Lays the scene out unless it is laid out for this size.
    void build(const PlateShape& shape);
    int layouts() const { return layouts_; }
    const std::vector<Neon>& tubes() const { return tubes_; }
    const QRectF& alley() const { return alley_; }
    QPointF discCentre() const { return discCentre_; }
    double discRadius() const { return discRadius_; }
    const QRectF& board() const { return board_; }
    const std::vector<QRectF>& keepClear() const { return keepClear_; }
    const std::optional<Arrow>& arrow() const { return arrow_; }

    // One building front; its windows avoid the buttons, the street and the signs' keep-clear areas.
    void facade(canvas::Canvas& canvas, const PlateShape& shape, canvas::Color colour, int seed, double left,
                double right, double top, int lit = 2) const;
    // The brackets, bolts, hangers, cables and junction boxes of the signs.
    void mounts(canvas::Canvas& canvas, const PlateShape& shape) const;

    // The lit tubes whose buzzing flag is `buzzing`, plate raster "buzz" or "steady".
    QImage lit(const PlateShape& shape, bool buzzing);
    // Their reflection, sprite "refl-buzz" or "refl"; null while pending or after a failure.
    std::shared_ptr<const ShaderImage> reflection(const PlateShape& shape, bool buzzing);
    // While no tube stutters (both passes at full strength) a raster frame lays the two as one: plate
    // raster "lit" (the two lit layers added, as each is laid) and sprite "refl-all" (the two
    // reflections added; null while pending or after a failure).
    QImage litTogether(const PlateShape& shape);
    std::shared_ptr<const ShaderImage> reflectionTogether(const PlateShape& shape);
    // Keeps 20 % left of 0.92 artTo, all from 1.12 artTo.
    static void fadeMask(canvas::Canvas& canvas, const PlateShape& shape);
    // The street's reflection mesh at t: 41 rows of two vertices, texture coordinates in image pixels.
    static canvas::Vertices reflectionMesh(const PlateShape& shape, double t);
    // Its vertices at t (row by row, left then right) and its triangles, as the mesh has them.
    static void reflectionPoints(const PlateShape& shape, double t, std::vector<QPointF>& positions,
                                 std::vector<QPointF>& texture);
    static const std::vector<quint16>& reflectionIndices();

    const std::shared_ptr<const ShaderImage>& boundReflection(int pass) const { return bound_[pass]; }

private:
    void drawLit(canvas::Canvas& canvas, const PlateShape& shape, bool buzzing) const;
    void drawReflection(canvas::Canvas& canvas, const PlateShape& shape, bool buzzing) const;

    std::optional<QSizeF> size_;
    int layouts_ = 0;
    std::vector<Neon> tubes_;
    canvas::Paint glow_;
    // The lit layers' painted parts: the steady tubes, the buzzing ones, both as one.
    PaintedPart litParts_[3];
    canvas::Paint reflectionPaints_[2];
    // The street's reflection laid by hand (an image of the street's device pixels) and the mesh's
    // vertex lists, kept so a frame allocates nothing.
    RowMeshPixels reflectionPixels_;
    std::vector<QPointF> positions_;
    std::vector<QPointF> texture_;
    std::shared_ptr<const ShaderImage> bound_[2];
    canvas::Paint rain_;
    canvas::Paint ripple_;
    QRectF alley_;
    QPointF discCentre_;
    double discRadius_ = 0;
    QRectF board_;
    std::vector<QRectF> keepClear_;
    std::optional<Arrow> arrow_;
};

std::unique_ptr<NameplateArt> makeNeonAlleyPlate();

}  // namespace zt::cosmetics
