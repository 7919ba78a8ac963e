// The application's side of the video plug-in against a fake handler on the platform end of a
// messenger link: one probe serves every preparer call, the probe's type rule, a probe without
// "durationMs" never compresses, sound needs an AAC encoder, only real numbers reach onProgress,
// "busy" and cancelled compressions give no clip, a 0-byte poster is none, and `clean` removes every
// work folder. Then the real plug-in, registered in-process, prepares a 3 s 1080p clip into a
// fast-started MP4.

#include "zantu_desktop_video/desktop_video.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/binary_messenger.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "features/chat/video/mp4_boxes.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"
#include "video_plugin/testing/media_fixtures.h"
#include "video_plugin/zantu_desktop_video_plugin.h"
#include "zantu_desktop_video/desktop_video_compressor.h"

namespace zt {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodResult;
using testing::await;
using testing::spinUntil;

// Builds a valid probe answer of a 1920x1080 clip. Without a duration the key is left out
// altogether, which is different from a null entry though both read as none.
EncodableMap probeOf(std::optional<int64_t> durationMs, bool audio = true) {
    EncodableMap m{{"width", 1920}, {"height", 1080}, {"hasVideo", true}, {"hasAudio", audio},
                   {"h264", true},  {"aac", true},    {"mp4", true},      {"frameRate", 29.97}};
    if (durationMs) {
        m[EncodableValue("durationMs")] = *durationMs;
    }
    return m;
}

// Gives an empty string when the entry is missing or is no text.
QString text(const EncodableMap& m, const char* key) {
    const EncodableValue* v = engine::findValue(m, QString::fromLatin1(key));
    return v && v->getIf<QString>() ? *v->getIf<QString>() : QString();
}

// The plug-in's end of both channels, answering as the test sets it up.
struct FakePlugin {
    // Declared first because both channels are built on its platform end. Members are initialised
    // in order of declaration and destroyed in reverse, so the link also outlives them.
    engine::MessengerLink link;
    engine::MethodChannel channel{&link.platform(), QString::fromLatin1(kDesktopVideoChannel)};
    engine::EventChannel events{&link.platform(), QString::fromLatin1(kDesktopVideoCompressChannel)};
    // Set while the application listens and null otherwise; a test pushes progress events through
    // it.
    std::unique_ptr<engine::EventSink> sink;
    // Holds method names together with "listen" and "cancel" in order of arrival, which lets a
    // test check the order across both channels.
    QStringList calls;
    QList<EncodableMap> compressArgs;
    EncodableValue probe = probeOf(3000);
    EncodableValue encoders = EncodableMap{{"video", "mf_h264"}, {"audio", "mf_aac"}};
    // Answers a compress call; the default writes the output and answers ok.
    std::function<void(const EncodableMap&, MethodResult)> onCompress = [](const EncodableMap& args,
                                                                           MethodResult result) {
        QFile out(text(args, "output"));
        out.open(QIODevice::WriteOnly);
        // These 1234 bytes are what the tests later expect as the size of the prepared file.
        out.write(QByteArray(1234, 'v'));
        result.success(EncodableMap{{"ok", true}});
    };
    // A hundred bytes that are no picture: enough to count as a written poster, but not decodable.
    QByteArray posterBytes = QByteArray(100, 'j');

    // The handlers capture this, so the object has to stay at the address where it was built.
    FakePlugin() {
        engine::StreamHandler handler;
        handler.onListen = [this](const EncodableValue&, std::unique_ptr<engine::EventSink> s) {
            sink = std::move(s);
            calls << QStringLiteral("listen");
            // An empty optional means that no error is reported for the request to listen.
            return std::optional<engine::MethodError>();
        };
        handler.onCancel = [this](const EncodableValue&) {
            sink.reset();
            calls << QStringLiteral("cancel");
            return std::optional<engine::MethodError>();
        };
        events.setStreamHandler(std::move(handler));
        channel.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
            calls << call.method;
            const auto* args = call.arguments.getIf<EncodableMap>();
            if (call.method == QLatin1String("probe")) {
                result.success(probe);
            } else if (call.method == QLatin1String("encoders")) {
                result.success(encoders);
            } else if (call.method == QLatin1String("compress")) {
                // DesktopVideo sends a map with compress and poster, so the pointer is
                // dereferenced without a check in these two branches.
                compressArgs << *args;
                // The result is handed on instead of being answered here, so a test can keep it
                // and finish the compression later.
                onCompress(*args, result);
            } else if (call.method == QLatin1String("poster")) {
                QFile out(text(*args, "output"));
                out.open(QIODevice::WriteOnly);
                out.write(posterBytes);
                result.success(true);
            } else if (call.method == QLatin1String("compressCancel")) {
                // A success without a value is enough, because cancelCompress ignores the value.
                result.success();
            } else {
                result.notImplemented();
            }
        });
    }
    DesktopVideo video() { return DesktopVideo(&link.app()); }
};

