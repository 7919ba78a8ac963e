/*
 * Drives the plug-in through real channels over an in-process messenger link, mostly with the
 * scripted backend in place of real media. The fixture builds the backend, the posting hook and
 * the registrar; tests then call methods as the app side would and compare whole replies. Timing
 * is controlled instead of guessed: a gate stops a worker inside a backend call, and the posting
 * hook can hold back finished results. The test thread is also the UI thread, so waiting has to
 * keep the event loop turning, which `await` and `spinUntil` do.
 */
#include "video_plugin/zantu_desktop_video_plugin.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>

#include "engine/binary_messenger.h"
#include "libs/async/ui_thread.h"
#include "testing/support/test_support.h"
#include "video_plugin/testing/fake_media_backend.h"
#include "video_plugin/zantu_desktop_video_plugin_c_api.h"

namespace zantu_desktop_video {
namespace {

using testing::FakeMediaBackend;
using testing::FakeRead;
using testing::FakeScript;
using zt::engine::EncodableList;
using zt::engine::EncodableMap;
using zt::engine::EncodableValue;
using zt::engine::MethodResponse;
using zt::testing::await;
using zt::testing::spinUntil;

// One second in units of 100 nanoseconds, the unit of the scripts' durations and timestamps.
constexpr int64_t kSecond = 10'000'000;

// A door a worker waits at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The arrival is counted under the lock before blocking, so a test that sees it knows the
        // worker has reached the gate.
        ++waiting_;
        changed_.notify_all();
        // The gate stays open once opened, so a worker that comes later passes without blocking.
        changed_.wait(lock, [this] { return open_; });
    }
    bool someoneWaits() {
        std::lock_guard lock(mutex_);
        // The count never goes down, so this tells whether anyone has arrived so far, even if they
        // have since gone through.
        return waiting_ > 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

// Posts to the UI thread, or holds the tasks back while held.
class HeldPosts {
public:
    bool post(std::function<void()> task) {
        // Checking the flag and passing the task on happen under one lock, so a task cannot slip
        // between a hold and its release.
        std::lock_guard lock(mutex_);
        if (held_) {
            tasks_.push_back(std::move(task));
            // A held task counts as posted, so the worker carries on as if its result were on the
            // way.
            return true;
        }
        return zt::async::postToUiThread(std::move(task));
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    size_t heldCount() {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        // Held tasks are posted in their first order, and tasks from other threads wait for the
        // lock, so they queue up behind these.
        for (auto& task : tasks_) {
            zt::async::postToUiThread(std::move(task));
        }
        tasks_.clear();
    }

private:
    std::mutex mutex_;
    bool held_ = false;
    std::deque<std::function<void()>> tasks_;
};

NativeType videoStream(uint32_t width, uint32_t height, bool h264 = true) {
    NativeType type;
    type.major = MajorType::Video;
    type.h264 = h264;
    type.frameSize = FrameSize{width, height};
    // 30000/1001 is about 29.97 frames per second.
    type.frameRate = Ratio{30000, 1001};
    return type;
}

FakeScript clipScript() {
    FakeScript s;
    s.streams = {videoStream(16, 8)};
    s.duration100ns = kSecond;
    // The step is 333,333 units, and the loop stops below 5,000,000. That gives 16 frames, the
    // last one at 4,999,995, just under half a second, although the stated duration is a full
    // second.
    for (int64_t t = 0; t < kSecond / 2; t += kSecond / 30) {
        s.video.push_back(FakeRead{t});
    }
    return s;
}

class VideoPluginTest : public ::testing::Test {
protected:
    // Builds a fresh backend and plug-in; a test may call it again to change the script.
    void start(FakeScript script, bool failThreads = false) {
        backend_ = std::make_shared<FakeMediaBackend>(std::move(script));
        PluginServices services;
        services.backend = backend_;
        // The hook captures the shared pointer, not the fixture, because a detached worker may
        // still post after the test has ended.
        services.postToUiThread = [posts = posts_](std::function<void()> task) {
            return posts->post(std::move(task));
        };
        // In the usual case the starter stays empty, and the plug-in then fills in real threads.
        // The failing starter consults a flag on each call, so a test can switch threads back on
        // later.
        if (failThreads) {
            services.startThread = [this](std::function<void()> work, std::thread* thread) {
                if (threadsFail_) {
                    return false;
                }
                *thread = std::thread(std::move(work));
                return true;
            };
            threadsFail_ = true;
        }
        // The assignment destroys the previous registrar, and its plug-in with it, before the new
        // plug-in sets its handlers on the same link. The other order would let the old plug-in's
        // teardown come after the new registration.
        registrar_ = std::make_unique<zt::engine::PluginRegistrar>(
            QStringLiteral("ZantuDesktopVideoPluginCApi"), &link_.platform(), nullptr);
        ZantuDesktopVideoPlugin::RegisterWithRegistrar(registrar_.get(), std::move(services));
    }

    MethodResponse call(const QString& method, const EncodableValue& arguments = {}) {
        return await(channel_.invoke(method, arguments));
    }
    // The compress reply map, or an empty map when the reply is not a success with a map.
    EncodableMap compress(const EncodableValue& arguments) {
        const MethodResponse response = call(QStringLiteral("compress"), arguments);
        const auto* map = response.value.getIf<EncodableMap>();
        EXPECT_TRUE(response.isSuccess() && map != nullptr)
            << zt::engine::describe(response.value).toStdString();
        // The empty map lets the caller's own comparison fail as well, without reading through a
        // null pointer.
        return map != nullptr ? *map : EncodableMap{};
    }
    // The bit rates are left out, so the defaults of 3500 and 128 apply. With a duration of 0 no
    // progress is sent, which tests that count posted tasks rely on.
    EncodableMap compressArguments(int64_t durationMs = 0) {
        return EncodableMap{
            {"input", path("in.mp4")},  {"output", path("out.mp4")}, {"width", 16}, {"height", 8},
            {"durationMs", durationMs}, {"hasAudio", true}};
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    struct Listener {
        zt::engine::EventChannel channel;
        std::vector<EncodableValue> events;
        explicit Listener(zt::engine::BinaryMessenger* messenger)
            : channel(messenger, QString::fromLatin1(kCompressChannelName)) {}
        bool listen() {
            zt::engine::EventCallbacks callbacks;
            // The callback keeps a pointer to this object, so a listener must not be moved or
            // destroyed while events can still arrive.
            callbacks.onEvent = [this](const EncodableValue& event) { events.push_back(event); };
            return await(channel.listen(EncodableValue(), std::move(callbacks))).isSuccess();
        }
    };

    QTemporaryDir dir_;
    // Members are destroyed in reverse order, so the link has to be declared before the registrar
    // and the channel that use it.
    zt::engine::MessengerLink link_;
    std::shared_ptr<HeldPosts> posts_ = std::make_shared<HeldPosts>();
    std::shared_ptr<FakeMediaBackend> backend_;
    std::atomic<bool> threadsFail_{false};
    std::unique_ptr<zt::engine::PluginRegistrar> registrar_;
    zt::engine::MethodChannel channel_{&link_.app(), QString::fromLatin1(kMethodChannelName)};
};

// The only test that goes through the exported C function and the platform's own backend.
TEST(ZantuDesktopVideoPluginTest, RegistersBothChannelsAndGoesAwayWithItsRegistrar) {
    zt::engine::MessengerLink link;
    auto registrar = std::make_unique<zt::engine::PluginRegistrar>(
        QStringLiteral("ZantuDesktopVideoPluginCApi"), &link.platform(), nullptr);
    ZantuDesktopVideoPluginCApiRegisterWithRegistrar(registrar->ref());

    zt::engine::MethodChannel video(&link.app(), QString::fromLatin1(kMethodChannelName));
    const MethodResponse missing =
        await(video.invoke(QStringLiteral("probe"), EncodableMap{{"path", "/nonexistent/x.mp4"}}));
    EXPECT_TRUE(missing.isSuccess());
    // A file that cannot be opened is a normal answer with null, not an error.
    EXPECT_TRUE(missing.value.isNull());

    zt::engine::EventChannel compress(&link.app(), QString::fromLatin1(kCompressChannelName));
    EXPECT_TRUE(await(compress.listen(EncodableValue(), {})).isSuccess());
    EXPECT_TRUE(await(compress.cancel()).isSuccess());

    registrar.reset();
    // With the plug-in gone nobody handles the channel, so the call comes back as unavailable
    // instead of waiting forever.
    EXPECT_EQ(await(video.invoke(QStringLiteral("probe"))).kind, MethodResponse::Kind::Unavailable);
}

// Names are matched with their case, so "Probe" is unknown although "probe" exists. The missing
// audio encoder must appear as null, and a cancel with nothing running must succeed.
TEST_F(VideoPluginTest, AnswersEachMethodByItsExactName) {
    FakeScript s;
    s.encoders = {true, false};
    start(s);
    EXPECT_EQ(call(QStringLiteral("encoders")),
              MethodResponse::success(EncodableMap{{"video", "mf_h264"}, {"audio", EncodableValue()}}));
    EXPECT_EQ(call(QStringLiteral("compressCancel")), MethodResponse::success());
    EXPECT_EQ(call(QStringLiteral("Probe")).kind, MethodResponse::Kind::NotImplemented);
    EXPECT_EQ(call(QStringLiteral("transcode")).kind, MethodResponse::Kind::NotImplemented);
}

// Null, a list, a number and a string must each act like an empty map. Each method then gives its
// ordinary failure answer: null, false, or a map with an error text.
TEST_F(VideoPluginTest, ArgumentsThatAreNoMapCountAsEmpty) {
    start(clipScript());
    for (const EncodableValue& arguments :
         {EncodableValue(), EncodableValue(EncodableList{"a"}), EncodableValue(7), EncodableValue("x")}) {
        EXPECT_EQ(call(QStringLiteral("probe"), arguments), MethodResponse::success());
        EXPECT_EQ(call(QStringLiteral("poster"), arguments), MethodResponse::success(false));
        EXPECT_EQ(compress(arguments),
                  (EncodableMap{{"ok", false}, {"cancelled", false}, {"error", "open input (0x80070057)"}}));
    }
}

// The longer side is brought down to the limit and the shorter side follows: 1920x1080 with 640
// gives 640x360, because 1080 * 640 / 1920 is 360.
TEST_F(VideoPluginTest, MaxSideIsAnIntegerOf32BitsOr640) {
    FakeScript s = clipScript();
    s.streams = {videoStream(1920, 1080)};
    s.video = {FakeRead{0}};
    struct Case {
        EncodableValue maxSide;
        FrameSize decoded;
    } cases[] = {
        {EncodableValue(), {640, 360}},
        {EncodableValue(320.0), {640, 360}},                       // a double counts as missing
        {EncodableValue(int64_t{(1LL << 32) + 320}), {320, 180}},  // the low 32 bits count
        {EncodableValue(480), {480, 270}},
        {EncodableValue("320"), {640, 360}},
    };
    for (const Case& c : cases) {
        start(s);
        EncodableMap arguments{{"path", path("in.mp4")}, {"output", path("poster.jpg")}};
        // The null case stands for a key that is absent, so it is not put into the map.
        if (!c.maxSide.isNull()) {
            arguments.emplace("maxSide", c.maxSide);
        }
        EXPECT_EQ(call(QStringLiteral("poster"), arguments), MethodResponse::success(true));
        // The size is the one the poster routine requested from the reader, so it shows the limit
        // without looking at the picture.
        EXPECT_EQ(backend_->record().outputSize, c.decoded) << zt::engine::describe(c.maxSide).toStdString();
    }
}

TEST_F(VideoPluginTest, ProbeAnswersTheFirstStreamOfEachKind) {
    NativeType audio;
    audio.major = MajorType::Audio;
    audio.aac = false;
    NativeType laterAac = audio;
    laterAac.aac = true;
    FakeScript s;
    // The later H.264 and AAC streams are there to catch a mix-up: the reply must describe the
    // first video and the first audio stream, which are neither.
    s.streams = {videoStream(1920, 1080, false), audio, videoStream(640, 360, true), laterAac};
    // This is 123,459,999 units, or 12,345.9999 ms; the expected 12345 shows that the duration is
    // cut, not rounded.
    s.duration100ns = 12'345 * 10'000ull + 9999;
    start(s);
    // An MP4 file has "ftyp" in bytes 4 to 7. The literal is split because the hex escape would
    // otherwise take in the following "f", and the length is given because the text contains zero
    // bytes.
    std::ofstream(path("in.mp4").toStdString(), std::ios::binary)
        .write(
            "\0\0\0\x18"
            "ftypisom",
            12);
    EXPECT_EQ(call(QStringLiteral("probe"), EncodableMap{{"path", path("in.mp4")}}),
              MethodResponse::success(EncodableMap{{"durationMs", 12345},
                                                   {"width", 1920},
                                                   {"height", 1080},
                                                   {"hasVideo", true},
                                                   {"hasAudio", true},
                                                   {"h264", false},
                                                   {"aac", false},
                                                   {"mp4", true},
                                                   {"frameRate", 30000.0 / 1001.0}}));

    // Audio only, no duration, a file shorter than 8 bytes.
    FakeScript audioOnly;
    audioOnly.streams = {laterAac};
    start(audioOnly);
    // These 7 bytes stop one short of a full "ftyp", so the file must not count as MP4, and the
    // short read must not fail the probe.
    std::ofstream(path("short.m4a").toStdString(), std::ios::binary)
        .write(
            "\0\0\0\x08"
            "fty",
            7);
    // No video gives sizes of 0 and no "frameRate" key, while the unknown duration keeps its key
    // with null.
    EXPECT_EQ(call(QStringLiteral("probe"), EncodableMap{{"path", path("short.m4a")}}),
              MethodResponse::success(EncodableMap{{"durationMs", EncodableValue()},
                                                   {"width", 0},
                                                   {"height", 0},
                                                   {"hasVideo", false},
                                                   {"hasAudio", true},
                                                   {"h264", false},
                                                   {"aac", true},
                                                   {"mp4", false}}));
}

TEST_F(VideoPluginTest, CompressRepliesWithTheOutcome) {
    start(clipScript());
    EXPECT_EQ(compress(compressArguments()), (EncodableMap{{"ok", true}, {"cancelled", false}}));
    EXPECT_TRUE(backend_->record().finalized);

    FakeScript failing = clipScript();
    // The key names the step to fail, and the expected error text is that same name followed by
    // the code in hex.
    failing.failures["write video"] = static_cast<MediaResult>(0x8000ffffu);
    start(failing);
    EXPECT_EQ(compress(compressArguments()),
              (EncodableMap{{"ok", false}, {"cancelled", false}, {"error", "write video (0x8000ffff)"}}));
}

TEST_F(VideoPluginTest, ProgressReachesTheLatestListenerAsDoubles) {
    start(clipScript());
    EXPECT_EQ(compress(compressArguments(400)).at("ok"), EncodableValue(true));  // nobody listens: dropped
    // One progress event is expected per written frame, so this unheard first run supplies the
    // count for the second.
    const size_t frames = backend_->record().videoTimes.size();

    Listener first(&link_.app());
    ASSERT_TRUE(first.listen());
    Listener second(&link_.app());
    ASSERT_TRUE(second.listen());  // replaces the first
    EXPECT_EQ(compress(compressArguments(400)).at("ok"), EncodableValue(true));
    // The wait covers events that are still in the queue when the compress reply has already been
    // read.
    ASSERT_TRUE(spinUntil([&] { return second.events.size() == frames; }));
    EXPECT_TRUE(first.events.empty());
    double last = -1;
    for (const EncodableValue& event : second.events) {
        ASSERT_TRUE(event.is<double>()) << zt::engine::describe(event).toStdString();
        EXPECT_GE(*event.getIf<double>(), last);
        EXPECT_LE(*event.getIf<double>(), 1.0);
        last = *event.getIf<double>();
    }
    EXPECT_DOUBLE_EQ(*second.events.front().getIf<double>(), 0.0);  // a double even when whole
    // The script's last frame lies near 500 ms while the call states 400 ms, so the value has to
    // stop at 1.0 instead of running past it.
    EXPECT_DOUBLE_EQ(last, 1.0);

    // Without a duration there is no progress at all.
    const size_t before = second.events.size();
    EXPECT_EQ(compress(compressArguments(0)).at("ok"), EncodableValue(true));
    // Delivers what is still queued, so an unwanted event would show up in the count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(second.events.size(), before);
}

TEST_F(VideoPluginTest, BusyWhileACompressionRunsAndUntilItsReplyIsSent) {
    auto gate = std::make_shared<Gate>();
    FakeScript s = clipScript();
    s.beforeRead = [gate](StreamKind, size_t index) {
        // Stopping at the third read puts the worker in the middle of the job, with some frames
        // already handled.
        if (index == 2) {
            gate->wait();
        }
    };
    start(s);
    std::optional<MethodResponse> first;
    channel_.invoke(QStringLiteral("compress"), compressArguments(),
                    [&](const MethodResponse& response) { first = response; });
    ASSERT_TRUE(spinUntil([&] { return gate->someoneWaits(); }));

    const MethodResponse busy = call(QStringLiteral("compress"), compressArguments());
    EXPECT_EQ(busy.kind, MethodResponse::Kind::Error);
    EXPECT_EQ(busy.error.code, QStringLiteral("busy"));
    EXPECT_EQ(busy.error.message, QStringLiteral("already compressing"));
    EXPECT_TRUE(busy.error.details.isNull());

    // Finishing: the worker has posted its result, which has not arrived yet.
    posts_->hold();
    gate->open();
    // This call states no duration, so no progress is posted, and the one held task must be the
    // final result.
    ASSERT_TRUE(spinUntil([&] { return posts_->heldCount() == 1; }));
    // The worker's routine is over, but its reply has not been sent, so the plug-in must still
    // refuse. The refusal itself arrives because direct replies do not pass through the held
    // posts.
    EXPECT_EQ(call(QStringLiteral("compress"), compressArguments()).error.code, QStringLiteral("busy"));
    EXPECT_FALSE(first);

    posts_->release();
    ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
    EXPECT_EQ(*first, MethodResponse::success(EncodableMap{{"ok", true}, {"cancelled", false}}));
    // Shows that delivering the result cleared both the worker and the busy state.
    EXPECT_EQ(compress(compressArguments()).at("ok"), EncodableValue(true));  // idle again
}

TEST_F(VideoPluginTest, CompressCancelStopsTheRunningJob) {
    auto gate = std::make_shared<Gate>();
    FakeScript s = clipScript();
    s.beforeRead = [gate](StreamKind, size_t index) {
        if (index == 1) {
            gate->wait();
        }
    };
    start(s);
    std::optional<MethodResponse> reply;
    channel_.invoke(QStringLiteral("compress"), compressArguments(),
                    [&](const MethodResponse& response) { reply = response; });
    ASSERT_TRUE(spinUntil([&] { return gate->someoneWaits(); }));
    // The cancel is sent while the worker stands at the gate, so the flag is surely set before the
    // read goes on.
    EXPECT_EQ(call(QStringLiteral("compressCancel")), MethodResponse::success());
    gate->open();
    ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }));
    // A cancelled job carries no "error" key, and it is told apart from a failure by "cancelled"
    // alone.
    EXPECT_EQ(*reply, MethodResponse::success(EncodableMap{{"ok", false}, {"cancelled", true}}));
    EXPECT_FALSE(std::filesystem::exists(path("out.mp4").toStdString()));
}

TEST_F(VideoPluginTest, AWorkerThatCannotStartIsAnsweredAndLeavesThePluginUsable) {
    start(clipScript(), true);
    // One argument map serves all four methods, because each of them must fail on the thread
    // before its arguments matter.
    for (const char* method : {"encoders", "probe", "poster", "compress"}) {
        const MethodResponse response = call(QString::fromLatin1(method), compressArguments());
        EXPECT_EQ(response.kind, MethodResponse::Kind::Error) << method;
        EXPECT_EQ(response.error.code, QString::fromLatin1(kNoThreadCode)) << method;
    }
    threadsFail_ = false;
    // Compress was among the failed calls, so this also proves that a failed start does not leave
    // the plug-in busy.
    EXPECT_EQ(compress(compressArguments()).at("ok"), EncodableValue(true));
}

TEST_F(VideoPluginTest, ThreeProbesRunAtOnce) {
    auto gate = std::make_shared<Gate>();
    std::atomic<int> waiting{0};
    FakeScript s = clipScript();
    // The counter is captured by reference, which holds because the test waits for all three
    // replies before it returns.
    s.onRuntimeStart = [gate, &waiting] {
        ++waiting;
        gate->wait();
    };
    start(s);
    int replies = 0;
    for (int i = 0; i < 3; ++i) {
        channel_.invoke(QStringLiteral("probe"), EncodableMap{{"path", path("in.mp4")}},
                        [&](const MethodResponse& response) { replies += response.isSuccess() ? 1 : 0; });
    }
    // If the probes shared one thread, the first would block at the gate, the count would stay at
    // 1 and this wait would fail.
    ASSERT_TRUE(spinUntil([&] { return waiting == 3; }));  // all three inside their routine together
    gate->open();
    ASSERT_TRUE(spinUntil([&] { return replies == 3; }));
}

TEST_F(VideoPluginTest, AResultArrivingAfterThePluginIsGoneIsDropped) {
    auto gate = std::make_shared<Gate>();
    FakeScript s = clipScript();
    s.onRuntimeStart = [gate] { gate->wait(); };
    start(s);
    std::optional<MethodResponse> reply;
    channel_.invoke(QStringLiteral("probe"), EncodableMap{{"path", path("in.mp4")}},
                    [&](const MethodResponse& response) { reply = response; });
    ASSERT_TRUE(spinUntil([&] { return gate->someoneWaits(); }));
    // This returns while the probe is still at the gate, since the destructor does not wait for
    // detached workers.
    registrar_.reset();
    gate->open();
    // The worker's result finds no plug-in: the call is never answered with a result.
    ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }));
    // The posted task ends without using the reply it carries, and destroying that last copy makes
    // the channel answer with the dropped-reply code.
    EXPECT_EQ(reply->kind, MethodResponse::Kind::Error);
    EXPECT_EQ(reply->error.code, QString::fromLatin1(zt::engine::kReplyDroppedCode));
}

