/*
 * Turns input levels into bars and paints them. A clip and a still look both go through
 * resampleWaveform, while a live look is cut or padded to its newest levels instead.
 * paintVoiceWaveform derives the bar count from the width, fetches that many values and splits
 * them at the progress into played and unplayed. Live bars are filled straight onto the target;
 * still bars come from images in a cache shared by all callers. VoiceWaveformView keeps one look
 * and hands it to the same painter.
 */
#include "features/chat/voice/voice_waveform.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace zt {

int loudnessFromDbfs(double dbfs) {
    // NaN needs its own test: every ordered comparison with it is false, so it would pass both
    // guards and reach lround.
    if (std::isnan(dbfs) || dbfs <= -50)
        return 0;
    if (dbfs >= 0)
        return 100;
    return std::clamp(int(std::lround((dbfs + 50) / 50 * 100)), 0, 100);
}

QList<int> resampleWaveform(const QList<int>& values, int count) {
    if (count < 1)
        return {};
    if (values.isEmpty())
        return QList<int>(count, 0);
    const qsizetype n = values.size();
    QList<int> out;
    out.reserve(count);
    if (count == n) {
        for (int v : values)
            out.append(std::clamp(v, 0, 100));
        return out;
    }
    for (qsizetype i = 0; i < count; ++i) {
        // Slice i runs from start up to but not including end. Shrinking 4 values to 2 gives the
        // slices 0..1 and 2..3. Stretching 2 to 4 gives the starts 0, 0, 1, 1, where start + 1
        // keeps each slice from being empty.
        const qsizetype start = i * n / count;
        const qsizetype end = std::min(std::max((i + 1) * n / count, start + 1), n);
        int best = 0;
        for (qsizetype j = start; j < end; ++j)
            best = std::max(best, values[j]);
        out.append(std::clamp(best, 0, 100));
    }
    return out;
}

QList<int> waveformForClip(const QList<int>& levels) {
    QList<int> bars = resampleWaveform(levels, 64);
    // The iterator can be dereferenced even for a clip without levels, because resampling to 64
    // returns 64 zeros then.
    const int m = *std::max_element(bars.cbegin(), bars.cend());
    // Silence stays as it is; scaling it would divide by zero.
    if (m == 0)
        return bars;
    for (int& v : bars)
        v = int(std::lround(v * 100.0 / m));
    return bars;
}

