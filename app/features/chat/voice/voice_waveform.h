#pragma once
// The coarse waveform of a voice message: levels 0..100 from the input level in dBFS, reshaping to a
// bar count, the 64 bars a clip carries, the duration text beside them, and the painter that draws
// them as 3 px rounded bars 2 px apart, live while recording (newest at the right end) or as a
// progress display while playing.
//
//     paintVoiceWaveform(painter, rect, {bars, colour, played, 0.4, false});   // in a list row
//     auto* view = new VoiceWaveformView(this);  view->setBars(levels); ...     // as a widget

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

class QPainter;

namespace zt {

// −50 dBFS and below (or not a number) → 0, 0 dBFS and above → 100, linear in decibels between.
int loudnessFromDbfs(double dbfs);
// Exactly `count` levels: the maximum of each slice when shrinking, repeats when stretching.
QList<int> resampleWaveform(const QList<int>& values, int count);
// The 64 bars of a clip, scaled so that the loudest is 100 (all zeros stay zeros).
QList<int> waveformForClip(const QList<int>& levels);
// "m:ss" of whole seconds (no hours: an hour is "60:00"); negative is "0:00".
QString formatVoiceDuration(std::chrono::microseconds duration);

struct VoiceWaveformLook {
    QList<int> bars;
    QColor colour;
    std::optional<QColor> played;  // none: the colour
    double progress = 0;           // clamped to 0..1
    bool live = false;

    bool operator==(const VoiceWaveformLook&) const = default;
};

// Bars of 3 px with 2 px gaps that fit `width` (0 or more).
int voiceWaveformBarCount(double width);
// The values drawn in `count` bars (live: the newest `count`, zero-padded on the left).
QList<int> voiceWaveformValues(const VoiceWaveformLook& look, int count);
// Bar i's rectangle within `rect` for a value.
QRectF voiceWaveformBar(const QRectF& rect, int index, int value);
void paintVoiceWaveform(QPainter& painter, const QRectF& rect, const VoiceWaveformLook& look);

// The waveform as a widget of a fixed height that takes the width it is given.
class VoiceWaveformView : public QWidget {
    Q_OBJECT
public:
    explicit VoiceWaveformView(QWidget* parent = nullptr, double height = 24);

    void setLook(VoiceWaveformLook look);
    const VoiceWaveformLook& look() const { return look_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoiceWaveformLook look_;
    qsizetype paintedCount_ = -1;
    double height_;
};

}  // namespace zt
