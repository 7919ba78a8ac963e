/*
 * Shapes reach the frame by one of two routes: straight to the canvas given to `on`, or, between a
 * successful `compose` and `finish`, into `pass_` under the transform kept in `units_`. Fills with
 * a plain enough paint first gather in `batch_`; `take` decides whether a shape may join, and
 * `flush` empties the batch by whichever route is open. Transform changes, saves, layers and
 * unmergeable shapes flush first, which keeps the painting order. `on` must precede any drawing,
 * and `finish` must follow a successful `compose`, because until then the canvas carries an extra
 * save and an altered transform.
 */
#include "core/cosmetics/cat/cat_ink.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics::cat {

namespace {

// `[[noreturn]]` lets overrides that return a value, such as `getTransform`, end in this call
// without a return statement.
[[noreturn]] void refuse(const char* name) {
    throw std::logic_error(std::string("a cat drew ") + name);
}

QRectF squareAround(QPointF centre, double radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

// From centre + from, round through centre + ahead, to centre − from (`from` and `ahead` of one length,
// at right angles): the half circle as two quarter cubics.
void halfTurn(canvas::Path& path, QPointF centre, QPointF from, QPointF ahead) {
    constexpr double k = 0.5522847498307936;  // a quarter circle's control arm, in radii
    const QPointF a = centre + from;
    const QPointF b = centre + ahead;
    const QPointF c = centre - from;
    // The path's current point must already be centre + from, as the cubic starts there. With
    // centre (0, 0), from (0, -1) and ahead (1, 0), the first quarter leaves (0, -1) through the
    // controls (0.552, -1) and (1, -0.552) and lands on (1, 0).
    path.cubicTo(a.x() + k * ahead.x(), a.y() + k * ahead.y(), b.x() + k * from.x(), b.y() + k * from.y(),
                 b.x(), b.y());
    path.cubicTo(b.x() - k * from.x(), b.y() - k * from.y(), c.x() + k * ahead.x(), c.y() + k * ahead.y(),
                 c.x(), c.y());
}

}  // namespace

Ink::Ink() = default;

Ink& Ink::on(canvas::Canvas& canvas) {
    pending_ = false;
    batch_.reset();
    // A pass a broken frame left open is dropped with it.
    composing_ = false;
    inLayer_ = false;
    frames_.clear();
    canvas_ = &canvas;
    // Settled once per frame for the canvas as it stands now; `compose` reads only this flag. The
    // tables, gradients and outlines kept from earlier frames stay valid across `on`.
    handLaid_ = handLaidDevice(canvas).has_value();
    return *this;
}

bool Ink::compose(const QRectF& bounds) {
    flush();
    // A second call inside an open pass returns true and keeps the first call's bounds; in the
    // other cases `composing_` is false and so is the answer.
    if (composing_ || !handLaid_ || !merging_) {
        return composing_;
    }
    canvas::Canvas& c = target();
    // The pass is begun on the canvas as `on` found it (a plain move and scale), its own transform
    // undone for as long as the pass lasts; the units the cat draws in are kept here.
    units_ = c.getTransform();
    // This save is paired with the restore in `finish`, or with the one just below when the pass
    // does not begin.
    c.save();
    c.transform(units_.inverted());
    passBounds_ = units_.mapRect(bounds);
    if (!pass_.begin(c, passBounds_)) {
        c.restore();
        return false;
    }
    composing_ = true;
    frames_.clear();
    inLayer_ = false;
    return true;
}

void Ink::beginPass() {
    pass_.begin(target(), passBounds_);
}

// The order matters: the batch must enter the pass before it ends, and the pass must end while the
// canvas's transform is still undone, so the restore comes last. Without a pass this is a plain
// flush.
void Ink::finish() {
    flush();
    if (!composing_) {
        return;
    }
    pass_.end(target());
    composing_ = false;
    inLayer_ = false;
    frames_.clear();
    target().restore();
}

std::shared_ptr<const canvas::Shader> Ink::linear(QPointF from, QPointF to,
                                                  const std::vector<canvas::Color>& colours,
                                                  const std::vector<double>& stops, canvas::TileMode tile) {
    auto shader = canvas::Shader::linear(from, to, colours, stops, tile);
    std::erase_if(gradients_, [](const Gradient& g) { return g.shader.expired(); });
    // Gradients with equal colours and stops share one table even when their end points or tile
    // mode differ, since those are kept per gradient. A hit does not move its entry, so a ninth
    // table pushes out the one made first.
    auto table = std::find_if(tables_.begin(), tables_.end(),
                              [&](const Table& t) { return t.colours == colours && t.stops == stops; });
    if (table == tables_.end()) {
        if (tables_.size() >= 8) {
            tables_.erase(tables_.begin());
        }
        tables_.push_back(Table{colours, stops, PassPixels::gradientTable(colours, stops)});
        table = tables_.end() - 1;
    }
    // The reference kept here is weak, so the caller must hold the returned shader for as long as
    // it draws with it.
    gradients_.push_back(Gradient{shader, shader.get(), PassPixels::Linear{table->table, from, to, tile}});
    return shader;
}

void Ink::composable(const char* name) const {
    if (composing_) {
        refuse(name);
    }
}

void Ink::composeFill(const canvas::Path& path, canvas::Color colour, const canvas::Shader* shader,
                      canvas::BlendMode mode) {
    PassPixels::Lay lay = PassPixels::Lay::Over;
    if (mode == canvas::BlendMode::SrcATop) {
        lay = PassPixels::Lay::Atop;
    } else if (mode != canvas::BlendMode::SrcOver) {
        refuse("a blend mode it cannot compose");
    }
    if (shader == nullptr) {
        pass_.fillPath(path, units_, colour, lay, PassPixels::Curves::Close);
        return;
    }
    // The address alone is not enough: a new shader may be allocated where a dead one lay, so an
    // expired entry must not match.
    const auto known = std::find_if(gradients_.begin(), gradients_.end(), [&](const Gradient& g) {
        return g.raw == shader && !g.shader.expired();
    });
    if (known == gradients_.end()) {
        refuse("a shader it cannot compose");
    }
    PassPixels::Linear shade = known->linear;
    if (!colour.isOpaque()) {
        // A shaded paint's alpha is the painter's opacity, which scales the gradient's table (kept
        // while the table and the alpha stay).
        if (fadedFrom_ != shade.table || fadedAlpha_ != colour.alpha()) {
            // Only one faded table is kept, so drawing by turns with two alphas rebuilds it each
            // time, while repeated fills of one gradient at one alpha reuse it.
            std::copy_n(shade.table, CoverageStack::kRamp, faded_.begin());
            CoverageStack::scaled(faded_, colour.opacity(), faded_);
            fadedFrom_ = shade.table;
            fadedAlpha_ = colour.alpha();
        }
        shade.table = faded_.data();
    }
    pass_.fillPathLinear(path, units_, shade, lay, PassPixels::Curves::Close);
}

void Ink::composeStroke(const canvas::Path& path, const canvas::Paint& paint) {
    if (paint.shader || paint.blendMode != canvas::BlendMode::SrcOver || !(paint.strokeWidth > 0)) {
        refuse("a stroke it cannot compose");
    }
    // Qt applies the left factor first: path units to the pass's coordinates, then on to the
    // canvas's device. Hairlines are laid directly from the path and never enter the outline
    // cache.
    const QTransform onCanvas = units_ * pass_.canvasTransform();
    if (pass_.hairline(onCanvas, paint.strokeWidth)) {
        pass_.hairline(path, onCanvas, paint.color, paint.strokeWidth,
                       paint.strokeCap != canvas::StrokeCap::Butt);
        return;
    }
    // The outline is built in the path's own units and transformed only when filled, so moving or
    // scaling the cat does not spoil a kept entry. The path comparison comes last, after the cheap
    // ones.
    auto kept = std::find_if(outlines_.begin(), outlines_.end(), [&](const Outline& o) {
        return o.width == paint.strokeWidth && o.cap == paint.strokeCap && o.join == paint.strokeJoin &&
               o.path == path;
    });
    if (kept == outlines_.end()) {
        if (outlines_.size() >= 8) {
            outlines_.erase(outlines_.begin());
        }
        outlines_.push_back(Outline{path, paint.strokeWidth, paint.strokeCap, paint.strokeJoin,
                                    strokeOutlineOf(path, paint)});
        kept = outlines_.end() - 1;
    }
    pass_.fillPath(kept->outline, units_, paint.color, PassPixels::Lay::Over, PassPixels::Curves::Close);
}

canvas::Canvas& Ink::target() const {
    if (!canvas_) {
        throw std::logic_error("a cat drew before its ink had a canvas");
    }
    return *canvas_;
}

void Ink::flush() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    if (composing_) {
        composeFill(batch_, batchColor_, batchShader_.get(), batchBlend_);
        batch_.reset();
        return;
    }
    batchPaint_.color = batchColor_;
    batchPaint_.shader = batchShader_;
    batchPaint_.blendMode = batchBlend_;
    target().drawPath(batch_, batchPaint_);
    batch_.reset();
}

