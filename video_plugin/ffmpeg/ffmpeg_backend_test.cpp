/*
 * Runs the FFmpeg backend end to end on small clips that the ffmpeg tool generates once for the
 * suite. The tests call the plug-in's own entry points for probing, posters and compression with a
 * real backend, then inspect the results with ffprobe, Qt or decoded pixels. The clips live in a
 * shared temporary folder, where tests also write their output, so output names must not collide
 * with fixture names. The last test takes the same compression through the method and event
 * channels.
 */
#include "video_plugin/ffmpeg/ffmpeg_backend.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "testing/support/test_support.h"
#include "video_plugin/compress.h"
#include "video_plugin/poster.h"
#include "video_plugin/probe.h"
#include "video_plugin/testing/media_fixtures.h"
#include "video_plugin/zantu_desktop_video_plugin.h"

namespace zantu_desktop_video {
namespace {

using testing::ffprobe;
using testing::firstStream;
using testing::runFfmpeg;

QString lavfi() {
    return QStringLiteral("lavfi");
}

// The fixtures, made once for the whole suite.
class FfmpegBackendTest : public ::testing::Test {
protected:
    // A failed command stops the setup and keeps its message in fixtureError_. SetUp then fails
    // every test with that message, so a missing encoder in the ffmpeg tool shows up as such
    // rather than as a puzzling probe result.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // A white 16 by 16 box in the top left corner of a black 96 by 48 picture. With a single
        // bright corner, a turn in the wrong direction can be told from the right one.
        const QString marker =
            QStringLiteral("color=c=black:s=96x48:r=25:d=0.2,drawbox=x=0:y=0:w=16:h=16:color=white:t=fill");
        // The commands run in list order, and rotated.mp4 is copied from marker.mp4, so marker.mp4
        // has to come first.
        const QList<QStringList> commands = {
            {"-f", lavfi(), "-i", marker, "-c:v", "libx264", "-pix_fmt", "yuv420p", file("marker.mp4")},
            // rotate=270 stores the display matrix of a phone held upright (turn clockwise by 90 to show).
            {"-i", file("marker.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=270", file("rotated.mp4")},
            {"-f", lavfi(), "-i", "testsrc=size=1920x1080:rate=25:duration=0.12", "-c:v", "libx264",
             "-preset", "ultrafast", "-pix_fmt", "yuv420p", file("hd.mp4")},
            {"-f", lavfi(), "-i", "sine=frequency=440:sample_rate=44100:duration=0.5", "-c:a", "aac",
             file("audio.m4a")},
            {"-f", lavfi(), "-i", "testsrc=size=64x36:rate=30000/1001:duration=0.5", "-c:v", "libx264",
             "-preset", "ultrafast", file("ntsc.mp4")},
            {"-f", lavfi(), "-i", "testsrc=size=64x36:rate=25:duration=0.2", "-f", lavfi(), "-i",
             "testsrc=size=32x18:rate=25:duration=0.2", "-map", "0:v", "-map", "1:v", "-c:v:0", "mpeg4",
             "-c:v:1", "libx264", file("two_videos.mp4")},
            {"-f", lavfi(), "-i", "color=c=red:s=32x32", "-frames:v", "1", file("still.jpg")},
            {"-f", lavfi(), "-i", "testsrc=size=64x36:rate=60:duration=1", "-f", lavfi(), "-i",
             "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "libx264", "-preset", "ultrafast",
             "-c:a", "aac", "-ac", "1", "-shortest", file("fast.mp4")},
        };
        for (const QStringList& command : commands) {
            QString errors;
            if (!runFfmpeg(command, &errors)) {
                fixtureError_ = new QString(command.join(' ') + QStringLiteral(": ") + errors);
                return;
            }
        }
        // Seven bytes: a four-byte size and three letters of the type, one byte short of a
        // complete MP4 box header. The literal is split because `f` is a hex digit and would
        // otherwise be read as part of the `\x08` escape.
        std::ofstream(path("short.mp4"), std::ios::binary)
            .write(
                "\0\0\0\x08"
                "fty",
                7);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(fixtureError_, nullptr) << fixtureError_->toStdString(); }

    static QString file(const char* name) { return dir_->filePath(QString::fromLatin1(name)); }
    static std::filesystem::path path(const char* name) { return file(name).toStdString(); }