// Gives each test a fake plug-in, an empty cache folder and one compressor. The order of the
// members matters: the compressor is built from the plug-in's link and the folder's path, and the
// input path from the folder.
class DesktopVideoTest : public ::testing::Test {
protected:
    FakePlugin plugin;
    QTemporaryDir cache;
    DesktopVideoCompressor compressor{plugin.video(), cache.path()};
    QString input = cache.filePath(QStringLiteral("input.mp4"));

    // The input only has to exist with some length. The fake never reads it, so its content need
    // not be a video.
    void SetUp() override {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'i'));
    }
    // Matches the names that makeWorkFolder gives, so the input file in the same folder is not
    // counted.
    QStringList workFolders() const {
        return QDir(cache.path()).entryList({QStringLiteral("zantu_video_*")}, QDir::Dirs);
    }
};

TEST(DesktopVideoProbeTest, ReadsTheAnswerByItsTypeRule) {
    const auto full = DesktopVideoProbe::fromMap(probeOf(2500, false));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->duration, std::chrono::milliseconds(2500));
    EXPECT_EQ(full->width, 1920);
    EXPECT_TRUE(full->hasVideo && !full->hasAudio && full->h264 && full->aac && full->mp4);

    // An empty map is still an answer and gives a probe with defaults, while the null value
    // further down gives none.
    const auto bare = DesktopVideoProbe::fromMap(EncodableMap{});
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->duration);
    EXPECT_EQ(bare->width, 0);
    EXPECT_FALSE(bare->hasVideo || bare->mp4);
    EXPECT_FALSE(DesktopVideoProbe::fromMap(EncodableValue()));

    // Each round spoils one entry of an otherwise valid map, so only that key can cause the throw.
    // The values are near misses: a number sent as text, 1 for a bool and 2.5 for a whole number.
    for (const auto& [key, value] :
         {std::pair{"durationMs", EncodableValue("3000")}, std::pair{"hasVideo", EncodableValue(1)},
          std::pair{"width", EncodableValue(2.5)}, std::pair{"frameRate", EncodableValue("30")}}) {
        EncodableMap m = probeOf(1000);
        m[EncodableValue(key)] = value;
        EXPECT_THROW(DesktopVideoProbe::fromMap(m), std::runtime_error) << key;
    }
}

