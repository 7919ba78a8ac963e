#pragma once
// Area coverage of polygons laid by hand, for shapes whose outlines change at every frame.

#include <QPointF>
#include <QSize>
#include <QtGlobal>
#include <span>
#include <utility>
#include <vector>

namespace zt::canvas {

// The area coverage of closed polygons over a box of device pixels, filled by the non-zero rule as
// the raster engine fills them (coverage ⌊256 × area⌋, at most 255), or by the even-odd rule, the
// running coverage folded as the engine folds it: for outlines that change at
// every frame and are filled whole, without flattening, spans or QPainter's hand-off to its
// threads. Each edge adds to the cells it crosses; a row's coverage is the running sum along it.
// Polygons must not overlap themselves with opposite turns. Nothing is allocated once sized.
class PolygonCoverage {
public:
    // Sizes the box (device pixels) and clears it.
    void reset(QSize box);
    QSize box() const { return box_; }
    // Adds a closed polygon, its points already in the box's pixels (0, 0 its top-left corner).
    // Parts outside the box's columns count as if at its left or right edge.
    void add(std::span<const QPointF> points);
    // Writes row y's coverage (box-width bytes) and clears the row for the next polygons.
    void takeRow(int y, quint8* out, bool evenOdd = false);
    // The columns [first, end) of row y that edges added to since it was last taken: its coverage is
    // 0 outside them (a thin shape's rows are short stretches of a wide box).
    std::pair<int, int> reach(int y) const;
    // The same for the columns in blocks of kBlock whose bits are set in `blocks` (bit b of word
    // b / 32; the blocks past the last column hold the two cells beyond it): for a caller that keeps
    // what it made from the coverage and knows which blocks every edge added since the row was last
    // taken reached, so that the row holds nothing elsewhere. `out` is left alone outside them.
    static constexpr int kBlock = 4;
    void takeBlocks(int y, quint8* out, const quint32* blocks);
    // takeBlocks of row y for several coverages of one box at once, `outs[k]` the row of
    // `coverages[k]`: the same bytes, the coverages' running sums taken side by side (each sum waits
    // on its last add, so one coverage at a time leaves the adder idle most of the time).
    static void takeBlocks(std::span<PolygonCoverage* const> coverages, int y, quint8* const* outs,
                           const quint32* blocks);

private:
    template <bool EvenOdd>
    void takeRowBy(int y, quint8* out);
    template <int N>
    static void takeBlocksBy(PolygonCoverage* const* coverages, int y, quint8* const* outs,
                             const quint32* blocks);
    void line(QPointF from, QPointF to);
    // Any edge, cut to the box (parts left or right of it count at its edge).
    void lineClamped(QPointF from, QPointF to);
    // Adds a piece of edge within row y, from xa to xb (inside the box), over a height d (signed).
    void span(int y, float* row, double xa, double xb, double d);
    static void spanInRow(std::pair<int, int>& reach, float* row, double xa, double xb, double d);
    // An edge whose ends lie inside the box.
    static void lineInside(float* cells, std::pair<int, int>* reaches, int stride, double x0, double y0,
                           double x1, double y1);

    QSize box_;
    int stride_ = 0;
    std::vector<float> cells_;
    // Per row, the first and one past the last cell edges added to (first above last: none).
    std::vector<std::pair<int, int>> reach_;
};

}  // namespace zt::canvas
