// The recorder's own work without a microphone: format conversion of what a device offers into
// s16 16 kHz mono (rate, channels, sample formats, chunks cut mid-frame), the peak levels in dBFS on
// the clock's 100 ms tick, and a clear failure when no input can be opened.

#include "libs/media/audio_recorder.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <cmath>
#include <stdexcept>

#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt::media {
namespace {

PcmFormat formatOf(int rate, int channels, PcmSampleFormat sample) {
    return PcmFormat{rate, channels, sample};
}

// An odd trailing byte is left out: `i + 1 < size` turns five bytes into two samples.
QList<qint16> samplesOf(const QByteArray& bytes) {
    QList<qint16> out;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        out.append(qFromLittleEndian<qint16>(bytes.constData() + i));
    return out;
}

// The buffer can start uninitialized because the loop writes both bytes of each sample. Storing
// them explicitly as little endian keeps the tests independent of the host's byte order.
QByteArray int16Frames(const QList<qint16>& samples) {
    QByteArray out(samples.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], out.data() + i * 2);
    return out;
}

TEST(PcmConverterTest, VoiceFormatPassesThroughAcrossChunks) {
    PcmConverter c(formatOf(16'000, 1, PcmSampleFormat::int16), 16'000);
    const QByteArray all = int16Frames({1, -2, 300, -32768, 32767});
    // A chunk cut inside a sample keeps the half for the next one.
    QByteArray out = c.convert(all.left(3));
    // The first three bytes held the sample 1 and the low byte of −2; this chunk opens with the
    // high byte, so dropping the leftover would misalign every later sample.
    out += c.convert(all.mid(3));
    EXPECT_EQ(samplesOf(out), (QList<qint16>{1, -2, 300, -32768, 32767}));
    // The peak is the magnitude of −32768, which a qint16 cannot hold. Reading it starts a new
    // measurement, hence the 0 on the second call.
    EXPECT_EQ(c.takePeak(), 32768);
    EXPECT_EQ(c.takePeak(), 0);
}

TEST(PcmConverterTest, StereoFloatAt48kBecomesMonoAt16k) {
    PcmConverter c(formatOf(48'000, 2, PcmSampleFormat::float32), 16'000);
    // 48 stereo frames: left 0.5, right −0.25 → mono 0.125 of full scale.
    QByteArray in;
    for (int i = 0; i < 48; ++i) {
        char f[4];
        qToLittleEndian<float>(0.5f, f);
        in.append(f, 4);
        qToLittleEndian<float>(-0.25f, f);
        in.append(f, 4);
    }
    // Two chunks: the rate step carries over.
    const QByteArray out = c.convert(in.left(8 * 20)) + c.convert(in.mid(8 * 20));
    const QList<qint16> s = samplesOf(out);
    // The step is 48,000 / 16,000 = 3 input frames per output, so 48 frames give 16 samples. The
    // cut after frame 20 is not on a multiple of 3: restarting the step there would give 7 + 10 =
    // 17.
    EXPECT_EQ(s.size(), 16);
    for (qint16 v : s)
        EXPECT_NEAR(v, 0.125 * 32767, 1);
}

TEST(PcmConverterTest, UnsignedBytesAndUpsampling) {
    PcmConverter c(formatOf(8'000, 1, PcmSampleFormat::uint8), 16'000);
    QByteArray in;
    in.append(char(128));  // 0
    in.append(char(192));  // +64 × 256
    const QList<qint16> s = samplesOf(c.convert(in));
    // The output is indexed below, so a shorter one has to end the test here. The exact count
    // after the last input is left open.
    ASSERT_GE(s.size(), 3);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 8192);  // half way between the two inputs
    EXPECT_EQ(s[2], 16384);
}

TEST(PcmConverterTest, DbfsOfPeaks) {
    EXPECT_EQ(dbfsOfPeak(0), -160);
    EXPECT_NEAR(dbfsOfPeak(32768), 0, 1e-9);
    // 20 · log10(16384 / 32768) is about −6.02: half of full scale.
    EXPECT_NEAR(dbfsOfPeak(16384), -6.02, 0.01);
}

// A source driven by hand: `push` emits samples at once as `data`. The running state lives in the
// test's own bool, so it can still be read after the recorder has let go of the source; that bool
// must outlive the source.
class ToneSource final : public PcmSource {
public:
    explicit ToneSource(bool* started, bool throws = false) : started_(started), throws_(throws) {}
    PcmFormat format() const override { return formatOf(16'000, 1, PcmSampleFormat::int16); }
    void start() override {
        if (throws_)
            throw std::runtime_error("The microphone could not be opened");
        *started_ = true;
    }
    void stop() override { *started_ = false; }
    void push(const QList<qint16>& s) { Q_EMIT data(int16Frames(s)); }

private:
    bool* started_;
    bool throws_;
};

TEST(QtAudioRecorderTest, StreamsPcmAndLevelsOnTheTick) {
    // Declared before the recorder, which holds a reference to it, so that it is destroyed after
    // it.
    async::FakeClock clock;
    bool started = false;
    ToneSource* tone = nullptr;
    std::optional<InputDevice> asked;
    QtAudioRecorder recorder(
        [&](const std::optional<InputDevice>& d) {
            asked = d;
            auto s = std::make_unique<ToneSource>(&started);
            // Taken before ownership passes to the recorder, and usable only while the recorder
            // keeps the source; nothing pushes through it after `stop`.
            tone = s.get();
            return s;
        },
        clock);
    QByteArray heard;
    QList<double> levels;
    QObject::connect(&recorder, &AudioRecorder::pcm, [&](const QByteArray& b) { heard += b; });
    QObject::connect(&recorder, &AudioRecorder::level, [&](double d) { levels.append(d); });

    RecordConfig config;
    config.device = InputDevice{QStringLiteral("mic-2"), QStringLiteral("USB")};
    testing::await(recorder.startStream(config));
    recorder.startLevels(100);
    ASSERT_TRUE(started);
    EXPECT_EQ(asked->id, QStringLiteral("mic-2"));

    tone->push({100, -16384, 5});
    // The first tick reports the loudest magnitude since the start, 16384, although a quieter
    // sample came last.
    clock.advance(100);
    clock.advance(100);  // nothing heard in between: silence
    tone->push({32767});
    clock.advance(100);
    EXPECT_EQ(samplesOf(heard), (QList<qint16>{100, -16384, 5, 32767}));
    ASSERT_EQ(levels.size(), 3);
    EXPECT_NEAR(levels[0], -6.02, 0.01);
    EXPECT_EQ(levels[1], -160);
    // 32767 is one short of full scale, about −0.0003 dBFS, so the comparison needs a tolerance.
    EXPECT_NEAR(levels[2], 0, 0.01);

    EXPECT_EQ(testing::await(recorder.stop()), std::nullopt);
    // Only `ToneSource::stop` clears the flag, so the source was really stopped and not merely
    // dropped.
    EXPECT_FALSE(started);
    clock.advance(500);
    EXPECT_EQ(levels.size(), 3);  // no samples after stop
}

// Covers both places a start can fail: the factory finds no input, or a source is made and its own
// `start` throws.
TEST(QtAudioRecorderTest, NoInputFailsTheStartAndLeavesNothingRunning) {
    async::FakeClock clock;
    bool started = false;
    QtAudioRecorder noDevice(
        [](const std::optional<InputDevice>&) -> std::unique_ptr<PcmSource> {
            throw std::runtime_error("No microphone is connected");
        },
        clock);
    EXPECT_THROW(testing::await(noDevice.startStream({})), std::runtime_error);

    QtAudioRecorder refuses(
        [&](const std::optional<InputDevice>&) { return std::make_unique<ToneSource>(&started, true); },
        clock);
    QList<double> levels;
    QObject::connect(&refuses, &AudioRecorder::level, [&](double d) { levels.append(d); });
    EXPECT_THROW(testing::await(refuses.startStream({})), std::runtime_error);
    // Asking for levels after the failed start must not produce even silent −160 samples over
    // three intervals.
    refuses.startLevels(100);
    clock.advance(300);
    EXPECT_TRUE(levels.isEmpty());
}

}  // namespace
}  // namespace zt::media