TEST_F(DesktopVideoTest, OnePreparationProbesOnceAndSendsTheStepsSizes) {
    VideoPreparer preparer(std::make_unique<DesktopVideoCompressor>(plugin.video(), cache.path()), 52428800,
                           std::chrono::seconds(120), VideoPreparer::HevcTest(), VideoHost::computer);
    const PreparedVideo prepared = await(preparer.prepare(input, {}));
    // Preparing asks the backend several questions about this file; one probe call shows that the
    // remembered answer served them all.
    EXPECT_EQ(plugin.calls.count(QStringLiteral("probe")), 1);
    ASSERT_EQ(plugin.compressArgs.size(), 1);
    const EncodableMap& args = plugin.compressArgs.front();
    // The 1920x1080 source is scaled to 1280x720, which keeps its 16:9 shape.
    EXPECT_EQ(*engine::findValue(args, QStringLiteral("width")), EncodableValue(1280));
    EXPECT_EQ(*engine::findValue(args, QStringLiteral("height")), EncodableValue(720));
    EXPECT_EQ(*engine::findValue(args, QStringLiteral("videoKbps")), EncodableValue(3500));
    EXPECT_EQ(*engine::findValue(args, QStringLiteral("durationMs")), EncodableValue(3000));
    EXPECT_EQ(*engine::findValue(args, QStringLiteral("hasAudio")), EncodableValue(true));
    // The size is that of the fake's output. Those bytes are no MP4, so this also shows that the
    // fast start need not succeed for the clip to be returned.
    EXPECT_EQ(prepared.sizeBytes, 1234);
    // This is the probe's duration passed through, since the fake output has none of its own.
    EXPECT_EQ(prepared.durationMs, 3000);
    ASSERT_TRUE(prepared.poster);
    EXPECT_TRUE(prepared.poster->endsWith(QStringLiteral("/poster.jpg")));
    // The poster is no picture here, so its size is unknown; the video still goes.
    EXPECT_FALSE(prepared.posterWidth);
    // Listening started before the compress call and stopped after its answer.
    const qsizetype listen = plugin.calls.indexOf(QStringLiteral("listen"));
    EXPECT_LT(listen, plugin.calls.indexOf(QStringLiteral("compress")));
    EXPECT_GT(plugin.calls.indexOf(QStringLiteral("cancel")),
              plugin.calls.indexOf(QStringLiteral("compress")));
    await(preparer.clean());
    EXPECT_TRUE(workFolders().isEmpty());
}

TEST_F(DesktopVideoTest, NoDurationMeansNoCompressCall) {
    plugin.probe = probeOf(std::nullopt);
    // This first question fills the remembered probe. A probe without a duration is still a probe,
    // so the compress below uses it and the count stays at 1.
    EXPECT_FALSE(await(compressor.lengthOf(input)));
    EXPECT_FALSE(await(compressor.compress(input, VideoStep::p720, {})));
    EXPECT_FALSE(plugin.calls.contains(QStringLiteral("compress")));
    EXPECT_EQ(plugin.calls.count(QStringLiteral("probe")), 1);
}

TEST_F(DesktopVideoTest, SoundNeedsAnAacEncoder) {
    // The audio entry is present but null, which has to count the same as a missing one.
    plugin.encoders = EncodableMap{{"video", "mf_h264"}, {"audio", EncodableValue()}};
    EXPECT_FALSE(await(compressor.canCompress(input)));
    // A new compressor is needed for each changed probe: the first one remembers its answer for
    // this path and would go on reporting sound.
    DesktopVideoCompressor silent(plugin.video(), cache.path());
    plugin.probe = probeOf(3000, false);
    EXPECT_TRUE(await(silent.canCompress(input)));
    // A null answer is not a map, so it means no encoders at all, even for the silent clip.
    plugin.encoders = EncodableValue();
    DesktopVideoCompressor none(plugin.video(), cache.path());
    EXPECT_FALSE(await(none.canCompress(input)));
}

TEST_F(DesktopVideoTest, OnlyRealNumbersReachOnProgress) {
    std::optional<MethodResult> held;
    // Keeping the result leaves the compress call unanswered, so the test can send events while it
    // is in flight.
    plugin.onCompress = [&](const EncodableMap&, MethodResult result) { held = result; };
    QList<double> progress;
    // The outer optional tells whether compress has returned; the inner one is what it returned. A
    // plain optional could not tell "still running" from "no clip".
    std::optional<std::optional<CompressedClip>> clip;
    // The lambda captures nothing and gets everything as parameters. The closure is gone at the
    // end of this statement while the coroutine still runs, so captures would dangle, but
    // parameters live in the coroutine frame. The references stay valid because the test waits for
    // the clip before its locals go.
    async::detach(
        [](DesktopVideoCompressor& c, QString in, QList<double>& p,
           std::optional<std::optional<CompressedClip>>& out) -> QCoro::Task<> {
            out = co_await c.compress(in, VideoStep::p540, [&p](double f) { p << f; });
        }(compressor, input, progress, clip),
        QStringLiteral("test"));
    // Both are needed before going on: the held result to finish the call and the sink to send
    // events.
    ASSERT_TRUE(spinUntil([&] { return held.has_value() && plugin.sink; }));
    // Of the five values sent, the whole numbers 0 and 1 and the text "0.5" are dropped; 0.25 and
    // 0.75 get through.
    plugin.sink->success(EncodableValue(0));
    plugin.sink->success(EncodableValue(0.25));
    plugin.sink->success(EncodableValue(1));
    plugin.sink->success(EncodableValue("0.5"));
    plugin.sink->success(EncodableValue(0.75));
    // The value sent last is one that passes, so seeing two entries means waiting for the end of
    // the series and not just for its start.
    ASSERT_TRUE(spinUntil([&] { return progress.size() == 2; }));
    // The job wrote nothing: a done answer without its file is no clip.
    held->success(EncodableMap{{"ok", true}});
    ASSERT_TRUE(spinUntil([&] { return clip.has_value(); }));
    // Comparing the whole list also checks the order of the two values.
    EXPECT_EQ(progress, (QList<double>{0.25, 0.75}));
    EXPECT_FALSE(*clip);
}

