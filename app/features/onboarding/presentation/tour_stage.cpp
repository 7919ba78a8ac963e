/*
 * Paints still previews for the tour and fits them into a widget. TourStage::paintEvent draws the
 * panel, measures the preview by painting it into a recording, fits that height into the inner
 * box, renders the result into a pixmap and then reuses the pixmap while its key stays the same.
 * Previews draw through a TourCanvas, which carries the painter, theme, texts and scale to the
 * helpers in tour_paint and to TourPicture. Helpers work in design units and leave scaling to the
 * painter; only pictures need the real scale, to choose a decode width. Decoded pictures sit in
 * one cache shared by every stage.
 */
#include "features/onboarding/presentation/tour_stage.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <cmath>

#include "core/widgets/glyphs.h"
#include "l10n/app_localizations.h"

namespace zt {

// An inner width of 572 gives 572 / 320 = 1.7875. A stage smaller than its padding has a negative
// inner width, which ends at 0.5.
double TourScale::forInnerWidth(double innerWidth) {
    return std::clamp(innerWidth / kDesignWidth, 0.5, 2.0);
}

// Changes a copy, so `base` keeps its own size for the next caller. Sizes are rounded to whole
// pixels and held at 1 or more, because QFont refuses a pixel size of zero or less: 11.7 becomes
// 12 and 0.2 becomes 1.
QFont TourCanvas::font(double pixelSize, int weight, bool italic) const {
    QFont f = base;
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

// ---- TourPicture ----

int TourPicture::decodeWidth(double width, double scale, double devicePixelRatio) {
    // Rounding up to a step lets nearly equal sizes share one cache entry, so a slow window resize
    // does not decode the picture again at every pixel. For example, 34 × 1 × 1.5 = 51 needs two
    // steps and gives 64, and so does any need from 33 to 64. A zero width ends at kMinWidth.
    const double physical = width * scale * devicePixelRatio;
    const int stepped = int(std::ceil(physical / kStep)) * kStep;
    return std::clamp(stepped, kMinWidth, kMaxWidth);
}

QImage TourPicture::decoded(const QString& asset, int width) {
    // The hash has no lock, so all painting that reaches it must stay on one thread.
    static QHash<QString, QImage> cache;
    const QString key = asset + QLatin1Char('@') + QString::number(width);
    const auto hit = cache.constFind(key);
    if (hit != cache.constEnd()) {
        return *hit;
    }
    QImageReader reader(asset);
    const QSize full = reader.size();
    // The size comes from the reader before decoding, so the scaled size can be set before read(),
    // where it has to be. A 1000 × 1500 picture at width 64 gets the height 96. When the format
    // does not tell its size, the picture is read at full size instead.
    if (full.isValid() && full.width() > 0) {
        reader.setScaledSize(QSize(width, qMax(1, qRound(double(full.height()) * width / full.width()))));
    }
    QImage image = reader.read();
    // The check runs before the insert, so the cache holds at most 97 entries. Images already
    // handed out survive the clear, since QImage shares its data by reference count.
    if (cache.size() > 96) {
        cache.clear();  // a handful of sizes of five pictures: dropping all is cheap and rare
    }
    // A null image is stored too, so a missing asset is not looked up again on each paint until
    // the cache is next cleared.
    cache.insert(key, image);
    return image;
}

void TourPicture::paint(TourCanvas& c, const QString& asset, const QRectF& box, bool circular,
                        double cornerRadius) {
    QPainter& p = c.painter;
    p.save();
    QPainterPath clip;
    if (circular) {
        clip.addEllipse(box);
    } else {
        clip.addRoundedRect(box, cornerRadius, cornerRadius);
    }
    // Intersecting keeps a clip the caller has already set; replacing it would let the picture
    // spill outside that area.
    p.setClipPath(clip, Qt::IntersectClip);
    const QImage image = decoded(asset, decodeWidth(box.width(), c.scale, c.devicePixelRatio));
    // A picture that can't be decoded leaves a tinted shape of the same size, so the layout around
    // it does not move.
    if (image.isNull()) {
        p.fillRect(box, tour_paint::container(c.tokens, c.tokens.colors.primary, 0.5));
    } else {
        // Cover: the largest centred part of the picture with the box's aspect.
        const double boxAspect = box.width() / qMax(1.0, box.height());
        const double imageAspect = double(image.width()) / qMax(1, image.height());
        QRectF source(image.rect());
        // The picture is wider than the box, so its sides are cropped: 96 × 64 in a square box
        // keeps w = 64 starting at x = 16. A box of zero width also lands here, which keeps the
        // division by boxAspect below from meeting zero.
        if (imageAspect > boxAspect) {
            const double w = image.height() * boxAspect;
            source = QRectF((image.width() - w) / 2, 0, w, image.height());
        } else {
            // The picture is taller than the box, so top and bottom are cropped equally: 64 × 96
            // in a square box keeps h = 64 starting at y = 16.
            const double h = image.width() / boxAspect;
            source = QRectF(0, (image.height() - h) / 2, image.width(), h);
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(box, image, source);
    }
    p.restore();
}

// ---- story text ----

namespace tour_paint {

namespace {

// Shared by text() and measure(), so that a measured height and a drawn height come from the same
// line breaking. Only the left, top and width of `box` are read; text runs past its height, and
// callers place what follows by the returned value.
double layoutParagraph(TourCanvas& c, const QRectF& box, const QString& text, const QFont& font,
                       const QColor& colour, const QList<QTextLayout::FormatRange>& formats, int maxLines,
                       double lineHeight, Qt::Alignment align, bool draw = true) {
    if (text.isEmpty()) {
        return 0;
    }
    const QFontMetricsF metrics(font);
    // The extra line height is split evenly above and below the glyphs. With a font height of 16
    // and lineHeight 1.25, step is 20 and lead is 2; one line moves y from 2 to 22, and returning
    // y - lead gives 20.
    const double step = metrics.height() * lineHeight;
    const double lead = (step - metrics.height()) / 2;
    QTextLayout layout(text, font);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setAlignment(align);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = lead;
    int lines = 0;
    qsizetype elideFrom = -1;
    for (;;) {
        // The last allowed line is laid out as a trial: if it reaches the end of the text it
        // stays, otherwise it is replaced by an elided one. With maxLines 0 this branch is not
        // entered and lines continue until the text ends.
        if (maxLines > 0 && lines == maxLines - 1) {
            QTextLine probe = layout.createLine();
            if (!probe.isValid()) {
                break;
            }
            probe.setLineWidth(box.width());
            if (probe.textStart() + probe.textLength() < text.size()) {
                // y is not advanced here, so it still marks where the elided line goes. Both
                // returns below add that missing step.
                elideFrom = probe.textStart();
                probe.setLineWidth(0);
                probe.setPosition(QPointF(0, -10000));  // drawn elided below instead
                break;
            }
            probe.setPosition(QPointF(0, y));
            y += step;
            ++lines;
            break;
        }
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += step;
        ++lines;
    }
    layout.endLayout();
    // Measuring stops before the painter is touched and counts the pending elided line, so it
    // equals what drawing returns.
    if (!draw) {
        return (elideFrom >= 0 ? y + step : y) - lead;
    }
    QPainter& p = c.painter;
    p.save();
    p.setPen(colour);
    // The clip hides the trial line parked at -10000 and is 2 units wider on each side, so glyphs
    // that overhang their line are not cut. It reaches one step below the laid-out lines, which
    // leaves room for the elided line.
    p.setClipRect(QRectF(box.left() - 2, box.top(), box.width() + 4, y - lead + step), Qt::IntersectClip);
    layout.draw(&p, box.topLeft());
    if (elideFrom >= 0) {
        p.setFont(font);
        // simplified() turns line breaks and runs of spaces into single spaces, so the remaining
        // text can be elided as one line.
        const QString rest =
            metrics.elidedText(text.mid(elideFrom).simplified(), Qt::ElideRight, box.width());
        // Centring in a rectangle one step high puts this line at the same spacing as the lines
        // above, because lead is equal over and under the glyphs.
        p.drawText(QRectF(box.left(), box.top() + y - lead, box.width(), step), int(align | Qt::AlignVCenter),
                   rest);
        y += step;
    }
    p.restore();
    return y - lead;
}

}  // namespace

double text(TourCanvas& c, const QRectF& box, const QString& value, const QFont& font, const QColor& colour,
            int maxLines, double lineHeight, Qt::Alignment align) {
    return layoutParagraph(c, box, value, font, colour, {}, maxLines, lineHeight, align);
}

// The box height and the colour passed on are placeholders, as neither is read when drawing is
// off.
double measure(TourCanvas& c, double width, const QString& value, const QFont& font, int maxLines,
               double lineHeight) {
    return layoutParagraph(c, QRectF(0, 0, width, 10000), value, font, QColor(), {}, maxLines, lineHeight,
                           Qt::AlignLeft, false);
}

void line(TourCanvas& c, const QRectF& box, const QString& value, const QFont& font, const QColor& colour,
          Qt::Alignment align) {
    QPainter& p = c.painter;
    p.save();
    p.setFont(font);
    p.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(value, Qt::ElideRight, box.width());
    p.drawText(box, int(align | Qt::AlignVCenter), shown);
    p.restore();
}

// Cuts at a grapheme boundary rather than after one QChar, since an emoji or a letter with
// combining marks spans several. If the finder reports no boundary, the whole name is returned.
QString firstGrapheme(const QString& name) {
    if (name.isEmpty()) {
        return name;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? name.left(end) : name;
}

void initial(TourCanvas& c, const QRectF& box, const QString& name, const QColor& colour) {
    QPainter& p = c.painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(box);
    p.setFont(c.font(box.height() * 0.45, QFont::Bold));
    p.setPen(ZtTokens::onColor(colour));
    p.drawText(box, Qt::AlignCenter, firstGrapheme(name));
    p.restore();
}

void card(TourCanvas& c, const QRectF& box, double radius) {
    QPainter& p = c.painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double r = c.tokens.borderRadius(radius);
    p.setPen(Qt::NoPen);
    // Each layer has a fifth of the shadow's alpha, and the layers overlap most near the card, so
    // the shade fades outwards. With a blur radius of 16 they grow by 8, 6, 4 and 2, and the
    // corner radius grows equally to keep the corners parallel.
    for (const BoxShadow& shadow : c.tokens.shadowSoft()) {
        // A few widening, fading layers stand in for the blur.
        const int layers = 4;
        for (int i = layers; i >= 1; --i) {
            QColor shade = shadow.color;
            shade.setAlphaF(shadow.color.alphaF() / (layers + 1));
            p.setBrush(shade);
            const double grow = shadow.blurRadius * i / (2.0 * layers);
            p.drawRoundedRect(box.translated(shadow.offset).adjusted(-grow, -grow, grow, grow), r + grow,
                              r + grow);
        }
    }
    // The surface is painted after the shadows because it has to cover their inner part.
    p.setBrush(c.tokens.colors.surface);
    QColor border = c.tokens.colors.line;
    border.setAlphaF(0.6);
    p.setPen(QPen(border, 1));
    // Moving in by half a unit keeps the 1-unit border inside `box`, as a pen is centred on its
    // path.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.restore();
}

void stepNumber(TourCanvas& c, const QPointF& topLeft, int number, const QColor& colour) {
    QPainter& p = c.painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(topLeft, QSizeF(22, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(box);
    p.setFont(c.font(12, QFont::ExtraBold));
    p.setPen(ZtTokens::onColor(colour));
    p.drawText(box, Qt::AlignCenter, QString::number(number));
    p.restore();
}

void highlight(TourCanvas& c, const QRectF& box, double radius) {
    QPainter& p = c.painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const QColor primary = c.tokens.colors.primary;
    // Wide, faint strokes come first and narrow, stronger ones last. The weights 1 to 5 add up to
    // 15, so the alphas add up to 0.35: the widest stroke, 10, gets about 0.023 and the narrowest,
    // 2, about 0.117. The glow reaches 6 units beyond `box`, so neighbours need that much room.
    for (int i = 5; i >= 1; --i) {
        QColor glow = primary;
        glow.setAlphaF(0.35 * (6 - i) / 15.0);
        p.setPen(QPen(glow, 2.0 * i));
        p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    p.setPen(QPen(primary, 2));
    p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    p.restore();
}

// Only the left, right and vertical centre of `row` are used. In a row from 0 to 320 the speaker
// area spans 28 to 66, the field 72 to 290 and the send icon 296 to 320.
void composer(TourCanvas& c, const QRectF& row, const std::function<void(const QRectF&)>& avatar,
              bool highlighted, const QString& hint) {
    QPainter& p = c.painter;
    const ThemeColors& colors = c.tokens.colors;
    const double mid = row.center().y();
    paintGlyph(p, Glyph::addCircleOutline, QRectF(row.left(), mid - 12, 24, 24), colors.inkMuted);
    const QRectF speaker(row.left() + 28, mid - 19, 38, 38);
    if (highlighted) {
        highlight(c, speaker, 19);
    }
    const QRectF face(speaker.center().x() - 13, speaker.center().y() - 13, 26, 26);
    // The callback must hold a target, because calling an empty std::function throws. It runs
    // before the save() below, so painter settings it leaves changed carry on into the rest of the
    // row.
    avatar(face);
    // The small chevron badge of the speaker face.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(face.right() - 9, face.bottom() - 9, 12, 12);
    p.setPen(QPen(colors.surface, 1.5));
    p.setBrush(colors.surfaceMuted);
    p.drawEllipse(badge);
    QPen chevron(colors.ink, 1.3);
    chevron.setCapStyle(Qt::RoundCap);
    p.setPen(chevron);
    const QPointF centre = badge.center();
    p.drawPolyline(
        QList<QPointF>{centre + QPointF(-2.5, -1), centre + QPointF(0, 1.5), centre + QPointF(2.5, -1)});
    const QRectF field(speaker.right() + 6, mid - 19, row.right() - 30 - (speaker.right() + 6), 38);
    p.setPen(QPen(colors.line, 1));
    p.setBrush(colors.surfaceMuted);
    p.drawRoundedRect(field, 19, 19);
    p.restore();
    line(c, field.adjusted(14, 0, -10, 0), hint, c.font(12), colors.inkMuted);
    paintGlyph(p, Glyph::send, QRectF(row.right() - 24, mid - 12, 24, 24), colors.primary);
}

double pill(TourCanvas& c, const QPointF& at, double height, const QString& label, const QFont& font,
            const QColor& fill, const QColor& ink) {
    QPainter& p = c.painter;
    // 10 units of padding on each side. The label is not elided, so a caller that lays pills in a
    // row has to use the returned width to place the next one or wrap.
    const double width = QFontMetricsF(font).horizontalAdvance(label) + 20;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF box(at, QSizeF(width, height));
    p.drawRoundedRect(box, height / 2, height / 2);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, label);
    p.restore();
    return width;
}

void switchAt(TourCanvas& c, const QRectF& box, bool on) {
    QPainter& p = c.painter;
    const ThemeColors& colors = c.tokens.colors;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(box.right() - 44, box.center().y() - 12, 44, 24);
    p.setPen(on ? Qt::NoPen : QPen(colors.inkMuted, 1.5));
    p.setBrush(on ? colors.primary : colors.surfaceMuted);
    p.drawRoundedRect(track, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? colors.onPrimary : colors.inkMuted);
    // The gap to the track's end equals the gap above and below the knob: (24 - 18) / 2 = 3 when
    // on, (24 - 12) / 2 = 6 when off.
    const double knob = on ? 18 : 12;
    const double x = on ? track.right() - 3 - knob : track.left() + 6;
    p.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
    p.restore();
}

// Moves each channel from the surface towards `colour` and returns an opaque colour. In a dark
// theme, strength 0.5 becomes 0.65, so a surface channel of 30 and a colour channel of 90 give 69.
// Keep strength below about 0.77, since beyond that the dark factor takes the blend past `colour`
// itself.
QColor container(const ZtTokens& tokens, const QColor& colour, double strength) {
    const QColor base = tokens.colors.surface;
    const double s = tokens.isDark() ? strength * 1.3 : strength;
    return QColor::fromRgbF(float(base.redF() + (colour.redF() - base.redF()) * s),
                            float(base.greenF() + (colour.greenF() - base.greenF()) * s),
                            float(base.blueF() + (colour.blueF() - base.blueF()) * s));
}

}  // namespace tour_paint

// ---- TourPreview ----

TourPreview::~TourPreview() = default;

// Runs the real paint() at scale 1 and drops the recording, so a preview's height must not depend
// on the canvas scale. The recording is declared before the painter because the painter has to be
// destroyed first.
double TourPreview::height(const ZtTokens& tokens, const AppLocalizations& texts, const QString& language,
                           const QFont& base) const {
    QPicture recording;
    QPainter painter(&recording);
    TourCanvas canvas{painter, tokens, texts, language, 1, 1, base};
    return paint(canvas);
}

// ---- TourStage ----

TourStage::TourStage(std::shared_ptr<const TourPreview> preview, QWidget* parent)
    : QWidget(parent), preview_(std::move(preview)) {
    setObjectName(QStringLiteral("tour-stage"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// A stage smaller than twice the padding gives a negative size here; previewBox turns that into an
// empty box.
QRectF TourStage::innerBox(const QSizeF& size) {
    return QRectF(QPointF(0, 0), size).adjusted(kPadding, kPadding, -kPadding, -kPadding);
}

// The smaller of the two ratios decides. An inner box of 640 × 300 with a preview 600 high gives
// min(2, 0.5) = 0.5, so 160 × 300, centred. Holding the height at 1 or more avoids a division by
// zero.
QRectF TourStage::previewBox(const QRectF& inner, double previewHeight) {
    const double h = qMax(1.0, previewHeight);
    const double fit = qMax(0.0, std::min(inner.width() / TourScale::kDesignWidth, inner.height() / h));
    const QSizeF size(TourScale::kDesignWidth * fit, h * fit);
    return QRectF(inner.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Looks at the width only, so when the height decides the fit, pictures are decoded larger than
// they appear: an inner box of 640 × 300 gives 2 even where the preview is drawn at 0.5.
double TourStage::tourScale() const {
    return TourScale::forInnerWidth(innerBox(size()).width());
}

QPixmap TourStage::renderPreview(const QRectF& box, const ZtTokens& tokens) {
    const qreal dpr = devicePixelRatioF();
    const double scale = box.width() / TourScale::kDesignWidth;
    // A margin around the design's 320 × height, so the cards' soft shadows are not cut off.
    const double margin = kShadowMargin * scale;
    // Sizes are physical pixels, rounded up so the last partial pixel is kept. A 320 × 300 box at
    // ratio 2 has a margin of 12 and gives 688 × 648.
    QPixmap pixmap(qMax(1, int(std::ceil((box.width() + 2 * margin) * dpr))),
                   qMax(1, int(std::ceil((box.height() + 2 * margin) * dpr))));
    // Set before the painter opens, so that the painter works in logical units.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The margin is already scaled, so the translation has to come before scale(); the other order
    // would scale it twice.
    painter.translate(margin, margin);
    painter.scale(scale, scale);
    const AppLocalizations& texts = AppLocalizations::of(this);
    TourCanvas canvas{painter, tokens, texts, texts.localeName(), tourScale(), dpr, font()};
    preview_->paint(canvas);
    ++paints_;
    return pixmap;
}

void TourStage::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = tokens.borderRadius(kRadius);
    QLinearGradient gradient(panel.topLeft(), panel.bottomRight());
    QColor from = tokens.colors.primaryContainer;
    QColor to = tour_paint::container(tokens, tokens.colors.secondary, 0.45);
    from.setAlphaF(tokens.isDark() ? 0.45 : 0.70);
    to.setAlphaF(tokens.isDark() ? 0.25 : 0.45);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    QColor border = tokens.colors.line;
    border.setAlphaF(0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(gradient);
    p.drawRoundedRect(panel, radius, radius);
    // Without a preview the stage still shows its empty panel.
    if (!preview_) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString language = texts.localeName();
    // The stage size is not in this key because the height is in design units; a resize reuses the
    // measured value.
    const QString heightKey = language + QLatin1Char('|') + QString::number(int(tokens.brightness));
    if (heightKey != heightKey_) {
        height_ = preview_->height(tokens, texts, language, font());
        heightKey_ = heightKey;
    }
    const double h = height_;
    const QRectF box = previewBox(innerBox(size()), h);
    // A stage squeezed below its padding ends here, before a pixmap is made for nothing.
    if (box.width() < 1 || box.height() < 1) {
        return;
    }
    // The two colours are in the key beside the brightness, so a theme that changes either of them
    // within the same brightness is painted again.
    const QString key = QStringLiteral("%1x%2@%3|%4|%5|%6|%7")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(devicePixelRatioF())
                            .arg(language)
                            .arg(int(tokens.brightness))
                            .arg(tokens.colors.primary.rgba())
                            .arg(tokens.colors.surface.rgba());
    if (key != cacheKey_ || cached_.isNull()) {
        cached_ = renderPreview(box, tokens);
        cacheKey_ = key;
    }
    // Must match the margin in renderPreview(): drawing the pixmap this much up and left puts the
    // design's origin on box.topLeft(). For a box 160 wide it is 6.
    const double margin = kShadowMargin * box.width() / TourScale::kDesignWidth;
    p.drawPixmap(box.topLeft() - QPointF(margin, margin), cached_);
}

}  // namespace zt
