// The pure pieces of voice messages: the WAV header byte for byte (empty, odd and one second of
// input), the dBFS scale, resampling and the clip waveform, the duration text, and what the
// waveform painter draws (bar counts, live padding, minimum bar height, played colour).

#include "features/chat/voice/voice_waveform.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtEndian>

#include "features/chat/voice/wav_writer.h"

namespace zt {
namespace {

// Works at any offset, aligned or not; the caller makes sure that four bytes remain from there.
quint32 u32At(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16At(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

TEST(WavWriterTest, HeaderAndDataForEmptyOddAndOneSecond) {
    struct Case {
        int input;
        int size;
        quint32 dataLength;
    };
    for (const Case c : {Case{0, 44, 0}, Case{3, 46, 2}, Case{32'000, 32'044, 32'000}}) {
        QByteArray pcm(c.input, Qt::Uninitialized);
        // Neighbouring bytes differ, so data shifted by a byte would not compare equal.
        for (int i = 0; i < c.input; ++i)
            pcm[i] = char(i * 7 + 1);
        const QByteArray wav = wavFromPcm16(pcm);
        SCOPED_TRACE(c.input);
        // Stops the case on a wrong size, before the reads at fixed offsets below could run past
        // the end.
        ASSERT_EQ(wav.size(), c.size);
        EXPECT_EQ(wav.left(4), "RIFF");
        // The RIFF length leaves out its own first 8 bytes: 44 − 8 = 36, plus the data. Three
        // bytes of input give 38.
        EXPECT_EQ(u32At(wav, 4), c.dataLength + 36);
        EXPECT_EQ(wav.mid(8, 4), "WAVE");
        EXPECT_EQ(wav.mid(12, 4), "fmt ");
        EXPECT_EQ(u32At(wav, 16), 16u);
        EXPECT_EQ(u16At(wav, 20), 1);
        EXPECT_EQ(u16At(wav, 22), 1);
        EXPECT_EQ(u32At(wav, 24), 16'000u);
        // 16,000 samples a second at 2 bytes each.
        EXPECT_EQ(u32At(wav, 28), 32'000u);
        EXPECT_EQ(u16At(wav, 32), 2);
        EXPECT_EQ(u16At(wav, 34), 16);
        EXPECT_EQ(wav.mid(36, 4), "data");
        EXPECT_EQ(u32At(wav, 40), c.dataLength);
        EXPECT_EQ(wav.mid(44), pcm.left(qsizetype(c.dataLength)));  // the odd byte is not copied
    }
}

TEST(VoiceWaveformTest, LoudnessFromDbfs) {
    // The cases cover both limits, values beyond them, and rounding: −49.5 is 0.5 / 50 × 100 = 1.
    const std::pair<double, int> cases[] = {{-60, 0}, {-50, 0},   {-25, 50}, {-0.2, 100},
                                            {3, 100}, {-49.5, 1}, {0, 100},  {std::nan(""), 0}};
    for (const auto& [dbfs, level] : cases)
        EXPECT_EQ(loudnessFromDbfs(dbfs), level) << dbfs;
}

TEST(VoiceWaveformTest, ResampleShrinksByMaximumAndStretchesByRepeating) {
    EXPECT_EQ(resampleWaveform({10, 50, 30, 90}, 2), (QList<int>{50, 90}));
    EXPECT_EQ(resampleWaveform({10, 90}, 4), (QList<int>{10, 10, 90, 90}));
    EXPECT_EQ(resampleWaveform({}, 3), (QList<int>{0, 0, 0}));
    EXPECT_EQ(resampleWaveform({5}, 0), QList<int>{});
    // Equal counts take the copying branch, which has to clamp by itself.
    EXPECT_EQ(resampleWaveform({-5, 150, 40}, 3), (QList<int>{0, 100, 40}));  // clamped
    EXPECT_EQ(resampleWaveform({-5, -9}, 1), QList<int>{0});                  // negatives give 0
}

TEST(VoiceWaveformTest, ClipWaveformIsScaledToItsLoudest) {
    EXPECT_EQ(waveformForClip({}), QList<int>(64, 0));
    EXPECT_EQ(waveformForClip({0, 0, 0}), QList<int>(64, 0));
    // One level is first repeated 64 times, then scaled by 100 / 40.
    EXPECT_EQ(waveformForClip({40}), QList<int>(64, 100));
    QList<int> ramp;
    // 128 levels make slices of two, each with one 50 and one 25, so each slice yields 50 and
    // scales to 100.
    for (int i = 0; i < 128; ++i)
        ramp.append(i % 2 ? 25 : 50);
    EXPECT_EQ(waveformForClip(ramp), QList<int>(64, 100));
    // The quiet half gives 20 × 100 / 40 = 50.
    const QList<int> halves = waveformForClip(QList<int>(64, 20) + QList<int>(64, 40));
    EXPECT_EQ(halves.first(), 50);
    EXPECT_EQ(halves.last(), 100);
}

TEST(VoiceWaveformTest, DurationText) {
    using std::chrono::microseconds;
    using std::chrono::seconds;
    EXPECT_EQ(formatVoiceDuration(microseconds(0)), QStringLiteral("0:00"));
    EXPECT_EQ(formatVoiceDuration(seconds(75)), QStringLiteral("1:15"));
    EXPECT_EQ(formatVoiceDuration(seconds(3600)), QStringLiteral("60:00"));
    // One microsecond short of ten seconds still reads as nine.
    EXPECT_EQ(formatVoiceDuration(microseconds(9'999'999)), QStringLiteral("0:09"));
    EXPECT_EQ(formatVoiceDuration(seconds(-5)), QStringLiteral("0:00"));
}

TEST(VoiceWaveformTest, BarsDrawnForAWidthAndTheLivePadding) {
    EXPECT_EQ(voiceWaveformBarCount(12), 2);
    // A bar needs 3 px: (2 + 2) / 5 is below 1.
    EXPECT_EQ(voiceWaveformBarCount(2), 0);
    EXPECT_EQ(voiceWaveformBarCount(23), 5);
    // Live: newest at the right end, zeros in front; more values than bars keep the newest.
    EXPECT_EQ(voiceWaveformValues({{30, 60, 90}, Qt::black, {}, 0, true}, 5), (QList<int>{0, 0, 30, 60, 90}));
    EXPECT_EQ(voiceWaveformValues({{1, 2, 3, 4}, Qt::black, {}, 0, true}, 2), (QList<int>{3, 4}));
    // A still look is stretched over the bars, not padded as a live one is.
    EXPECT_EQ(voiceWaveformValues({{10, 90}, Qt::black, {}, 0, false}, 4), (QList<int>{10, 10, 90, 90}));
    // The first two padded bars are at the minimum height of 3 px; a full bar fills the height.
    const QRectF rect(0, 0, 23, 24);
    EXPECT_DOUBLE_EQ(voiceWaveformBar(rect, 0, 0).height(), 3);
    // A 3 px bar centred in 24 px starts at (24 − 3) / 2 = 10.5.
    EXPECT_DOUBLE_EQ(voiceWaveformBar(rect, 1, 0).top(), 10.5);
    EXPECT_DOUBLE_EQ(voiceWaveformBar(rect, 4, 100).height(), 24);
    // Bar 4 starts at 4 × 5 = 20 and ends at 23, the right edge of the rectangle.
    EXPECT_DOUBLE_EQ(voiceWaveformBar(rect, 4, 100).left(), 20);
}

TEST(VoiceWaveformTest, PlayedBarsTakeThePlayedColour) {
    QImage image(24, 10, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the gap check below relies on alpha 0.
    image.fill(Qt::transparent);
    {
        // The painter's scope closes before any pixel is read.
        QPainter p(&image);
        // 5 bars, progress 0.5: bars 0..2 (i < 2.5) played.
        paintVoiceWaveform(p, QRectF(0, 0, 23, 10), {QList<int>(5, 100), Qt::blue, Qt::red, 0.5, false});
    }
    // Bars start at x = 0, 5, 10, 15 and 20. Pixels 1, 11 and 16 are the middles of bars 0, 2 and
    // 3, away from the antialiased edges, and pixel 4 lies between bars 0 and 1.
    EXPECT_EQ(image.pixelColor(1, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(11, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(16, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(4, 5).alpha(), 0);  // a gap
    // At a width of 2 no bar fits, so the painter returns before drawing and the image stays
    // transparent.
    QImage none(2, 10, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    {
        QPainter p(&none);
        paintVoiceWaveform(p, QRectF(0, 0, 2, 10), {QList<int>(5, 100), Qt::blue, Qt::red, 0.5, false});
    }
    EXPECT_EQ(none.pixelColor(1, 5).alpha(), 0);
}

}  // namespace
}  // namespace zt
