#include "libs/canvas/text.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zt::canvas {

struct Paragraph::Data {
    QString text;
    TextStyle style;
    double width = 0;
    double height = 0;
    double longest = 0;
    int lines = 0;
    double baseline = 0;
    std::vector<QGlyphRun> runs;
    QPainterPath outline;
};

namespace {

// Layout happens against a 72-dpi device, where a point is a pixel: QFont takes fractional point sizes but
// only whole pixel sizes, and painters ask for sizes like 11.5 px.
QPaintDevice* layoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = int(std::lround(72.0 / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QFont fontFor(const TextStyle& style) {
    QFont font = QGuiApplication::font();
    if (!style.fontFamily.isEmpty()) {
        font.setFamilies({style.fontFamily});
    }
    font.setPointSizeF(std::max(0.1, style.fontSize));
    font.setWeight(QFont::Weight(std::clamp(style.fontWeight, 1, 1000)));
    font.setItalic(style.italic);
    if (style.letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    }
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace

Paragraph::Paragraph(const QString& text, const TextStyle& style, TextAlign align, double maxWidth) {
    auto d = std::make_shared<Data>();
    d->text = text;
    d->style = style;
    const QFont font = fontFor(style);
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font, layoutDevice());
    QTextOption option;
    option.setWrapMode(std::isfinite(maxWidth) ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                               : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const double lineWidth = std::isfinite(maxWidth) ? std::max(0.0, maxWidth) : 1e9;
    std::vector<QTextLine> lines;
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(lineWidth);
        const double natural = line.ascent() + line.descent();
        double top = y;
        double advance = line.height();
        if (style.height && natural > 0) {
            // The line box is fontSize · height; the glyphs keep their ascent-to-descent proportion in it.
            advance = style.fontSize * *style.height;
            top = y + advance * line.ascent() / natural - line.ascent();
        }
        line.setPosition(QPointF(0, top));
        d->longest = std::max(d->longest, line.naturalTextWidth());
        if (lines.empty()) {
            d->baseline = top + line.ascent();
        }
        lines.push_back(line);
        y += advance;
    }
    layout.endLayout();
    d->height = y;
    d->lines = int(lines.size());
    d->width = std::isfinite(maxWidth) ? std::max(0.0, maxWidth) : d->longest;
    for (const QTextLine& line : lines) {
        double dx = 0;
        if (align == TextAlign::Center) {
            dx = (d->width - line.naturalTextWidth()) / 2;
        } else if (align == TextAlign::Right) {
            dx = d->width - line.naturalTextWidth();
        }
        const auto runs = line.glyphRuns();
        for (QGlyphRun run : runs) {
            if (dx != 0) {
                QList<QPointF> positions = run.positions();
                for (QPointF& p : positions) {
                    p.rx() += dx;
                }
                run.setPositions(positions);
            }
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (int i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                d->outline.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
            }
            d->runs.push_back(run);
        }
    }
    d->outline.setFillRule(Qt::WindingFill);
    d_ = d;
}

const QString& Paragraph::text() const {
    return d_->text;
}
const TextStyle& Paragraph::style() const {
    return d_->style;
}
double Paragraph::width() const {
    return d_->width;
}
double Paragraph::height() const {
    return d_->height;
}
double Paragraph::longestLine() const {
    return d_->longest;
}
int Paragraph::lineCount() const {
    return d_->lines;
}
double Paragraph::alphabeticBaseline() const {
    return d_->baseline;
}
const std::vector<QGlyphRun>& Paragraph::glyphRuns() const {
    return d_->runs;
}
const QPainterPath& Paragraph::outline() const {
    return d_->outline;
}

}  // namespace zt::canvas
