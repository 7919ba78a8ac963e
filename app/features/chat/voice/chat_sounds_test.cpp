// When the chat sounds play: a message heard twice sounds once, the 1.5 s window between receive
// sounds, every cause of silence (switched off, signed out, not in front, audio busy, own and system
// messages, another or a muted chat), a retried send, the switch kept per account and changed while
// signed out without storing, and the sound player that rebuilds a player after a failure.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/chat/media/chat_media_services.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// Plays nothing: each request is noted in the fixture's list, and the coroutine ends without
// suspending, so the order of the list is the order of the calls.
class RecordingPlayer final : public ChatSoundPlayer {
public:
    explicit RecordingPlayer(QList<ChatSound>& played) : played_(played) {}
    QCoro::Task<void> play(ChatSound sound) override {
        played_.append(sound);
        co_return;
    }

private:
    QList<ChatSound>& played_;
};

class ChatSoundsTest : public ::testing::Test {
public:  // the table of cases below arranges the fixture
    ChatSoundsTest() : prefs_(dir_.filePath(QStringLiteral("p.json"))) { build(); }

    // Replaces sounds_ with a new ChatSounds over the same prefs_, played_ and clock_, so stored
    // switches and recorded sounds carry over from the one before.
    void build(bool available = true) {
        ChatSounds::Options options;
        // The lambdas read the fixture's fields at each call, so a test can change inFront_,
        // busy_, viewing_ or muted_ without building again.
        options.appInFront = [this] { return inFront_; };
        options.audioBusy = [this] { return busy_; };
        options.clock = &clock_;
        options.available = available;
        sounds_ = std::make_unique<ChatSounds>([this](const QString& chat) { return muted_.contains(chat); },
                                               [this](const QString& chat) { return chat == viewing_; },
                                               std::make_unique<RecordingPlayer>(played_), prefs_, options);
    }

    // The defaults describe a message that may sound: sender u2 is not an account the tests sign
    // in, and chat c1 is the one viewing_ starts with.
    WebSocketMessagePayload message(const QString& id, const QString& from = QStringLiteral("u2"),
                                    const QString& type = QStringLiteral("ic")) const {
        WebSocketMessagePayload m;
        m.messageId = id;
        m.chatId = QStringLiteral("c1");
        m.userId = from;
        m.messageType = type;
        return m;
    }
    OutboxEntry entry(const QString& tempId, int attempts = 0) const {
        OutboxEntry e;
        e.tempId = tempId;
        e.attempts = attempts;
        return e;
    }

    // Declaration order matters: prefs_ opens a file inside dir_, and sounds_ comes last so that
    // it is destroyed before the preferences, clock and list it refers to.
    QTemporaryDir dir_;
    prefs::Preferences prefs_;
    async::FakeClock clock_;
    QList<ChatSound> played_;
    bool inFront_ = true;
    bool busy_ = false;
    QString viewing_ = QStringLiteral("c1");
    QSet<QString> muted_;
    std::unique_ptr<ChatSounds> sounds_;
};

// On the fake clock, m1 sounds at 0 ms, m2 is refused at 1499 and m3 sounds at 1500. The refused
// m2 does not restart the window, or m3 would be only 1 ms into it.
TEST_F(ChatSoundsTest, AMessageHeardTwiceSoundsOnceAndReceiveSoundsAreSpaced) {
    sounds_->signedIn(QStringLiteral("me"));
    EXPECT_TRUE(sounds_->heard(message(QStringLiteral("m1"))));
    EXPECT_FALSE(sounds_->heard(message(QStringLiteral("m1"))));  // again after a reconnection
    clock_.advance(1499);
    EXPECT_FALSE(sounds_->heard(message(QStringLiteral("m2"))));  // within 1.5 s
    clock_.advance(1);
    EXPECT_TRUE(sounds_->heard(message(QStringLiteral("m3"))));   // 1.5 s after the first
    EXPECT_FALSE(sounds_->heard(message(QStringLiteral("m2"))));  // kept as heard
    EXPECT_EQ(played_, (QList<ChatSound>{ChatSound::receive, ChatSound::receive}));
}