// Covers four ways to end without a video. The error response travels as an exception out of
// DesktopVideo and is caught by the compressor; the other three come back as ordinary answers, and
// the null one takes the default result, failed.
TEST_F(DesktopVideoTest, BusyFailedAndCancelledCompressionsGiveNoClip) {
    struct Case {
        const char* name;
        std::function<void(MethodResult)> answer;
    };
    const Case cases[] = {
        {"busy",
         [](MethodResult r) { r.error(QStringLiteral("busy"), QStringLiteral("already compressing")); }},
        {"failed",
         [](MethodResult r) {
             r.success(EncodableMap{{"ok", false}, {"error", "write video (0x1)"}});
         }},
        {"cancelled",
         [](MethodResult r) {
             r.success(EncodableMap{{"ok", false}, {"cancelled", true}});
         }},
        {"null answer", [](MethodResult r) { r.success(); }},
    };
    for (const Case& c : cases) {
        // The handler refers to the current case by reference, which is fine because it is
        // replaced in each round and used only within the await below.
        plugin.onCompress = [&](const EncodableMap&, MethodResult r) { c.answer(r); };
        EXPECT_FALSE(await(compressor.compress(input, VideoStep::p480, {}))) << c.name;
        EXPECT_FALSE(plugin.events.isListening() && plugin.sink) << c.name;
    }
    // Each attempt made its own folder; clean removes them all.
    EXPECT_EQ(workFolders().size(), 4);
    await(compressor.clean());
    EXPECT_TRUE(workFolders().isEmpty());
}

// Checks that a cancel during a compression surfaces as VideoFailure::cancelled and not as a
// general failure.
TEST_F(DesktopVideoTest, CancellingDuringACompressionEndsInCancelled) {
    std::optional<MethodResult> held;
    plugin.onCompress = [&](const EncodableMap&, MethodResult result) { held = result; };
    // Shared so that the detached coroutine owns the preparer as well while the test calls cancel
    // on it.
    auto preparer = std::make_shared<VideoPreparer>(
        std::make_unique<DesktopVideoCompressor>(plugin.video(), cache.path()), 52428800,
        std::chrono::seconds(120), VideoPreparer::HevcTest(), VideoHost::computer);
    std::optional<VideoFailure> failure;
    async::detach(
        [](std::shared_ptr<VideoPreparer> p, QString in, std::optional<VideoFailure>& out) -> QCoro::Task<> {
            // The exception is caught inside the coroutine and its reason stored, since the test
            // cannot catch what is thrown in a detached task.
            try {
                co_await p->prepare(in, {});
            } catch (const VideoPrepareException& e) {
                out = e.failure();
            }
        }(preparer, input, failure),
        QStringLiteral("test"));
    // Once the result is held, prepare is suspended inside the compress call, which is the moment
    // this test is about.
    ASSERT_TRUE(spinUntil([&] { return held.has_value(); }));
    await(preparer->cancel());
    EXPECT_TRUE(plugin.calls.contains(QStringLiteral("compressCancel")));
    // The cancel call alone does not end the compression. The plug-in's own answer does, as with a
    // real job that stops a little later.
    held->success(EncodableMap{{"ok", false}, {"cancelled", true}});
    ASSERT_TRUE(spinUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, VideoFailure::cancelled);
    // A single compress call shows that no further step was tried after the cancel.
    EXPECT_EQ(plugin.compressArgs.size(), 1);
}