    // Runs one compression from a clean state and collects its progress values. With `cancelAfter`
    // at 3, the third progress call raises the cancel flag from inside the callback; the default
    // of -1 matches no count, so nothing is cancelled.
    CompressStatus compress(const CompressRequest& request, std::vector<double>* progress = nullptr,
                            int cancelAfter = -1) {
        error_.clear();
        cancel_ = false;
        std::vector<double> values;
        const CompressStatus status = CompressVideo(
            backend_, request,
            [&](double value) {
                values.push_back(value);
                if (static_cast<int>(values.size()) == cancelAfter) {
                    cancel_ = true;
                }
            },
            cancel_, &error_);
        // Replaces the caller's list even when no value came, so a vector used for a second run
        // does not keep the values of the first.
        if (progress != nullptr) {
            *progress = values;
        }
        return status;
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QString* fixtureError_ = nullptr;
    FfmpegBackend backend_;
    std::atomic<bool> cancel_{false};
    std::string error_;
};

TEST_F(FfmpegBackendTest, FindsTheH264AndAacEncoders) {
    EXPECT_EQ(ListEncoders(backend_), (EncoderSupport{true, true}));
}

TEST_F(FfmpegBackendTest, ProbesTheFirstStreamOfEachKind) {
    const ProbeInfo rotated = ProbeVideo(backend_, path("rotated.mp4"));
    ASSERT_TRUE(rotated.ok);
    EXPECT_EQ(rotated.width, 48);  // stored 96 by 48, shown upright
    EXPECT_EQ(rotated.height, 96);
    EXPECT_EQ(rotated.rotation, 90);
    EXPECT_TRUE(rotated.hasVideo);
    EXPECT_TRUE(rotated.h264);
    EXPECT_FALSE(rotated.hasAudio);
    EXPECT_TRUE(rotated.mp4);
    EXPECT_NEAR(rotated.durationMs, 200, 10);
    EXPECT_DOUBLE_EQ(rotated.frameRate, 25.0);

    // Coded 1920 by 1088 and cropped to 1080.
    const ProbeInfo hd = ProbeVideo(backend_, path("hd.mp4"));
    EXPECT_EQ(hd.width, 1920);
    EXPECT_EQ(hd.height, 1080);

    const ProbeInfo audio = ProbeVideo(backend_, path("audio.m4a"));
    ASSERT_TRUE(audio.ok);
    EXPECT_FALSE(audio.hasVideo);
    EXPECT_EQ(audio.width, 0);
    EXPECT_EQ(audio.height, 0);
    EXPECT_FALSE(audio.h264);
    EXPECT_TRUE(audio.hasAudio);
    EXPECT_TRUE(audio.aac);
    EXPECT_EQ(audio.frameRate, 0.0);

    // The rate must survive as the exact ratio 30000/1001, about 29.97, and not be rounded to 30
    // or to two decimals.
    EXPECT_DOUBLE_EQ(ProbeVideo(backend_, path("ntsc.mp4")).frameRate, 30000.0 / 1001.0);

    // The first stream is MPEG-4 at 64 by 36 and the second H.264 at 32 by 18, so codec and width
    // both reveal which one was probed.
    const ProbeInfo two = ProbeVideo(backend_, path("two_videos.mp4"));
    ASSERT_TRUE(two.ok);
    EXPECT_FALSE(two.h264);  // the second, H.264 stream does not count
    EXPECT_EQ(two.width, 64);
}

TEST_F(FfmpegBackendTest, FilesThatAreNoVideoContainerDoNotOpen) {
    // Covers a truncated header, a still image, an absent file, a name in the form of an image
    // sequence pattern, and a bare file name without the fixture folder.
    for (const std::filesystem::path& refused :
         {path("short.mp4"), path("still.jpg"), path("missing.mp4"),
          std::filesystem::path(file("img%03d.jpg").toStdString()), std::filesystem::path("marker.mp4")}) {
        EXPECT_FALSE(ProbeVideo(backend_, refused).ok) << refused;
        EXPECT_FALSE(WritePoster(backend_, refused, path("refused.jpg"), 640)) << refused;
    }
    EXPECT_FALSE(std::filesystem::exists(path("refused.jpg")));
    EXPECT_EQ(compress(CompressRequest{path("still.jpg"), path("refused.mp4"), 32, 32}),
              CompressStatus::Failed);
    // `rfind` with position 0 tests for a prefix. The number after `0x` is left open; what counts
    // is the step named before it: the image fails at opening, the audio file later for want of a
    // picture.
    EXPECT_EQ(error_.rfind("open input (0x", 0), 0u) << error_;
    EXPECT_EQ(compress(CompressRequest{path("audio.m4a"), path("refused.mp4"), 32, 32}),
              CompressStatus::Failed);
    EXPECT_EQ(error_.rfind("no video (0x", 0), 0u) << error_;
}

TEST_F(FfmpegBackendTest, PostersAreScaledJpegs) {
    ASSERT_TRUE(WritePoster(backend_, path("hd.mp4"), path("hd.png"), 640));
    QFile written(file("hd.png"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(3).startsWith("\xff\xd8\xff"));  // a JPEG whatever the name says
    const QImage image(file("hd.png"), "JPEG");
    // 1920 by 1080 is divided by 3 on both sides to reach the width of 640.
    EXPECT_EQ(image.size(), QSize(640, 360));
}

TEST_F(FfmpegBackendTest, PostersOfRotatedVideoStandUpright) {
    struct Case {
        // A clockwise quarter turn moves a stored point (x, y) of the 48 pixel high picture to (47
        // - y, x). The box's point (4, 4) therefore lands on (43, 4), while the upright picture's
        // (4, 4) comes from the black bottom left.
        const char* input;
        QSize size;
        QPoint marker;  // where the white corner box must be
        QPoint dark;
    } cases[] = {
        {"marker.mp4", {96, 48}, {4, 4}, {90, 4}},
        {"rotated.mp4", {48, 96}, {43, 4}, {4, 4}},  // the top left corner turns to the top right
    };
    for (const Case& c : cases) {
        // The limit of 640 exceeds both sides of these clips, so the expected sizes also show that
        // a small picture is not enlarged.
        ASSERT_TRUE(WritePoster(backend_, path(c.input), path("poster.jpg"), 640)) << c.input;
        const QImage image(file("poster.jpg"), "JPEG");
        ASSERT_EQ(image.size(), c.size) << c.input;
        EXPECT_GT(qGray(image.pixel(c.marker)), 200) << c.input;
        EXPECT_LT(qGray(image.pixel(c.dark)), 60) << c.input;
        // A third point, at the middle of the bottom edge: (48, 44) in the plain clip and (24, 92)
        // in the turned one, both outside the box.
        EXPECT_LT(qGray(image.pixel(c.size.width() / 2, c.size.height() - 4)), 60) << c.input;
    }
}

TEST_F(FfmpegBackendTest, CompressesToThirtyFramesAndStereoAt48Kilohertz) {
    // The source has 60 frames a second and mono sound at 44100 Hz, so frame rate, channel count
    // and sample rate all have to change on the way.
    CompressRequest request{path("fast.mp4"), path("fast_out.mp4"), 64, 36, 500, 96, 1000};
    std::vector<double> progress;
    ASSERT_EQ(compress(request, &progress), CompressStatus::Succeeded) << error_;

    const QJsonObject report = ffprobe(file("fast_out.mp4"));
    const QJsonObject video = firstStream(report, QStringLiteral("video"));
    EXPECT_EQ(video.value("codec_name").toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value("profile").toString(), QStringLiteral("High"));
    EXPECT_EQ(video.value("width").toInt(), 64);
    EXPECT_EQ(video.value("height").toInt(), 36);
    EXPECT_EQ(video.value("nb_read_frames").toString().toInt(), 30);  // every second one of 60
    const QJsonObject audio = firstStream(report, QStringLiteral("audio"));
    EXPECT_EQ(audio.value("codec_name").toString(), QStringLiteral("aac"));
    EXPECT_EQ(audio.value("sample_rate").toString(), QStringLiteral("48000"));
    EXPECT_EQ(audio.value("channels").toInt(), 2);
    // AAC is coded in blocks of 1024 samples, and one second at 48 kHz is 46.875 of them, so the
    // length cannot be expected to be exact.
    EXPECT_NEAR(report.value("format").toObject().value("duration").toString().toDouble(), 1.0, 0.1);

    // One progress value for each of the 30 written frames, not for the 60 that were in the
    // source.
    ASSERT_EQ(progress.size(), 30u);
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i], progress[i - 1]);
    }
    EXPECT_LE(progress.back(), 1.0);
    EXPECT_GT(progress.back(), 0.9);

