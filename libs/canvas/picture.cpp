/*
 * Canvas calls become a list of closures, and replaying a picture runs that list in order on
 * another canvas. A recorder keeps one recording canvas for its whole life: beginning gives it
 * fresh data, each recorded call appends to that data, and ending hands the data to a picture that
 * holds it as const. Beside the list, the recording canvas keeps a stack of transforms and clips,
 * so it can answer state queries with no target canvas. Rasterising and copying with own paths are
 * both plain replays, one onto a raster canvas, the other onto a second recording canvas.
 */
#include "libs/canvas/picture.h"

#include <QPolygonF>
#include <functional>

#include "libs/canvas/canvas_log.h"
#include "libs/canvas/raster_canvas.h"

namespace zt::canvas {

namespace {

// Both limits are needed: 16384 × 16384 passes the side limit, yet its 268435456 pixels are four
// times kMaxPixels.
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;

}  // namespace

struct Picture::Data {
    // Run in the order recorded. Each holds its arguments by value, so it can run many times and
    // after the caller's objects are gone.
    std::vector<std::function<void(Canvas&)>> ops;
    std::optional<QRectF> cullRect;
    bool text = false;  // a paragraph is drawn, here or in a picture drawn
};

// An empty Data instead of a null pointer lets the other methods dereference d_ unchecked. Two
// default pictures compare unequal, since each has its own Data.
Picture::Picture() : d_(std::make_shared<const Data>()) {}

Picture::Picture(std::shared_ptr<const Data> data) : d_(std::move(data)) {}

// Adds no save or restore around the calls: a save the recording left open stays open on `canvas`,
// and the caller has to close it.
void Picture::playback(Canvas& canvas) const {
    for (const auto& op : d_->ops) {
        op(canvas);
    }
}

// Playback does not clip to this rectangle; it only seeds the clip that the recording canvas
// tracks.
const std::optional<QRectF>& Picture::cullRect() const {
    return d_->cullRect;
}

// A nested picture counts as one operation, however many it holds itself.
int Picture::operationCount() const {
    return int(d_->ops.size());
}

// Sizes are checked before anything is allocated. `error` is written only on failure, so on
// success it keeps whatever the caller had in it.
QImage Picture::toImage(int width, int height, QString* error) const {
    auto fail = [error](const QString& why) {
        qCWarning(lcCanvas) << "Picture not rasterised:" << why;
        if (error) {
            *error = why;
        }
        return QImage();
    };
    if (width <= 0 || height <= 0) {
        return fail(QStringLiteral("size %1 × %2 is empty").arg(width).arg(height));
    }
    if (width > kMaxSide || height > kMaxSide || qint64(width) * height > kMaxPixels) {
        return fail(QStringLiteral("size %1 × %2 is too large").arg(width).arg(height));
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return fail(QStringLiteral("no memory for %1 × %2 pixels").arg(width).arg(height));
    }
    // QImage leaves new pixels uninitialised, and a picture need not cover them all.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the canvas before the image is returned.
        RasterCanvas canvas(image);
        playback(canvas);
    }
    return image;
}

bool Picture::drawsText() const {
    return d_->text;
}

// ---- Recording --------------------------------------------------------------------------------------

namespace {

// A path with the same elements and fill rule in a QPainterPath of its own.
Path ownCopy(const Path& path) {
    // A plain copy of a QPainterPath shares its data with the source until one is changed. Adding
    // to an empty path copies the elements into separate storage.
    QPainterPath copy;
    copy.addPath(path.qpath());
    // addPath brings over elements only; without this an even-odd or winding path could fill
    // differently.
    copy.setFillRule(path.qpath().fillRule());
    return Path(copy);
}

}  // namespace

// State-changing overrides first update the top of states_, then record the call. The tracking
// goes on when no recording runs, while record() drops the call.
class PictureRecorder::RecordingCanvas final : public Canvas {
public:
    // `ownPaths`: every path is recorded as a copy of its own, and a picture drawn is laid in.
    void begin(const std::optional<QRectF>& cullRect, bool ownPaths = false) {
        // Set at each begin, so an ordinary recording never inherits the mode of an earlier one.
        ownPaths_ = ownPaths;
        data_ = std::make_shared<Picture::Data>();
        data_->cullRect = cullRect;
        // With no cull rectangle the tracked clip runs from -1e9 to 1e9 on both axes, finite so
        // that it can still be intersected and mapped.
        const QRectF everything(-1e9, -1e9, 2e9, 2e9);
        states_.assign(1, State{QTransform(), cullRect ? *cullRect : everything});
        recording_ = true;
    }
    bool recording() const { return recording_; }
    // Letting go of data_ keeps later calls on this canvas out of the finished picture. A second
    // call finds it null and gives an empty picture.
    Picture end() {
        recording_ = false;
        auto data = data_ ? data_ : std::make_shared<Picture::Data>();
        data_.reset();
        return Picture(data);
    }