TEST_F(ChatSoundsTest, EveryCauseOfSilence) {
    struct Case {
        const char* name;
        std::function<void(ChatSoundsTest&)> arrange;
        WebSocketMessagePayload (*payload)(const ChatSoundsTest&);
    };
    const auto plain = [](const ChatSoundsTest& t) { return t.message(QStringLiteral("m")); };
    const Case cases[] = {
        {"signed out", [](ChatSoundsTest& t) { t.sounds_->reset(); }, plain},
        {"switched off", [](ChatSoundsTest& t) { zt::testing::await(t.sounds_->setEnabled(false)); }, plain},
        {"not in front", [](ChatSoundsTest& t) { t.inFront_ = false; }, plain},
        {"audio busy", [](ChatSoundsTest& t) { t.busy_ = true; }, plain},
        {"own message", [](ChatSoundsTest&) {},
         [](const ChatSoundsTest& t) { return t.message(QStringLiteral("m"), QStringLiteral("me")); }},
        {"system message", [](ChatSoundsTest&) {},
         [](const ChatSoundsTest& t) {
             return t.message(QStringLiteral("m"), QStringLiteral("u2"), QStringLiteral("SYSTEM"));
         }},
        {"another chat", [](ChatSoundsTest& t) { t.viewing_ = QStringLiteral("c9"); }, plain},
        {"muted chat", [](ChatSoundsTest& t) { t.muted_.insert(QStringLiteral("c1")); }, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        played_.clear();
        inFront_ = true;
        busy_ = false;
        viewing_ = QStringLiteral("c1");
        muted_.clear();
        build();
        sounds_->signedIn(QStringLiteral("me"));
        // arrange runs after signedIn(), since some rows need an account to act on: reset() signs
        // it out and setEnabled(false) turns its switch off.
        c.arrange(*this);
        EXPECT_FALSE(sounds_->heard(c.payload(*this)));
        EXPECT_TRUE(played_.isEmpty());
    }
    // Unavailable silences everything.
    build(false);
    sounds_->signedIn(QStringLiteral("me"));
    EXPECT_FALSE(sounds_->heard(message(QStringLiteral("x"))));
    EXPECT_FALSE(sounds_->sent(entry(QStringLiteral("t"))));
}

// Of four calls only the first sounds: temp_1 comes back with a known id, temp_2 has one attempt
// behind it, and temp_3 is new but the audio is busy. The list compared at the end must hold that
// single send.
TEST_F(ChatSoundsTest, TheFirstSendSoundsARetryDoesNot) {
    sounds_->signedIn(QStringLiteral("me"));
    EXPECT_TRUE(sounds_->sent(entry(QStringLiteral("temp_1"))));
    EXPECT_FALSE(sounds_->sent(entry(QStringLiteral("temp_1"))));     // seen before
    EXPECT_FALSE(sounds_->sent(entry(QStringLiteral("temp_2"), 1)));  // a retry
    busy_ = true;
    EXPECT_FALSE(sounds_->sent(entry(QStringLiteral("temp_3"))));
    EXPECT_EQ(played_, QList<ChatSound>{ChatSound::send});
}

// The order of steps tells the stored value, the default and the signed-out value apart: reset()
// brings the notifier back to true, a2 reads true although the notifier was just false, and a1
// then reads its stored false.
TEST_F(ChatSoundsTest, TheSwitchIsKeptPerAccountAndOnlyWhileSignedIn) {
    sounds_->signedIn(QStringLiteral("a1"));
    EXPECT_TRUE(sounds_->enabled().value());
    zt::testing::await(sounds_->setEnabled(false));
    EXPECT_EQ(prefs_.getBool(QStringLiteral("chat_sounds.a1")), false);
    sounds_->reset();
    EXPECT_TRUE(sounds_->enabled().value());
    zt::testing::await(sounds_->setEnabled(false));  // signed out: the notifier only
    EXPECT_FALSE(sounds_->enabled().value());
    EXPECT_EQ(prefs_.keys(), QStringList{QStringLiteral("chat_sounds.a1")});
    sounds_->signedIn(QStringLiteral("a2"));
    EXPECT_TRUE(sounds_->enabled().value());
    sounds_->signedIn(QStringLiteral("a1"));
    EXPECT_FALSE(sounds_->enabled().value());
    EXPECT_EQ(ChatSounds::prefsKey(QStringLiteral("x.y")), QStringLiteral("chat_sounds.x%2Ey"));
}

// 501 ids, m0 to m500, go into a set that holds 500, so the last one pushes out m0.
TEST_F(ChatSoundsTest, TheHeardSetKeepsTheNewest500) {
    sounds_->signedIn(QStringLiteral("me"));
    for (int i = 0; i < 501; ++i) {
        sounds_->heard(message(QStringLiteral("m%1").arg(i)));
        // A full window passes after each message, so spacing does not silence the next one, nor
        // the m0 heard after the loop.
        clock_.advance(1500);
    }
    EXPECT_TRUE(sounds_->heard(message(QStringLiteral("m0"))));     // dropped as the oldest
    EXPECT_FALSE(sounds_->heard(message(QStringLiteral("m500"))));  // still known
}

class FlakySound final : public media::SoundPlayer {
public:
    // Holds references to the test's locals, so setting fail there changes players that already
    // exist.
    FlakySound(int& resumes, bool& fail) : resumes_(resumes), fail_(fail) {}
    void setSource(const QUrl& source) override { source_ = source; }
    void stop() override {}
    void resume() override {
        // Throws before counting, so resumes holds successful starts only.
        if (fail_)
            throw std::runtime_error("device lost");
        ++resumes_;
    }
    QUrl source_;

private:
    int& resumes_;
    bool& fail_;
};

// The factory's calls are the evidence: receive, receive, send make two players and three resumes.
// The failed send then makes the next send call the factory again, for a third player with the
// send id.
TEST(AudioPlayersChatSoundPlayerTest, OnePlayerPerSoundRebuiltAfterAFailure) {
    QStringList made;
    int resumes = 0;
    bool fail = false;
    AudioPlayersChatSoundPlayer player([&](const QString& id) {
        made << id;
        return std::make_unique<FlakySound>(resumes, fail);
    });
    zt::testing::await(player.play(ChatSound::receive));
    zt::testing::await(player.play(ChatSound::receive));
    zt::testing::await(player.play(ChatSound::send));
    EXPECT_EQ(made, (QStringList{QStringLiteral("chat_sound_receive"), QStringLiteral("chat_sound_send")}));
    EXPECT_EQ(resumes, 3);
    fail = true;
    EXPECT_THROW(zt::testing::await(player.play(ChatSound::send)), std::runtime_error);
    fail = false;
    zt::testing::await(player.play(ChatSound::send));
    EXPECT_EQ(made.size(), 3);
    EXPECT_EQ(made.last(), QStringLiteral("chat_sound_send"));
    EXPECT_EQ(chatSoundAsset(ChatSound::send), QStringLiteral("sounds/chat_send.wav"));
}

TEST(ChatSoundAssetsTest, BothSoundsShipAsResources) {
    for (const ChatSound s : {ChatSound::send, ChatSound::receive}) {
        QFile f(QStringLiteral(":/assets/") + chatSoundAsset(s));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << chatSoundName(s).toStdString();
        const QByteArray bytes = f.readAll();
        // A WAV file starts with RIFF; the size check rules out a file that is little more than
        // its header.
        EXPECT_EQ(bytes.left(4), "RIFF");
        EXPECT_GT(bytes.size(), 4000);
    }
}

}  // namespace
}  // namespace zt
