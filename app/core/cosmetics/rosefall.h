#pragma once
// The rosefall profile scene ("profile.rosefall"): twelve rose petals tumbling down over the whole
// card, swaying, drifting with one shared gust and turning in three dimensions. Each petal is a cell
// of the sprite picture "rose_petals" (its chat or card page), mapped through the projection of
// its rotation; nothing is drawn until the page has decoded.
//
//     RosefallScene scene;
//     scene.paint(canvas, size, t);
//
// Every frame is a function of the time, the card area, the surface's darkness and the pixel ratio.
// UI thread only.

#include <QImage>
#include <QRectF>
#include <optional>
#include <vector>

#include "core/cosmetics/scene_art.h"
#include "libs/canvas/canvas_types.h"
#include "libs/canvas/paint.h"

namespace zt::cosmetics {

class RosefallScene final : public SceneArt {
public:
    // A sprite page: the decoded picture and its sheet (6 petal shapes across, 3 shades down).
    struct Page {
        struct Sheet {
            int width;
            int height;
            int columns;
            std::vector<QRectF> cells;  // column + row × columns, picture pixels
        };
        static const Sheet& chatSheet();
        static const Sheet& cardSheet();
        // The page for a petal of this many device pixels: the chat page below 48, else the card
        // page; none while it loads or when it failed.
        static std::optional<Page> of(double pixels);
        void draw(canvas::Canvas& canvas, const canvas::Paint& paint, int petal, int row) const;

        QImage image;
        const Sheet* sheet = nullptr;
    };

    RosefallScene();

    double stillTime() const override { return 4; }
    void paint(canvas::Canvas& canvas, QSizeF size, double t) override;

    // Sets the matrix for one petal and gives its facing (±1 face-on), or none when it is edge-on.
    std::optional<double> place(double x, double y, double size, double ax, double ay, double az,
                                double angle, double spin);
    const canvas::Matrix4& matrix() const { return matrix_; }
    const std::vector<double>& seedTable() const { return seeds_; }

private:
    std::vector<double> seeds_;
    canvas::Paint paint_;
    canvas::Matrix4 matrix_;
};

}  // namespace zt::cosmetics