// On true the caller must add its shape to `batch_` at once; on false the earlier batch has
// already been filled and the caller draws the shape itself. Paints with filters are turned away
// because the batch carries only a colour, a shader and a blend mode.
bool Ink::take(const canvas::Paint& paint) {
    if (!merging_ || paint.maskFilter || paint.imageFilter || paint.colorFilter) {
        flush();
        return false;
    }
    const bool opaque = paint.color.isOpaque();
    const bool continues = pending_ && batchOpaque_ && opaque && paint.color == batchColor_ &&
                           paint.shader == batchShader_ && paint.blendMode == batchBlend_;
    // The flush has to come before the fields below are overwritten, as it paints the old batch
    // with them.
    if (!continues) {
        flush();
    }
    pending_ = true;
    batchOpaque_ = opaque;
    batchColor_ = paint.color;
    batchShader_ = paint.shader;
    batchBlend_ = paint.blendMode;
    return true;
}

void Ink::save() {
    flush();
    if (composing_) {
        frames_.push_back(Frame{units_, false, 1});
        return;
    }
    target().save();
}

void Ink::saveLayer(const std::optional<QRectF>& bounds, const canvas::Paint& paint) {
    flush();
    if (composing_) {
        // Layers cannot nest while composing: the single pass holds either the pixels outside a
        // layer or those of one layer.
        if (inLayer_ || paint.blendMode != canvas::BlendMode::SrcOver || paint.shader || paint.maskFilter ||
            paint.imageFilter || paint.colorFilter) {
            refuse("a layer it cannot compose");
        }
        // What came before is laid first: the pass then holds the layer's pixels alone.
        pass_.end(target());
        beginPass();
        frames_.push_back(Frame{units_, true, paint.color.opacity()});
        inLayer_ = true;
        return;
    }
    target().saveLayer(bounds, paint);
}