QString formatVoiceDuration(std::chrono::microseconds duration) {
    // Whole seconds are cut, not rounded, and the floor at 0 comes before the split so that no
    // minus sign reaches either part.
    const qint64 s = std::max<qint64>(0, duration.count() / 1'000'000);
    return QString::number(s / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

int voiceWaveformBarCount(double width) {
    // The last bar has no gap after it, so n bars take 5n − 2 px. A width of 23 gives 25 / 5 = 5
    // bars.
    return std::max(0, int(std::floor((width + 2) / 5)));
}

QList<int> voiceWaveformValues(const VoiceWaveformLook& look, int count) {
    if (count <= 0)
        return {};
    if (!look.live)
        return resampleWaveform(look.bars, count);
    if (look.bars.size() >= count)
        return look.bars.mid(look.bars.size() - count);
    // Three levels for five bars get two leading zeros, so a new recording grows in from the
    // right.
    QList<int> out(count - look.bars.size(), 0);
    out.append(look.bars);
    return out;
}

QRectF voiceWaveformBar(const QRectF& rect, int index, int value) {
    const double h = rect.height();
    // Values 0..100 map to heights from 3 px up to the full height: at a height of 24, a value of
    // 50 gives 13.5. The 3 px floor shows silence as a dot.
    const double b = value * (h - 3) / 100.0 + 3;
    return {rect.left() + 5.0 * index, rect.top() + (h - b) / 2, 3, b};
}

namespace {

// Every bar of a waveform in one colour, filled as one antialiased path.
void fillBars(QPainter& painter, const QRectF& rect, const QList<int>& values, int from, int to,
              const QColor& colour) {
    QPainterPath bars;
    for (int i = from; i < to; ++i)
        bars.addRoundedRect(voiceWaveformBar(rect, i, std::clamp(values[i], 0, 100)), 1.5, 1.5);
    if (!bars.isEmpty())
        painter.fillPath(bars, colour);
}

// A still waveform drawn once per size, values, colour and pixel ratio: a playing bubble repaints on
// every position change, and each repaint then costs two image copies instead of sixty curved bars.
const QImage& stillBars(const QSizeF& size, const QList<int>& values, const QColor& colour, qreal ratio) {
    struct Entry {
        QImage image;
    };
    // Entries are inserted at the default cost of 1, so the limit is 96 images whatever their
    // size.
    static QCache<QString, Entry> cache(96);
    // The key must name everything that changes the pixels, or a wrong image would be reused.
    QString key =
        QStringLiteral("%1x%2@%3/%4/").arg(size.width()).arg(size.height()).arg(ratio).arg(colour.rgba());
    for (int v : values)
        key += QString::number(v) + u',';
    if (Entry* hit = cache.object(key))
        return hit->image;
    auto* entry = new Entry;
    // Sized in device pixels: 23 × 24 at ratio 2 becomes 46 × 48. The 1 × 1 minimum avoids a null
    // image, which cannot be painted on.
    entry->image =
        QImage((size * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    entry->image.setDevicePixelRatio(ratio);
    entry->image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is cached and drawn.
        QPainter p(&entry->image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        fillBars(p, QRectF(QPointF(0, 0), size), values, 0, int(values.size()), colour);
    }
    // The cache takes ownership. The returned reference lasts only until a later insert evicts the
    // entry, so callers draw it at once.
    cache.insert(key, entry);
    return cache.object(key)->image;
}

}  // namespace

void paintVoiceWaveform(QPainter& painter, const QRectF& rect, const VoiceWaveformLook& look) {
    const int c = voiceWaveformBarCount(rect.width());
    if (c <= 0)
        return;
    const QList<int> values = voiceWaveformValues(look, c);
    // The look may not have come through setLook, so it is clamped here too. The tiny amount taken
    // off before rounding up stops a product just above a whole number from counting one more bar.
    const double progress = std::clamp(look.progress, 0.0, 1.0);
    const QColor played = look.played.value_or(look.colour);
    // Bars 0 .. k − 1 are played (i < progress × c).
    const int k = std::clamp(int(std::ceil(progress * c - 1e-9)), 0, c);
    painter.save();
    if (look.live) {
        // A live waveform changes with every level: drawn directly.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        fillBars(painter, rect, values, 0, k, played);
        fillBars(painter, rect, values, k, c, look.colour);
        painter.restore();
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The edge at 5 × k is where bar k begins, so the clip falls after a gap and cuts no bar.
    const QRectF playedPart(rect.left(), rect.top(), 5.0 * k, rect.height());
    if (k < c) {
        // This inner save is needed because clips intersect: without the restore, the played part
        // would be clipped to nothing.
        painter.save();
        painter.setClipRect(
            QRectF(playedPart.right(), rect.top(), rect.right() - playedPart.right(), rect.height()),
            Qt::IntersectClip);
        painter.drawImage(rect.topLeft(), stillBars(rect.size(), values, look.colour, ratio));
        painter.restore();
    }
    if (k > 0) {
        painter.setClipRect(playedPart, Qt::IntersectClip);
        painter.drawImage(rect.topLeft(), stillBars(rect.size(), values, played, ratio));
    }
    painter.restore();
}

VoiceWaveformView::VoiceWaveformView(QWidget* parent, double height) : QWidget(parent), height_(height) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VoiceWaveformView::setLook(VoiceWaveformLook look) {
    look.progress = std::clamp(look.progress, 0.0, 1.0);
    // A live list that grew repaints even when it is the same list object.
    const bool same = look == look_ && look.bars.size() == paintedCount_;
    // Comes after the comparison, since the move empties the argument.
    look_ = std::move(look);
    if (!same)
        update();
}

QSize VoiceWaveformView::sizeHint() const {
    return {160, int(std::ceil(height_))};
}

QSize VoiceWaveformView::minimumSizeHint() const {
    return {0, int(std::ceil(height_))};
}

void VoiceWaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintVoiceWaveform(painter, QRectF(rect()), look_);
    // Stays −1 until the first paint, so a look set before then always asks for an update.
    paintedCount_ = look_.bars.size();
}

}  // namespace zt
