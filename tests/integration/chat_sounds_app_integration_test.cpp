// The chat sounds in the whole application against the stand-in, in a real window: a new message
// from another user in the chat on screen plays the receive sound once, the same message again and
// the user's own and a system message play nothing, the first send of an outbox entry plays the send
// sound, and with the window hidden to the tray nothing plays. The sound players
// the root's chat-sound player makes are recording ones.

#include <gtest/gtest.h>

#include <QApplication>

#include "core/services/current_chat_service.h"
#include "core/services/outbox_service.h"
#include "features/chat/media/chat_media_services.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/voice_events.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class RecordingSound final : public media::SoundPlayer {
public:
    RecordingSound(QString id, QStringList& played) : id_(std::move(id)), played_(played) {}
    void setSource(const QUrl& source) override { source_ = source; }
    void stop() override {}
    void resume() override { played_.append(id_ + u' ' + source_.toString()); }

private:
    QString id_;
    QUrl source_;
    QStringList& played_;
};

class ChatSoundsAppTest : public zt::testing::WholeAppTest {
protected:
    void SetUp() override {
        WholeAppTest::SetUp();
        previous_ = AudioPlayersChatSoundPlayer::defaultFactory();
        AudioPlayersChatSoundPlayer::defaultFactory() = [this](const QString& id) {
            return std::make_unique<RecordingSound>(id, played_);
        };
    }
    void TearDown() override {
        CurrentChatService::instance().leaveChat(this);
        WholeAppTest::TearDown();
        AudioPlayersChatSoundPlayer::defaultFactory() = previous_;
    }

    // Sends the frames, then gives the app a moment to hear them: true when that many sounds are
    // played by then.
    bool deliver(const QList<QJsonObject>& messages, qsizetype sounds) {
        for (const QJsonObject& m : messages)
            if (fake::sendNewMessage(service_, m) == 0)
                return false;
        spinUntil([&] { return played_.size() > sounds; }, 1000);
        return played_.size() == sounds;
    }
    // Real time passes (the receive sounds' 1.5 s window runs on the app's clock).
    static void pause(int ms) {
        spinUntil([] { return false; }, ms);
    }

    QStringList played_;
    AudioPlayersChatSoundPlayer::Factory previous_;
};

TEST_F(ChatSoundsAppTest, ReceiveOnceSendOnFirstSendAndSilenceInTheTray) {
    signInEarlier();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(900, 700);
    view().show();
    QApplication::setActiveWindow(&view());
    ASSERT_TRUE(spinUntil([] { return appLifecycleNow() == AppLifecycleState::resumed; }, 5000));
    ASSERT_TRUE(spinUntil([] { return locator::locator().isRegistered<ChatSounds>(); }, 5000));
    ChatSounds& sounds = locator::locator().get<ChatSounds>();
    ASSERT_TRUE(spinUntil([&] { return sounds.account().has_value(); }, 10000)) << "never signed in";
    ASSERT_TRUE(spinUntil([&] { return !service_.sockets().clients().isEmpty(); }, 10000)) << "no socket";

    const QString chat = u"chat_sounds_1"_s;
    CurrentChatService::instance().enterChat(chat, {}, this);

    const QString receive = u"chat_sound_receive qrc:/assets/sounds/chat_receive.wav"_s;
    ASSERT_GT(fake::sendNewMessage(service_, fake::newMessageFrom(chat, u"m1"_s, u"u_mira"_s)), 0);
    ASSERT_TRUE(spinUntil([&] { return !played_.isEmpty(); }, 5000));
    EXPECT_EQ(played_, QStringList{receive});
    pause(1600);  // past the 1.5 s window: only the rules below keep these silent
    EXPECT_TRUE(deliver({fake::newMessageFrom(chat, u"m1"_s, u"u_mira"_s),               // heard again
                         fake::newMessageFrom(chat, u"m2"_s, user_->sub),                // the user's own
                         fake::newMessageFrom(chat, u"m3"_s, u"u_mira"_s, u"system"_s),  // a system line
                         fake::newMessageFrom(u"chat_other"_s, u"m4"_s, u"u_mira"_s)},   // not on screen
                        1))
        << played_.join(u", ").toStdString();

    OutboxService& outbox = locator::locator().get<OutboxService>();
    OutboxEntry entry;
    entry.tempId = OutboxEntry::newTempId();
    entry.chatId = chat;
    entry.content = u"hello"_s;
    entry.messageType = u"ic"_s;
    entry.createdAt = QDateTime::currentDateTime();
    ASSERT_TRUE(outbox.enqueue(entry));
    ASSERT_TRUE(spinUntil([&] { return played_.size() == 2; }, 10000));
    EXPECT_EQ(played_.last(), u"chat_sound_send qrc:/assets/sounds/chat_send.wav"_s);

    // Hidden to the tray: the socket stays, the sounds keep silent.
    view().hide();
    ASSERT_TRUE(spinUntil([] { return appLifecycleNow() == AppLifecycleState::hidden; }, 5000));
    pause(1600);
    EXPECT_TRUE(deliver({fake::newMessageFrom(chat, u"m5"_s, u"u_mira"_s)}, 2));
}

}  // namespace
}  // namespace zt