void Ink::restore() {
    flush();
    if (composing_) {
        if (frames_.empty()) {
            refuse("restore past its pass");
        }
        const Frame frame = frames_.back();
        frames_.pop_back();
        units_ = frame.units;
        // A layer of opacity 0.5 runs like this: `saveLayer` lays the earlier pixels and opens an
        // empty pass, the layer's shapes fill it, and here it is laid at 0.5 before another empty
        // pass opens for what follows.
        if (frame.layer) {
            pass_.end(target(), frame.opacity);
            beginPass();
            inLayer_ = false;
        }
        return;
    }
    target().restore();
}

// The open batch holds coordinates in the old units, so it must be filled before they change; the
// same goes for `scale` and `rotate`. Moves act in current units: after a scale of 2, a move by 3
// shifts the drawing by 6.
void Ink::translate(double dx, double dy) {
    flush();
    if (composing_) {
        units_.translate(dx, dy);
        return;
    }
    target().translate(dx, dy);
}

void Ink::scale(double sx, double sy) {
    flush();
    if (composing_) {
        units_.scale(sx, sy);
        return;
    }
    target().scale(sx, sy);
}

void Ink::rotate(double radians) {
    flush();
    if (composing_) {
        units_.rotateRadians(radians);
        return;
    }
    target().rotate(radians);
}

