// The sound module's loading: making the players, the recorder and the sound loads nothing (the start
// maps no Qt Multimedia library); the first use loads the module built beside the tests; a module that
// cannot be loaded fails every use with its reason (an error signal, a throw, a video's error), and
// nothing crashes.

#include "libs/media/media_module_loader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <stdexcept>

#include "libs/media/audio_player.h"
#include "libs/media/audio_recorder.h"
#include "libs/media/video_player.h"
#include "testing/support/test_support.h"

namespace zt::media {
namespace {

// Each test names its module first and leaves the process's default behind it.
class MediaModuleLoaderTest : public ::testing::Test {
protected:
    void TearDown() override { useMediaModuleAt({}); }
};

std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no throw)";
}

TEST_F(MediaModuleLoaderTest, ABrokenModuleFailsEveryUseWithItsReason) {
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath(QStringLiteral("libzt_media_qt.so"));
    QFile f(notALibrary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    f.close();
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing/libzt_media_qt.so"))},
        {"not a library", notALibrary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useMediaModuleAt(c.path);

        // Made, not used: nothing is loaded yet.
        QtAudioPlayer player;
        QtSoundPlayer sound;
        std::unique_ptr<QtAudioRecorder> recorder = QtAudioRecorder::create();
        EXPECT_FALSE(mediaModuleRequested());

        QSignalSpy errors(&player, &AudioPlayer::error);
        player.setSource(QUrl(QStringLiteral("https://example.com/voice.m4a")));
        player.resume();
        EXPECT_TRUE(mediaModuleRequested());
        EXPECT_EQ(mediaModule().module, nullptr);
        EXPECT_FALSE(mediaModule().error.isEmpty());
        EXPECT_FALSE(player.playing());
        ASSERT_TRUE(errors.wait(2000));
        EXPECT_TRUE(
            errors.first().first().toString().startsWith(QStringLiteral("The audio could not be played: ")))
            << errors.first().first().toString().toStdString();

        EXPECT_NE(messageOf([&] {
                      sound.setSource(QUrl(QStringLiteral("qrc:/assets/sounds/chat_send.wav")));
                  }).find("The sound could not be played: the sound module"),
                  std::string::npos);
        EXPECT_THROW(sound.resume(), std::runtime_error);
        sound.stop();

        EXPECT_NE(messageOf([&] {
                      zt::testing::await(recorder->startStream({}));
                  }).find("Recording is unavailable"),
                  std::string::npos);
        EXPECT_THROW(zt::testing::await(recorder->start({}, dir.filePath(QStringLiteral("clip.m4a")))),
                     std::runtime_error);
        EXPECT_THROW(zt::testing::await(recorder->listInputDevices()), std::runtime_error);
        EXPECT_FALSE(zt::testing::await(recorder->isEncoderSupported(AudioEncoder::aacLc)));
        EXPECT_EQ(zt::testing::await(recorder->stop()), std::nullopt);
        zt::testing::await(recorder->dispose());

        QtVideoPlayer video(QUrl(QStringLiteral("https://example.com/clip.mp4")));
        QSignalSpy changed(&video, &QtVideoPlayer::changed);
        EXPECT_TRUE(video.error().startsWith(QStringLiteral("The video could not be played: ")));
        EXPECT_FALSE(video.loaded());
        EXPECT_TRUE(video.frame().isNull());
        video.play();
        EXPECT_FALSE(video.playing());
        EXPECT_TRUE(changed.wait(2000));
    }
}

TEST_F(MediaModuleLoaderTest, TheModuleBuiltBesideTheProgramLoadsOnceOnFirstUse) {
    useMediaModuleAt({});
    EXPECT_FALSE(mediaModuleRequested());
    EXPECT_TRUE(QFile::exists(mediaModulePath())) << mediaModulePath().toStdString();
    const MediaModuleLoad& loaded = mediaModule();
    ASSERT_NE(loaded.module, nullptr) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.error.isEmpty());
    EXPECT_TRUE(mediaModuleRequested());
    // A second load of the same file gives the module already there.
    EXPECT_EQ(loadMediaModule(mediaModulePath()).module, loaded.module);
}

}  // namespace
}  // namespace zt::media