TEST_F(VideoPluginTest, DestroyingThePluginCancelsARunningCompression) {
    auto gate = std::make_shared<Gate>();
    std::atomic<int> reads{0};
    FakeScript s = clipScript();
    s.beforeRead = [gate, &reads](StreamKind, size_t) {
        // The second read blocks, so the job is certainly under way when the plug-in is destroyed.
        if (reads++ == 1) {
            gate->wait();
        }
    };
    start(s);
    std::optional<MethodResponse> reply;
    channel_.invoke(QStringLiteral("compress"), compressArguments(),
                    [&](const MethodResponse& response) { reply = response; });
    ASSERT_TRUE(spinUntil([&] { return gate->someoneWaits(); }));
    // The destructor blocks this thread in its join, so another thread has to open the gate. The
    // 20 ms give the destructor time to set the cancel flag first.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate->open();
    });
    registrar_.reset();  // sets the flag and waits for the worker
    opener.join();
    // The read at the gate is the second, and at most one more may follow before the flag is
    // noticed. An uncancelled run would go through all 16 frames.
    EXPECT_LE(reads.load(), 3);
    EXPECT_FALSE(std::filesystem::exists(path("out.mp4").toStdString()));
    ASSERT_TRUE(spinUntil([&] { return reply.has_value(); }));
    // The worker did post a final result, but it found no plug-in, so the caller sees a dropped
    // reply instead of "cancelled".
    EXPECT_EQ(reply->error.code, QString::fromLatin1(zt::engine::kReplyDroppedCode));
}

}  // namespace
}  // namespace zantu_desktop_video