void Ink::drawRect(const QRectF& rect, const canvas::Paint& paint) {
    flush();
    if (composing_) {
        if (paint.style != canvas::PaintStyle::Fill || paint.maskFilter || paint.imageFilter ||
            paint.colorFilter) {
            refuse("a rectangle it cannot compose");
        }
        rect_.reset();
        rect_.addRect(rect);
        composeFill(rect_, paint.color, paint.shader.get(), paint.blendMode);
        return;
    }
    target().drawRect(rect, paint);
}

void Ink::drawPath(const canvas::Path& path, const canvas::Paint& paint) {
    if (paint.style == canvas::PaintStyle::Fill && take(paint)) {
        batch_.addPath(path);
        return;
    }
    flush();
    if (composing_) {
        // A fill that `take` turned down also ends up here and is refused, since only strokes pass
        // this check.
        if (paint.style != canvas::PaintStyle::Stroke || paint.maskFilter || paint.imageFilter ||
            paint.colorFilter) {
            refuse("a path it cannot compose");
        }
        composeStroke(path, paint);
        return;
    }
    target().drawPath(path, paint);
}

void Ink::drawCircle(QPointF centre, double radius, const canvas::Paint& paint) {
    if (paint.style == canvas::PaintStyle::Fill && take(paint)) {
        batch_.addOval(squareAround(centre, radius));
        return;
    }
    flush();
    composable("a circle it cannot compose");
    target().drawCircle(centre, radius, paint);
}

void Ink::drawUnitGlow(const canvas::Paint& paint) {
    flush();
    if (!composing_) {
        // The circle may only have been recorded in the batch, so the second flush paints the glow
        // now and stops later fills from joining it.
        drawCircle(QPointF(0, 0), 1, paint);
        flush();
        return;
    }
    if (!paint.shader || paint.blendMode != canvas::BlendMode::SrcOver || paint.maskFilter ||
        paint.imageFilter || paint.colorFilter) {
        refuse("a glow it cannot compose");
    }
    const std::array<quint32, CoverageStack::kRamp>& ramp = GlowPixels::rampOf(paint.shader);
    const quint32* table = ramp.data();
    if (!paint.color.isOpaque()) {
        // The faded copy goes to `glow_`, not `faded_`, so the table `composeFill` keeps for its
        // gradients stays valid.
        CoverageStack::scaled(ramp, paint.color.opacity(), glow_);
        table = glow_.data();
    }
    pass_.radialGlow(table, units_);
}

void Ink::drawOval(const QRectF& rect, const canvas::Paint& paint) {
    if (paint.style == canvas::PaintStyle::Fill && take(paint)) {
        batch_.addOval(rect);
        return;
    }
    flush();
    composable("an oval it cannot compose");
    target().drawOval(rect, paint);
}

