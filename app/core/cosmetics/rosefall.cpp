/*
 * Draws a card-wide fall of petals from a sprite sheet. For each frame paint picks one sheet page,
 * derives every petal's position and tilt from its row of seeds and the time, has place write the
 * shared matrix, and draws one cell under it. The matrix is overwritten petal by petal, so each
 * must be drawn before the next is placed.
 */
#include "core/cosmetics/rosefall.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/shader_images.h"
#include "libs/canvas/canvas.h"

namespace zt::cosmetics {

namespace {

// Each cell is given as left, width and height, and every shade row repeats the same six. Cells
// are stored row by row, the order Page::draw relies on for its index.
RosefallScene::Page::Sheet sheetOf(int width, int height, const int (&tops)[3], const int (&cells)[6][3]) {
    RosefallScene::Page::Sheet sheet{width, height, 6, {}};
    for (const int top : tops) {
        for (const auto& cell : cells) {
            sheet.cells.emplace_back(cell[0], top, cell[1], cell[2]);
        }
    }
    return sheet;
}

}  // namespace

const RosefallScene::Page::Sheet& RosefallScene::Page::chatSheet() {
    static const Sheet sheet =
        sheetOf(264, 132, {2, 46, 90},
                {{2, 40, 40}, {46, 40, 38}, {90, 40, 40}, {134, 21, 40}, {178, 40, 32}, {222, 29, 40}});
    return sheet;
}

const RosefallScene::Page::Sheet& RosefallScene::Page::cardSheet() {
    static const Sheet sheet =
        sheetOf(600, 300, {2, 102, 202},
                {{2, 96, 96}, {102, 96, 91}, {202, 96, 95}, {302, 51, 96}, {402, 96, 76}, {502, 70, 96}});
    return sheet;
}

std::optional<RosefallScene::Page> RosefallScene::Page::of(double pixels) {
    const bool chat = pixels < 48;
    QImage image =
        EffectPictures::image(chat ? QStringLiteral("rose_petals_chat") : QStringLiteral("rose_petals_card"));
    if (image.isNull()) {
        return std::nullopt;
    }
    // The page keeps a pointer to a function-local static sheet, which outlives it.
    return Page{std::move(image), chat ? &chatSheet() : &cardSheet()};
}

void RosefallScene::Page::draw(canvas::Canvas& canvas, const canvas::Paint& paint, int petal, int row) const {
    const QRectF& cell = sheet->cells.at(std::size_t(petal + row * sheet->columns));
    // Scales the longer side to 1 and centres the cell on the origin, so the matrix alone sets
    // size and position: a 21 by 40 cell becomes 0.525 by 1.
    const double m = std::max(cell.width(), cell.height());
    const double w = cell.width() / m;
    const double h = cell.height() / m;
    canvas.drawImageRect(image, cell, QRectF(-w / 2, -h / 2, w, h), paint);
}

// Twelve rows of ten seeds, matching the loop and the indices 0 to 9 in paint; the counts must
// change together.
RosefallScene::RosefallScene() : seeds_(seeds(12, 10, 1607)), matrix_(canvas::identityMatrix4()) {
    paint_.antiAlias = true;
    paint_.filterQuality = canvas::FilterQuality::Medium;
}

std::optional<double> RosefallScene::place(double x, double y, double size, double ax, double ay, double az,
                                           double angle, double spin) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double v = 1 - c;
    const double r00 = ax * ax * v + c;
    const double r01 = ax * ay * v - az * s;
    const double r10 = ax * ay * v + az * s;
    const double r11 = ay * ay * v + c;
    // On this early return the matrix still holds the previous petal, so the caller has to skip
    // drawing.
    if (std::abs(r00 * r11 - r01 * r10) < 0.05) {
        return std::nullopt;
    }
    const double cp = std::cos(spin);
    const double sp = std::sin(spin);
    matrix_[0] = (cp * r00 - sp * r10) * size;
    matrix_[1] = (sp * r00 + cp * r10) * size;
    matrix_[4] = (cp * r01 - sp * r11) * size;
    matrix_[5] = (sp * r01 + cp * r11) * size;
    matrix_[12] = x;
    matrix_[13] = y;
    return c + v * az * az;
}

void RosefallScene::paint(canvas::Canvas& canvas, QSizeF size, double t) {
    const double s = scaleFor(size);
    const QRectF area = cardArea(size);
    const auto page = Page::of(24 * s * pixelRatio);
    if (!page) {
        return;
    }
    const bool light = !onDark();
    for (int i = 0; i < 12; ++i) {
        const double* q = &seeds_[std::size_t(10 * i)];
        const double k = 0.45 + 0.55 * q[0];
        const double phi = 2 * M_PI * t / (2.6 + 1.2 * q[7]) + 2 * M_PI * q[8];
        const double d = (14 + 14 * q[9]) * s * k;
        // Nearer petals, with a larger k, fall faster. The fraction of c is stretched to run from
        // 10 percent above the card to 10 percent below, so the wrap back to the top happens
        // outside it.
        const double c = q[2] + (0.035 + 0.025 * q[1]) * (k + 0.6) * t;
        const double y =
            ((c - std::floor(c)) * 1.2 - 0.1) * area.height() + area.top() + 0.12 * d * std::sin(2 * phi);
        const double x = area.left() + (0.04 + 0.92 * q[3]) * area.width() + d * std::sin(phi) +
                         (noise1(1609, 0.15 * t) - 0.5) * 0.12 * area.width() * k;
        const double petalSize = (15 + 12 * k) * s;
        double ax = 0.9 + 0.2 * q[4];
        double ay = 0.6 * (q[5] - 0.5);
        double az = 0.3 * (q[6] - 0.5);
        const double length = std::sqrt(ax * ax + ay * ay + az * az);
        ax /= length;
        ay /= length;
        az /= length;
        // The sway follows sin(phi), so tilting by cos(phi) ties the lean to its sideways speed:
        // strongest mid-swing and level at the turning points.
        const auto facing = place(x, y, petalSize, ax, ay, az, 0.75 * std::cos(phi),
                                  -0.55 * std::cos(phi) + 1.2 * (q[4] - 0.5));
        if (!facing) {
            continue;
        }
        // At the largest tilt, 0.75, the facing is still at least 0.73, which gives 0.81 and so
        // row 0. On a light surface petals with k under 0.6 move one row down.
        int row = int(std::floor((1 - std::abs(*facing)) * 3));
        if (k < 0.6 && light) {
            ++row;
        }
        row = std::clamp(row, 0, 2);
        canvas.save();
        canvas.transform(matrix_);
        page->draw(canvas, paint_, i % 6, row);
        canvas.restore();
    }
}

}  // namespace zt::cosmetics