    // Without a known duration there is nothing to measure progress against: the compression must
    // still succeed but report no value.
    request.durationMs = 0;
    ASSERT_EQ(compress(request, &progress), CompressStatus::Succeeded) << error_;
    EXPECT_TRUE(progress.empty());
}

TEST_F(FfmpegBackendTest, CompressionTurnsRotatedVideoUpright) {
    ASSERT_EQ(compress(CompressRequest{path("rotated.mp4"), path("upright.mp4"), 48, 96, 300, 96, 0}),
              CompressStatus::Succeeded)
        << error_;
    // Rotation 0 alone would also hold for a file that merely lost its display matrix. The size
    // and pixel checks below show that the picture itself was turned.
    EXPECT_EQ(ProbeVideo(backend_, path("upright.mp4")).rotation, 0);
    EXPECT_FALSE(ProbeVideo(backend_, path("upright.mp4")).hasAudio);
    int width = 0;
    int height = 0;
    const QByteArray grey = testing::firstFrameGrey(file("upright.mp4"), &width, &height);
    ASSERT_EQ(width, 48);
    ASSERT_EQ(height, 96);
    ASSERT_EQ(grey.size(), 48 * 96);
    // The grey picture has one byte per pixel and 48 per row, so row 4, column 43 is byte 235.
    EXPECT_GT(uchar(grey[4 * 48 + 43]), 200);  // the marker at the top right
    EXPECT_LT(uchar(grey[4 * 48 + 4]), 60);
}

TEST_F(FfmpegBackendTest, ACancelledCompressionLeavesNoFile) {
    const CompressRequest request{path("fast.mp4"), path("cancelled.mp4"), 64, 36, 500, 96, 1000};
    std::vector<double> progress;
    EXPECT_EQ(compress(request, &progress, 3), CompressStatus::Cancelled);
    EXPECT_EQ(error_, "");
    // Three values and no fourth: the flag raised in the third callback must take effect before
    // another frame is reported.
    EXPECT_EQ(progress.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(request.output));
}

TEST_F(FfmpegBackendTest, ThePluginAnswersOverItsChannels) {
    // The link joins two ends. The plug-in registers on the platform end, while the test's
    // channels speak from the app end as an application would.
    zt::engine::MessengerLink link;
    auto registrar = std::make_unique<zt::engine::PluginRegistrar>(
        QStringLiteral("ZantuDesktopVideoPluginCApi"), &link.platform(), nullptr);
    ZantuDesktopVideoPlugin::RegisterWithRegistrar(registrar.get());
    zt::engine::MethodChannel channel(&link.app(), QString::fromLatin1(kMethodChannelName));
    zt::engine::EventChannel events(&link.app(), QString::fromLatin1(kCompressChannelName));
    std::vector<zt::engine::EncodableValue> received;
    zt::engine::EventCallbacks callbacks;
    callbacks.onEvent = [&](const zt::engine::EncodableValue& event) { received.push_back(event); };
    // Listening is confirmed before the compression starts, so the early progress events have a
    // receiver.
    ASSERT_TRUE(zt::testing::await(events.listen({}, std::move(callbacks))).isSuccess());

    using zt::engine::EncodableMap;
    EXPECT_EQ(zt::testing::await(channel.invoke(QStringLiteral("encoders"))).value,
              zt::engine::EncodableValue(EncodableMap{{"video", "mf_h264"}, {"audio", "mf_aac"}}));
    const auto reply = zt::testing::await(
        channel.invoke(QStringLiteral("compress"), EncodableMap{{"input", file("fast.mp4")},
                                                                {"output", file("channel.mp4")},
                                                                {"width", 64},
                                                                {"height", 36},
                                                                {"durationMs", 1000}}));
    EXPECT_EQ(reply.value, zt::engine::EncodableValue(EncodableMap{{"ok", true}, {"cancelled", false}}));
    // Waits for the event count instead of reading it straight after the reply, so the test does
    // not depend on the events having arrived by then.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return received.size() == 30; }));
    EXPECT_TRUE(received.back().is<double>());
}

}  // namespace
}  // namespace zantu_desktop_video