TEST_F(DesktopVideoTest, AnEmptyPosterIsNoPoster) {
    // The fake still answers true and creates the file, so only the size check can turn this
    // poster down.
    plugin.posterBytes.clear();
    EXPECT_FALSE(await(compressor.poster(input)));
    // Ten bytes are accepted although they are no picture: poster checks that something was
    // written, not that it can be decoded. The second call writes to the same path, because the
    // work folder is kept between the two.
    plugin.posterBytes = QByteArray(10, 'j');
    EXPECT_TRUE(await(compressor.poster(input)));
}

TEST_F(DesktopVideoTest, WithoutThePlugInNothingCanBeRead) {
    // No handler is set on the platform end, so the calls come back unsuccessful and DesktopVideo
    // throws.
    engine::MessengerLink bare;
    DesktopVideoCompressor missing(DesktopVideo(&bare.app()), cache.path());
    EXPECT_FALSE(await(missing.lengthOf(input)));
    EXPECT_FALSE(await(missing.canCompress(input)));
    // Gives none instead of throwing, because the missing probe ends the method before it looks at
    // the file.
    EXPECT_FALSE(await(missing.sendableAsIs(input)));
    // The folder is made before the plug-in is asked, so this failed poster leaves an empty work
    // folder in the cache.
    EXPECT_FALSE(await(missing.poster(input)));
}

TEST(DesktopVideoEndToEndTest, TheRealPlugInPreparesA1080pClipIntoAFastStartedMp4) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.mp4"));
    QString errors;
    // Makes a 3 s clip with a test picture and a 440 Hz tone. The ffmpeg used has to include the
    // libx264 encoder, and its error output is printed when the command fails.
    ASSERT_TRUE(zantu_desktop_video::testing::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30:duration=3", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
         "-c:a", "aac", "-shortest", source},
        &errors))
        << errors.toStdString();
    engine::MessengerLink link;
    engine::PluginRegistrar registrar(QStringLiteral("ZantuDesktopVideoPluginCApi"), &link.platform(),
                                      nullptr);
    // Registers the plug-in on the platform end, where the other tests have the fake, so the
    // application's side runs unchanged.
    zantu_desktop_video::ZantuDesktopVideoPlugin::RegisterWithRegistrar(&registrar);

    VideoPreparer preparer(std::make_unique<DesktopVideoCompressor>(DesktopVideo(&link.app()), dir.path()),
                           52428800, std::chrono::seconds(120), isHevcVideo, VideoHost::computer);
    QList<double> progress;
    // The callback refers to the list above, which outlives the awaited call.
    const PreparedVideo prepared = await(preparer.prepare(source, [&](double f) { progress << f; }));
    EXPECT_FALSE(progress.isEmpty());
    // The duration comes from probing the source. Encoded picture and sound need not end at
    // exactly 3 s, hence the margin of 100 ms.
    EXPECT_NEAR(double(prepared.durationMs.value_or(0)), 3000, 100);
    ASSERT_TRUE(prepared.poster);
    // The 1920x1080 picture limited to a longer side of 640 is divided by 3, which gives 640x360.
    // These numbers come from decoding the poster, so they also prove that it is a readable image.
    EXPECT_EQ(prepared.posterWidth, 640);
    EXPECT_EQ(prepared.posterHeight, 360);

    QFile out(prepared.file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    // Holds because the size is taken after the fast start, when the file has its final form.
    EXPECT_EQ(bytes.size(), prepared.sizeBytes);
    // The index (moov) has to precede the media data (mdat), so that a player can start before it
    // has the whole file.
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
    // ffprobe reads the output independently of the plug-in, so the size checked below does not
    // rest on the plug-in's own report.
    const QJsonObject report = zantu_desktop_video::testing::ffprobe(prepared.file);
    const QJsonObject video = zantu_desktop_video::testing::firstStream(report, QStringLiteral("video"));
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 1280);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 720);
    await(preparer.clean());
    // The output lies in a work folder and goes with it; the source lies beside that folder and is
    // not touched.
    EXPECT_FALSE(QFile::exists(prepared.file));
}

}  // namespace
}  // namespace zt