void Ink::drawLine(QPointF p1, QPointF p2, const canvas::Paint& paint) {
    const double w = paint.strokeWidth / 2;
    // `take` must stand last in the condition: it changes the batch, so it may run only once the
    // line is known to become a capsule. Zero widths and other caps go to the canvas.
    if (paint.strokeCap == canvas::StrokeCap::Round && w > 0 && take(paint)) {
        const QPointF d = p2 - p1;
        const double length = std::hypot(d.x(), d.y());
        // Such a line has no direction to divide by; its two round caps coincide, so it becomes a
        // dot of radius `w`.
        if (length < 1e-9) {
            batch_.addOval(squareAround(p1, w));
            return;
        }
        // `u` and `n` both have the length of half the stroke. From (0, 0) to (10, 0) at width 4,
        // `u` is (2, 0) and `n` is (0, 2): the outline runs (0, -2) to (10, -2), round through
        // (12, 0) to (10, 2), back to (0, 2) and round through (-2, 0).
        const QPointF u = d * (w / length);
        const QPointF n(-u.y(), u.x());
        // Clockwise: out along one side, round the far end, back along the other, round the near end.
        // Each end is two quarter cubics of the oval's kind laid along the line (an arc of the
        // library's would cut a half turn at the oval's axes, into three curves to flatten).
        batch_.moveTo(p1 - n);
        batch_.lineTo(p2 - n);
        halfTurn(batch_, p2, -n, u);
        batch_.lineTo(p1 + n);
        halfTurn(batch_, p1, n, -u);
        batch_.close();
        return;
    }
    flush();
    composable("a line it cannot compose");
    target().drawLine(p1, p2, paint);
}

// This and the overrides below throw without flushing, so a refused call leaves the open batch as
// it was.
int Ink::saveCount() const {
    refuse("saveCount");
}
void Ink::skew(double, double) {
    refuse("skew");
}
void Ink::transform(const canvas::Matrix4&) {
    refuse("transform");
}
QTransform Ink::getTransform() const {
    refuse("getTransform");
}
double Ink::deviceScale() const {
    refuse("deviceScale");
}
void Ink::clipRect(const QRectF&, canvas::ClipOp, bool) {
    refuse("clipRect");
}
void Ink::clipRRect(const canvas::RRect&, canvas::ClipOp, bool) {
    refuse("clipRRect");
}
void Ink::clipPath(const canvas::Path&, canvas::ClipOp, bool) {
    refuse("clipPath");
}
QRectF Ink::localClipBounds() const {
    refuse("localClipBounds");
}
void Ink::drawColor(canvas::Color, canvas::BlendMode) {
    refuse("drawColor");
}
void Ink::drawPaint(const canvas::Paint&) {
    refuse("drawPaint");
}
void Ink::drawRRect(const canvas::RRect&, const canvas::Paint&) {
    refuse("drawRRect");
}
void Ink::drawDRRect(const canvas::RRect&, const canvas::RRect&, const canvas::Paint&) {
    refuse("drawDRRect");
}
void Ink::drawArc(const QRectF&, double, double, bool, const canvas::Paint&) {
    refuse("drawArc");
}
void Ink::drawPoints(canvas::PointMode, std::span<const QPointF>, const canvas::Paint&) {
    refuse("drawPoints");
}
void Ink::drawImage(const QImage&, QPointF, const canvas::Paint&) {
    refuse("drawImage");
}
void Ink::drawImageRect(const QImage&, const QRectF&, const QRectF&, const canvas::Paint&) {
    refuse("drawImageRect");
}
void Ink::drawPicture(const canvas::Picture&) {
    refuse("drawPicture");
}
void Ink::drawParagraph(const canvas::Paragraph&, QPointF) {
    refuse("drawParagraph");
}
void Ink::drawVertices(const canvas::Vertices&, canvas::BlendMode, const canvas::Paint&) {
    refuse("drawVertices");
}
void Ink::drawAtlas(const QImage&, std::span<const canvas::RSTransform>, std::span<const QRectF>,
                    std::span<const canvas::Color>, canvas::BlendMode, const std::optional<QRectF>&,
                    const canvas::Paint&) {
    refuse("drawAtlas");
}

}  // namespace zt::cosmetics::cat
