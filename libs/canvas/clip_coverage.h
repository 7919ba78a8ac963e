#pragma once
// The coverage a raster device's clips give a draw through them, per device pixel, for pixels laid by
// hand under a clip that is not made of whole-pixel rectangles, landing on the bytes QPainter lays
// through it.
//
// QPainter rasterises a path's clip into spans with a coverage each and blends a draw's spans scaled by
// the clip's coverage under them. An opaque rectangle filled through the same clips, laid in the same
// order under the same transform on a painter over an image of the device's size, takes exactly that
// coverage for its alpha; the kept coverage is read from such a fill. Only the pixels the clip covers in
// part or not at all are kept, as runs per row: inside a rounded plate that is its corners and edges, so
// what the hand paths do for the clip costs what its edge costs.
//
// Coverages are kept per thread for the last few dozen clip lists (a canvas made anew every frame draws
// through the same clips), made only once the pixels asked for through a list come to twice the mask's
// (making it costs about what laying as many pixels through the clip once costs: a clip laid for a
// draw or two, as a scrolled view's for one frame, or far from the device's corner, would pay for it
// and gain little), and dropped past a bound on their memory.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zt::canvas {

struct RasterClip;

class ClipCoverage {
public:
    // Device columns [from, to) of one row whose coverage is below 255: `bytes` indexes their coverage,
    // or is -1 where they are not covered at all.
    struct Run {
        int from = 0;
        int to = 0;
        int bytes = -1;
    };

    // The device pixels the clip may cover; nothing outside is covered.
    const QRect& bounds() const { return bounds_; }
    // The runs of device row `y` (a row of `bounds()`), left to right; the pixels of the row's bounds
    // between them are covered fully.
    std::span<const Run> row(int y) const {
        const size_t i = size_t(y - bounds_.top());
        return std::span<const Run>(runs_.data() + rowStart_[i], size_t(rowStart_[i + 1] - rowStart_[i]));
    }
    const quint8* coverage(const Run& run) const { return bytes_.data() + run.bytes; }
    size_t memory() const;

    // The coverage of `clips` (target device pixels, as `RasterState::clips` holds them) on a device of
    // `deviceSize` pixels whose pixel (0, 0) lies at `origin` of the target, over `bounds` (the clip's
    // bounds on the device, within it), as a drawing under the anti-alias hint sees it, asked for to
    // lay `pixels` through it. Null where it is not kept: not asked for enough yet, or, with `never` set,
    // it is not made at all (too large).
    static std::shared_ptr<const ClipCoverage> of(const std::vector<RasterClip>& clips, QPoint origin,
                                                  QSize deviceSize, const QRect& bounds, qint64 pixels,
                                                  bool* never);

    // How `of` answers, for tests that hold the hand paths against QPainter's: as it does (`Kept`),
    // never (`Never`), or made at the first ask (`Always`, where it can be). Per thread; returns the
    // previous use.
    enum class Use { Kept, Never, Always };
    static Use setUse(Use use);
    // How many draws and compositions this thread has laid through a kept coverage.
    static quint64 laid();

private:
    QRect bounds_;
    std::vector<int> rowStart_;
    std::vector<Run> runs_;
    std::vector<quint8> bytes_;

    static std::shared_ptr<ClipCoverage> make(const std::vector<RasterClip>& clips, QPoint origin,
                                              QSize deviceSize, const QRect& bounds);
};

// The pixels of `rect` of `device` (premultiplied ARGB32, detached) changed in place by `blend`, then
// put back as QPainter's source mode through the clip leaves them: where the clip covers a pixel in
// part, its new value mixed with its old by the coverage; where it does not cover it, the old one.
// `rect` lies within `coverage.bounds()`.
void composeThroughCoverage(QImage& device, const QRect& rect, const ClipCoverage& coverage,
                            const std::function<void(QImage& tile)>& blend);

// Rows of source pixels laid source-over one to one onto `device` (premultiplied ARGB32, detached)
// through the clip, at `opacity` (0..1), as QPainter's one-to-one draw of an image of them lays it
// through the clip's spans: for pixels made a row at a time, which then need not be gathered into an
// image first. The source's top-left lands on device pixel `at`; it is `size` pixels.
class CoverageRows {
public:
    CoverageRows(QImage& device, QPoint at, QSize size, std::shared_ptr<const ClipCoverage> coverage,
                 double opacity);
    // Columns [from, to) of source row `y`: `row[x]` is source pixel x of it. Pixels outside the
    // device or the clip's bounds are not laid.
    void lay(int y, const quint32* row, int from, int to) const;
    // Whether no row lays anything: the source lies off the device or the clip, or the opacity is 0.
    bool laysNothing() const { return level_ == 0 || onDevice_.isEmpty(); }

private:
    uchar* bits_;
    qsizetype stride_;
    QRect onDevice_;  // the device pixels the source may reach
    QPoint at_;
    std::shared_ptr<const ClipCoverage> coverage_;
    quint32 level_;   // the opacity in 256ths
    quint32 inside_;  // the alpha of a pixel the clip covers fully
    bool wide_;
};

}  // namespace zt::canvas
