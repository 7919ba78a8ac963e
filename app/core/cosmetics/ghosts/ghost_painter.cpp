/*
 * Draws a small floating ghost: a soft glow, a translucent sheet with a wavy hem and two arms, its
 * outline, and a face that slides aside and vanishes as the ghost turns. `draw` first hands the
 * frame to `drawByHand`, which composes it through `pass_`; if that declines, `draw` repeats the
 * same picture with canvas calls. Both take the sheet from `body`, in units where the head has
 * radius 1, and repeat the same constants, so a change to one must be made in the other. The
 * paints, `pass_`, `glowRamp_` and `oval_` are overwritten during a draw, so one painter can't
 * serve two draws at once.
 */
#include "core/cosmetics/ghosts/ghost_painter.h"

#include <algorithm>
#include <cmath>

#include "core/cosmetics/cosmetic_art.h"
#include "core/cosmetics/nameplate_kit.h"

namespace zt::cosmetics {

using canvas::Color;
using canvas::Path;

namespace {

// A rounded lobe from A to B pointing along φ.
void arm(Path& path, QPointF a, QPointF b, double phi) {
    // The path must already stand at `a`, since the first cubic starts from the current point. The
    // tip `m` lies 0.36 out from the middle of AB, and the handles on either side of it run along
    // AB in opposite directions, so the two halves meet there without a corner.
    const QPointF u(std::cos(phi), std::sin(phi));
    QPointF n = a - b;
    const double len = std::hypot(n.x(), n.y());
    // Coinciding ends would divide by zero; a zero normal just pulls both tip handles onto `m`.
    n = len > 0 ? n / len : QPointF();
    const QPointF m = (a + b) / 2 + u * 0.36;
    const QPointF c1 = a + u * 0.26, c2 = m + n * 0.13;
    path.cubicTo(c1.x(), c1.y(), c2.x(), c2.y(), m.x(), m.y());
    const QPointF c3 = m - n * 0.13, c4 = b + u * 0.26;
    path.cubicTo(c3.x(), c3.y(), c4.x(), c4.y(), b.x(), b.y());
}

QRectF ovalAt(double cx, double cy, double w, double h) {
    return QRectF(cx - w / 2, cy - h / 2, w, h);
}

}  // namespace

GhostPainter::GhostPainter()
    : bodyPaint_(fillPaint()),
      outlinePaint_(strokePaint()),
      facePaint_(fillPaint()),
      glowPaint_(fillPaint()) {
    outlinePaint_.strokeCap = canvas::StrokeCap::Round;
    outlinePaint_.strokeJoin = canvas::StrokeJoin::Round;
    // The ramp is laid on the unit circle, so one shader serves every size: the transform
    // stretches it.
    glowPaint_.shader =
        canvas::Shader::radial(QPointF(), 1, {0xA6E4EEFF, 0x40CFE0FF, 0x00CFE0FF}, {0, 0.5, 1});
}

// y points down, so the outline runs clockwise from the left temple over the head, down the right
// side, back along the hem and up the left. `lean` moves only the hem, on top of the rotation the
// callers apply: a lean of 0.2 gives c = -0.1, further the way the rotation already swings it.
Path GhostPainter::body(double lean, double time, double wave) {
    const double w = std::clamp(wave, 0.0, 1.0);
    const double c = -0.5 * lean;
    Path path;
    path.moveTo(-1, -0.4);
    path.arcTo(QRectF(-1, -1.4, 2, 2), M_PI, M_PI);
    path.quadraticBezierTo(1, -0.22, 0.99, -0.06);
    // At wave 0 the arm hangs 0.5 rad below the horizontal, mirroring the left one; at wave 1 it
    // is raised to 1.25 rad above it and swings by 0.3 either way.
    arm(path, QPointF(0.99, -0.06), QPointF(1.03, 0.24), 0.5 - 1.75 * w + 0.3 * w * std::sin(2.3 * time));
    path.cubicTo(1.06, 0.4, 1.08 + 0.4 * c, 0.6, 1.1 + c, 0.86);
    // Four scallops of width 0.55 lead from 1.1 + c to -1.1 + c. The inner joints bob with time,
    // but the last stays at 0.86, level with the hem's right end.
    for (int i = 0; i < 4; ++i) {
        const double x0 = 1.1 - 0.55 * i + c, x1 = 1.1 - 0.55 * (i + 1) + c;
        const double y = i < 3 ? 0.84 + 0.05 * std::sin(i + time) : 0.86;
        path.quadraticBezierTo((x0 + x1) / 2, 1.26 + 0.1 * std::sin(1.7 * i + time), x1, y);
    }
    path.cubicTo(-1.08 + 0.4 * c, 0.6, -1.06, 0.4, -1.03, 0.24);
    arm(path, QPointF(-1.03, 0.24), QPointF(-0.99, -0.06), M_PI - 0.5 + 0.12 * std::sin(0.7 * time));
    path.quadraticBezierTo(-1, -0.22, -1, -0.4);
    path.close();
    return path;
}

// Returns false before anything is painted, so the caller can still draw the whole ghost itself;
// after true it must not, or the translucent layers would double.
bool GhostPainter::drawByHand(canvas::Canvas& canvas, QPointF centre, double size, double blink, double lean,
                              double look, double alpha, double time, double turn, double wave,
                              const canvas::Path* clip, QPointF clipOffset) {
    // The glow reaches 1.75 sizes across and 2.1 up from the centre, the arms 1.33 and the hem 1.3.
    const double reach = 2.2 * size;
    const QRectF square(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach);
    if (!clipHolds(canvas, square) || !pass_.begin(canvas, square)) {
        return false;
    }
    if (clip != nullptr) {
        pass_.clipFills(clip, QTransform::fromTranslate(clipOffset.x(), clipOffset.y()));
    }
    const double theta = 2 * M_PI * turn;
    const double cs = std::cos(theta);
    QTransform ghost;
    ghost.translate(centre.x(), centre.y());
    ghost.rotateRadians(lean);
    ghost.scale(size, size);

    // The glow's ramp is clear at its rim, so the pixels inside take it and those beyond none.
    CoverageStack::scaled(GlowPixels::rampOf(glowPaint_.shader),
                          Color(0xFFFFFFFF).withOpacity(alpha).opacity(), glowRamp_);
    QTransform glow = ghost;
    glow.translate(0, -0.15);
    glow.scale(1.75, 1.95);
    pass_.radialGlow(glowRamp_.data(), glow);

    // Edge-on the sheet keeps 70% of its width instead of shrinking to a line: a turn of 0.25
    // gives cs = 0 and a squeeze of 0.7.
    const double squeeze = 0.7 + 0.3 * std::abs(cs);
    QTransform sheet = ghost;
    sheet.scale(squeeze, 1);
    const Path outline = body(lean, time, wave);
    pass_.fillPath(outline, sheet, Color(0xFFF6F8FF).withOpacity(0.86 * alpha), false);
    // The width is in ghost units, so 0.7 / size keeps small ghosts' lines at 0.7 after scaling;
    // from a size of about 11.7 the 0.06 takes over, giving 1.2 at size 20. It must be set before
    // `strokeOutlineOf`, which takes this paint.
    outlinePaint_.strokeWidth = std::max(0.06, 0.7 / size);
    const Color line = Color(0xFF8492BA).withOpacity(0.62 * alpha);
    const QTransform onCanvas = pass_.canvasTransform(centre, lean, size * squeeze, size);
    if (pass_.hairline(onCanvas, outlinePaint_.strokeWidth)) {
        pass_.hairline(outline, onCanvas, line, outlinePaint_.strokeWidth, true);
    } else {
        pass_.fillPath(strokeOutlineOf(outline, outlinePaint_), sheet, line, false);
    }

    // The face shows only while the front is turned towards the viewer, fading in from cs 0.12 to
    // 0.52: cs = 0.32 gives f = 0.5. The threshold also keeps the face's horizontal scale off zero
    // and out of the mirrored negative range.
    if (cs > 0.12) {
        const double f = std::clamp((cs - 0.12) / 0.4, 0.0, 1.0);
        QTransform face = sheet;
        face.translate(-0.62 * std::sin(theta), 0);
        face.scale(cs, 1);
        const auto oval = [&](const QRectF& rect, Color colour) {
            oval_.reset();
            oval_.addOval(rect);
            pass_.fillPath(oval_, face, colour, false);
        };
        const auto disc = [&](QPointF at, double radius, Color colour) {
            oval_.reset();
            oval_.addCircle(at, radius);
            pass_.fillPath(oval_, face, colour, false);
        };
        // A sideways look shifts the eyes by d, the mouth by 0.8 d and the cheeks by 0.6 d, which
        // gives the face some depth.
        const double d = 0.16 * look;
        // A full blink leaves 12% of the eye's height, a thin line rather than nothing.
        const double open = 1 - 0.88 * std::clamp(blink, 0.0, 1.0);
        const Color cheek = Color(0xFFFF96AF).withOpacity(0.5 * f * alpha);
        oval(ovalAt(-0.6 + 0.6 * d, -0.12, 0.3, 0.18), cheek);
        oval(ovalAt(0.6 + 0.6 * d, -0.12, 0.3, 0.18), cheek);
        const Color ink = Color(0xFF1E2030).withOpacity(f * alpha);
        oval(ovalAt(-0.33 + d, -0.42, 0.22, 0.3 * open), ink);
        oval(ovalAt(0.33 + d, -0.42, 0.22, 0.3 * open), ink);
        oval(ovalAt(0.8 * d, -0.08, 0.16, 0.2), ink);
        // The glints don't shrink with the eye: at a full blink its top is at -0.438, and a glint,
        // ending at -0.445, would float above it.
        if (open > 0.6) {
            const Color glint = Color(0xFFFFFFFF).withOpacity(0.9 * f * alpha);
            disc(QPointF(-0.33 + d + 0.04, -0.49), 0.045, glint);
            disc(QPointF(0.33 + d + 0.04, -0.49), 0.045, glint);
        }
    }
    pass_.end(canvas);
    return true;
}

void GhostPainter::draw(canvas::Canvas& canvas, QPointF centre, double size, double blink, double lean,
                        double look, double alpha, double time, double turn, double wave,
                        const canvas::Path* clip, QPointF clipOffset) {
    // Written as negated comparisons so that NaN is turned away too; the size limit also keeps 0.7
    // / size finite.
    if (!(size >= 0.5) || !(alpha > 0.01)) {
        return;
    }
    if (drawByHand(canvas, centre, size, blink, lean, look, alpha, time, turn, wave, clip, clipOffset)) {
        return;
    }
    const double theta = 2 * M_PI * turn;
    const double cs = std::cos(theta);
    if (clip != nullptr) {
        canvas.save();
        // The clip path is placed by `clipOffset`, then the shift is undone so that `centre` still
        // counts in the caller's coordinates. The clip itself stays until the last restore.
        canvas.translate(clipOffset.x(), clipOffset.y());
        canvas.clipPath(*clip);
        canvas.translate(-clipOffset.x(), -clipOffset.y());
    }
    canvas.save();
    canvas.translate(centre.x(), centre.y());
    canvas.rotate(lean);
    canvas.scale(size);

    glowPaint_.color = Color(0xFFFFFFFF).withOpacity(alpha);
    canvas.save();
    canvas.translate(0, -0.15);
    canvas.scale(1.75, 1.95);
    canvas.drawCircle(QPointF(), 1, glowPaint_);
    canvas.restore();

    // Opened after the glow's restore, so the squeeze narrows the sheet, outline and face but not
    // the glow.
    canvas.save();
    canvas.scale(0.7 + 0.3 * std::abs(cs), 1);
    const Path outline = body(lean, time, wave);
    bodyPaint_.color = Color(0xFFF6F8FF).withOpacity(0.86 * alpha);
    canvas.drawPath(outline, bodyPaint_);
    outlinePaint_.strokeWidth = std::max(0.06, 0.7 / size);
    outlinePaint_.color = Color(0xFF8492BA).withOpacity(0.62 * alpha);
    canvas.drawPath(outline, outlinePaint_);

    if (cs > 0.12) {
        const double f = std::clamp((cs - 0.12) / 0.4, 0.0, 1.0);
        canvas.translate(-0.62 * std::sin(theta), 0);
        canvas.scale(cs, 1);
        const double d = 0.16 * look;
        const double open = 1 - 0.88 * std::clamp(blink, 0.0, 1.0);
        facePaint_.color = Color(0xFFFF96AF).withOpacity(0.5 * f * alpha);
        canvas.drawOval(ovalAt(-0.6 + 0.6 * d, -0.12, 0.3, 0.18), facePaint_);
        canvas.drawOval(ovalAt(0.6 + 0.6 * d, -0.12, 0.3, 0.18), facePaint_);
        facePaint_.color = Color(0xFF1E2030).withOpacity(f * alpha);
        canvas.drawOval(ovalAt(-0.33 + d, -0.42, 0.22, 0.3 * open), facePaint_);
        canvas.drawOval(ovalAt(0.33 + d, -0.42, 0.22, 0.3 * open), facePaint_);
        canvas.drawOval(ovalAt(0.8 * d, -0.08, 0.16, 0.2), facePaint_);
        if (open > 0.6) {
            facePaint_.color = Color(0xFFFFFFFF).withOpacity(0.9 * f * alpha);
            canvas.drawCircle(QPointF(-0.33 + d + 0.04, -0.49), 0.045, facePaint_);
            canvas.drawCircle(QPointF(0.33 + d + 0.04, -0.49), 0.045, facePaint_);
        }
    }
    // Closes the squeezed sheet, then the ghost's placement; the clip's save exists only when a
    // clip was given.
    canvas.restore();
    canvas.restore();
    if (clip != nullptr) {
        canvas.restore();
    }
}

}  // namespace zt::cosmetics