    void save() override {
        states_.push_back(states_.back());
        record([](Canvas& c) { c.save(); });
    }
    void saveLayer(const std::optional<QRectF>& bounds, const Paint& paint) override {
        // The bounds narrow the clip of the pushed state only, so the matching restore brings the
        // wider clip back.
        states_.push_back(states_.back());
        if (bounds) {
            clipTo(*bounds);
        }
        record([bounds, paint](Canvas& c) { c.saveLayer(bounds, paint); });
    }
    void restore() override {
        // The bottom state is never popped. An unmatched restore is not recorded either, or a
        // replay could undo a save made by the target's owner.
        if (states_.size() <= 1) {
            return;
        }
        states_.pop_back();
        record([](Canvas& c) { c.restore(); });
    }
    int saveCount() const override { return int(states_.size()); }

    void translate(double dx, double dy) override {
        states_.back().ctm.translate(dx, dy);
        record([dx, dy](Canvas& c) { c.translate(dx, dy); });
    }
    void scale(double sx, double sy) override {
        states_.back().ctm.scale(sx, sy);
        record([sx, sy](Canvas& c) { c.scale(sx, sy); });
    }
    using Canvas::scale;
    void rotate(double radians) override {
        states_.back().ctm.rotateRadians(radians);
        record([radians](Canvas& c) { c.rotate(radians); });
    }
    void skew(double sx, double sy) override {
        states_.back().ctm.shear(sx, sy);
        record([sx, sy](Canvas& c) { c.skew(sx, sy); });
    }
    void transform(const Matrix4& matrix) override {
        // QTransform applies the left factor first, so the new matrix acts on points before the
        // existing transform, as translate and scale do.
        states_.back().ctm = toQTransform(matrix) * states_.back().ctm;
        record([matrix](Canvas& c) { c.transform(matrix); });
    }
    using Canvas::transform;
    QTransform getTransform() const override { return states_.back().ctm; }

    void clipRect(const QRectF& rect, ClipOp op, bool antiAlias) override {
        // Only an intersection shrinks the tracked rectangle. After other ops it may be larger
        // than the area that can really be painted.
        if (op == ClipOp::Intersect) {
            clipTo(rect);
        }
        record([rect, op, antiAlias](Canvas& c) { c.clipRect(rect, op, antiAlias); });
    }
    void clipRRect(const RRect& rrect, ClipOp op, bool antiAlias) override {
        if (op == ClipOp::Intersect) {
            // The tracked clip is a rectangle, so rounded corners are ignored here and kept only
            // in the recorded call.
            clipTo(rrect.rect);
        }
        record([rrect, op, antiAlias](Canvas& c) { c.clipRRect(rrect, op, antiAlias); });
    }
    void clipPath(const Path& path, ClipOp op, bool antiAlias) override {
        if (op == ClipOp::Intersect) {
            clipTo(path.bounds());
        }
        // The copy is made now, not at replay, so every replay of this picture uses the same path
        // object.
        record([path = ownPaths_ ? ownCopy(path) : path, op, antiAlias](Canvas& c) {
            c.clipPath(path, op, antiAlias);
        });
    }
    // Maps the tracked clip back through the inverse transform; under rotation the result is a
    // bounding box and may be larger than the clip. A transform with no inverse, such as a scale
    // by 0, gives an empty rectangle.
    QRectF localClipBounds() const override {
        bool invertible = false;
        const QTransform inverse = states_.back().ctm.inverted(&invertible);
        return invertible ? inverse.mapRect(states_.back().clip) : QRectF();
    }

