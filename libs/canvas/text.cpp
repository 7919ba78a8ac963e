#include "libs/canvas/text.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace zt::canvas {

// A glyph run holds its font engine, and Qt's engines and their glyph caches belong to the thread
// that made them: a painter fills an engine's glyph cache without a lock, so runs drawn on two
// threads at once (a frame drawn ahead on a worker while the UI thread paints, a bake's text painted
// on the UI thread) corrupt that cache's memory, which showed as a crash freeing the font caches when
// the program ends. A paragraph drawn on a thread other than the one that laid it out therefore draws
// runs that thread shapes for itself, the same text in the same font at the same places, once per
// thread on first use.
struct Shaped {
    std::vector<QGlyphRun> runs;
    double width = 0;
    double height = 0;
    double longest = 0;
    int lines = 0;
    double baseline = 0;
    QPainterPath outline;
};

struct Paragraph::Data {
    QString text;
    TextStyle style;
    TextAlign align = TextAlign::Left;
    double maxWidth = 0;
    // As the thread that laid the paragraph out shaped it: its runs are in that thread's font engines.
    const QThread* laidOutOn = nullptr;
    Shaped laid;
    // Other threads' runs; a map, so one thread's runs stay put while another adds its own.
    mutable std::mutex otherMutex;
    mutable std::map<const QThread*, std::vector<QGlyphRun>> otherRuns;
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

// Shapes `text` on the calling thread, in its font engines; the outline too when `withOutline`.
Shaped shape(const QString& text, const TextStyle& style, TextAlign align, double maxWidth,
             bool withOutline) {
    Shaped shaped;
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
    double longest = 0;
    double baseline = 0;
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
        longest = std::max(longest, line.naturalTextWidth());
        if (lines.empty()) {
            baseline = top + line.ascent();
        }
        lines.push_back(line);
        y += advance;
    }
    layout.endLayout();
    shaped.longest = longest;
    shaped.baseline = baseline;
    shaped.height = y;
    shaped.lines = int(lines.size());
    shaped.width = std::isfinite(maxWidth) ? std::max(0.0, maxWidth) : longest;
    for (const QTextLine& line : lines) {
        double dx = 0;
        if (align == TextAlign::Center) {
            dx = (shaped.width - line.naturalTextWidth()) / 2;
        } else if (align == TextAlign::Right) {
            dx = shaped.width - line.naturalTextWidth();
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
            if (withOutline) {
                const QRawFont raw = run.rawFont();
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (int i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                    shaped.outline.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
                }
            }
            shaped.runs.push_back(run);
        }
    }
    shaped.outline.setFillRule(Qt::WindingFill);
    return shaped;
}

}  // namespace

Paragraph::Paragraph(const QString& text, const TextStyle& style, TextAlign align, double maxWidth) {
    auto d = std::make_shared<Data>();
    d->text = text;
    d->style = style;
    d->align = align;
    d->maxWidth = maxWidth;
    d->laidOutOn = QThread::currentThread();
    d->laid = shape(text, style, align, maxWidth, true);
    d_ = d;
}

const QString& Paragraph::text() const {
    return d_->text;
}
const TextStyle& Paragraph::style() const {
    return d_->style;
}
double Paragraph::width() const {
    return d_->laid.width;
}
double Paragraph::height() const {
    return d_->laid.height;
}
double Paragraph::longestLine() const {
    return d_->laid.longest;
}
int Paragraph::lineCount() const {
    return d_->laid.lines;
}
double Paragraph::alphabeticBaseline() const {
    return d_->laid.baseline;
}
const std::vector<QGlyphRun>& Paragraph::glyphRuns() const {
    const QThread* here = QThread::currentThread();
    if (here == d_->laidOutOn) {
        return d_->laid.runs;
    }
    const std::lock_guard lock(d_->otherMutex);
    auto found = d_->otherRuns.find(here);
    if (found == d_->otherRuns.end()) {
        // Laid out again rather than copied: a copy would share the other thread's engines.
        found = d_->otherRuns.emplace(here, shape(d_->text, d_->style, d_->align, d_->maxWidth, false).runs)
                    .first;
    }
    return found->second;
}
const QPainterPath& Paragraph::outline() const {
    return d_->laid.outline;
}

}  // namespace zt::canvas