    void drawColor(Color color, BlendMode mode) override {
        record([color, mode](Canvas& c) { c.drawColor(color, mode); });
    }
    void drawPaint(const Paint& paint) override {
        record([paint](Canvas& c) { c.drawPaint(paint); });
    }
    void drawLine(QPointF p1, QPointF p2, const Paint& paint) override {
        record([p1, p2, paint](Canvas& c) { c.drawLine(p1, p2, paint); });
    }
    void drawRect(const QRectF& rect, const Paint& paint) override {
        record([rect, paint](Canvas& c) { c.drawRect(rect, paint); });
    }
    void drawRRect(const RRect& rrect, const Paint& paint) override {
        record([rrect, paint](Canvas& c) { c.drawRRect(rrect, paint); });
    }
    void drawDRRect(const RRect& outer, const RRect& inner, const Paint& paint) override {
        record([outer, inner, paint](Canvas& c) { c.drawDRRect(outer, inner, paint); });
    }
    void drawOval(const QRectF& rect, const Paint& paint) override {
        record([rect, paint](Canvas& c) { c.drawOval(rect, paint); });
    }
    void drawCircle(QPointF centre, double radius, const Paint& paint) override {
        record([centre, radius, paint](Canvas& c) { c.drawCircle(centre, radius, paint); });
    }
    void drawArc(const QRectF& rect, double start, double sweep, bool useCenter,
                 const Paint& paint) override {
        record([=](Canvas& c) { c.drawArc(rect, start, sweep, useCenter, paint); });
    }
    void drawPath(const Path& path, const Paint& paint) override {
        record([path = ownPaths_ ? ownCopy(path) : path, paint](Canvas& c) { c.drawPath(path, paint); });
    }
    void drawPoints(PointMode mode, std::span<const QPointF> points, const Paint& paint) override {
        // A span only views the caller's memory, which may be gone by the time of a replay.
        std::vector<QPointF> copy(points.begin(), points.end());
        record([mode, copy = std::move(copy), paint](Canvas& c) { c.drawPoints(mode, copy, paint); });
    }
    void drawImage(const QImage& image, QPointF topLeft, const Paint& paint) override {
        record([image, topLeft, paint](Canvas& c) { c.drawImage(image, topLeft, paint); });
    }
    void drawImageRect(const QImage& image, const QRectF& source, const QRectF& target,
                       const Paint& paint) override {
        record([image, source, target, paint](Canvas& c) { c.drawImageRect(image, source, target, paint); });
    }
    void drawPicture(const Picture& picture) override {
        if (ownPaths_) {
            // Laid in as a raster canvas replays it: within a save, every save it leaves open closed.
            const int count = saveCount();
            // The count was taken before this save, so restoring to it closes this save too. From
            // a count of 2, the save gives 3 and one left open inside gives 4; both are undone.
            // The nested calls pass through these same overrides, which copies their paths,
            // flattens deeper pictures and marks text.
            save();
            picture.playback(*this);
            restoreToCount(count);
            return;
        }
        // data_ is null outside a recording, hence the check. Passing the flag up here spares
        // drawsText() a walk through nested pictures.
        if (recording_ && picture.drawsText()) {
            data_->text = true;
        }
        record([picture](Canvas& c) { c.drawPicture(picture); });
    }
    void drawParagraph(const Paragraph& paragraph, QPointF offset) override {
        if (recording_) {
            data_->text = true;
        }
        record([paragraph, offset](Canvas& c) { c.drawParagraph(paragraph, offset); });
    }
    void drawVertices(const Vertices& vertices, BlendMode vertexMode, const Paint& paint) override {
        record([vertices, vertexMode, paint](Canvas& c) { c.drawVertices(vertices, vertexMode, paint); });
    }
    void drawAtlas(const QImage& atlas, std::span<const RSTransform> transforms,
                   std::span<const QRectF> rects, std::span<const Color> colors, BlendMode colorMode,
                   const std::optional<QRectF>& cullRect, const Paint& paint) override {
        // Copied for the same reason as the points in drawPoints.
        std::vector<RSTransform> t(transforms.begin(), transforms.end());
        std::vector<QRectF> r(rects.begin(), rects.end());
        std::vector<Color> k(colors.begin(), colors.end());
        record([atlas, t = std::move(t), r = std::move(r), k = std::move(k), colorMode, cullRect,
                paint](Canvas& c) { c.drawAtlas(atlas, t, r, k, colorMode, cullRect, paint); });
    }

private:
    struct State {
        QTransform ctm;
        QRectF clip;  // in recording space
    };

    // The one place where operations are stored; recording_ being true guarantees that data_ is
    // set.
    void record(std::function<void(Canvas&)> op) {
        if (recording_) {
            data_->ops.push_back(std::move(op));
        }
    }
    // Keeps the clip in recording space, so later transform changes need not touch it. A rotated
    // rectangle is tracked by its bounding box.
    void clipTo(const QRectF& local) {
        QRectF& clip = states_.back().clip;
        clip = clip.intersected(states_.back().ctm.mapRect(local.normalized()));
    }

    std::shared_ptr<Picture::Data> data_;
    // One state exists even before the first begin, so states_.back() is valid at all times.
    std::vector<State> states_{State{}};
    bool recording_ = false;
    bool ownPaths_ = false;
};

// Calls the recording canvas directly because beginRecording does not offer the own-paths mode.
// The operation count can differ from the source's, as a nested picture becomes a save, its calls
// and the restores.
Picture Picture::withOwnPaths() const {
    PictureRecorder recorder;
    recorder.canvas_->begin(d_->cullRect, true);
    playback(*recorder.canvas_);
    return recorder.endRecording();
}

PictureRecorder::PictureRecorder() : canvas_(std::make_unique<RecordingCanvas>()) {}

// Defined here because unique_ptr needs the complete RecordingCanvas to delete it, and the header
// only declares that class.
PictureRecorder::~PictureRecorder() = default;

Canvas& PictureRecorder::beginRecording(const std::optional<QRectF>& cullRect) {
    canvas_->begin(cullRect);
    return *canvas_;
}

bool PictureRecorder::isRecording() const {
    return canvas_->recording();
}

Picture PictureRecorder::endRecording() {
    return canvas_->end();
}

}  // namespace zt::canvas
