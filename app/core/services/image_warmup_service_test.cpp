// The image warm-up over real local stores in memory and a decoder the test settles by hand: four
// decodes at a time (the fifth waits), one job per key, failed keys kept out until a reset, nothing
// recorded by a decode that ends after a reset, the 20 s time-out on a fake clock, the start-up pass,
// and the sources (web addresses only, the clamped background, active character pictures, the newest
// twelve attachments).

#include "core/services/image_warmup_service.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "core/images/app_images.h"
#include "core/images/images_test_support.h"
#include "core/services/http_service.h"
#include "core/services/media_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/chat/data/datasources/cache_test_support.h"
#include "features/chat/data/datasources/sqlite_chat_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_chat_participant_cache_data_source.h"
#include "features/chat/data/datasources/sqlite_message_cache_data_source.h"
#include "features/emojis/emoji_services.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using image_cache::ProviderPtr;
using testing::await;

// Built with the same size and ratio as the service uses under this fixture; a change to either in
// the service has to be made here too, or the lookups in gates_ miss.
QString thumbKey(const QString& url) {
    return *AppImages::keyOf(AppImages::avatar(url, 48, 1.0));
}

class ImageWarmupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The memory cache is one instance for the whole process, and a picture left by another
        // test would make enqueue skip its job.
        image_cache::ImageMemoryCache::instance().clear();
        // Notes the key in starting order, then waits on a gate that the test opens. It puts
        // nothing into the memory cache, so what keeps a key from a second decode here is the
        // service's own bookkeeping.
        warmup_.setDecoderForTests([this](ProviderPtr provider) -> QCoro::Task<bool> {
            const QString key = image_cache::keyOrIdentity(provider);
            started_.append(key);
            auto gate = std::make_shared<async::Completer<bool>>();
            // A second decode of the same key replaces the first gate here, which is why
            // everyGate_ keeps them all.
            gates_.insert(key, gate);
            everyGate_.push_back(gate);
            async::SharedResult<bool> wait = gate->result();
            // Past this wait only locals are used: captures live in the lambda object stored in
            // the service, not in the coroutine's frame.
            const bool ok = co_await wait;
            co_return ok;
        });
    }
    void TearDown() override {
        // Every decode still waiting ends here, also one whose key was decoded again since and one that
        // an ending decode starts: each waits on a gate its own frame keeps, so one left open would keep
        // that frame for ever.
        while (!everyGate_.empty()) {
            // The vector is swapped out before the loop because completing a gate can start the
            // next job, whose decoder appends to everyGate_ and would upset the iteration. The
            // outer loop then picks up those new gates.
            for (const auto& gate : std::exchange(everyGate_, {})) {
                gate->complete(true);
            }
        }
        image_cache::ImageMemoryCache::instance().clear();
    }

    // The key must belong to a decode that has started; for another key, value gives a null
    // pointer. Completing resumes the waiting run at once, so tests can check the counts on the
    // next line without an event loop.
    void finish(const QString& key, bool ok = true) { gates_.value(key)->complete(ok); }

    static Chat withThumb(const QString& id, const QString& url) {
        Chat c = cache_testing::chat(id, 1'700'000'000'000);
        c.thumbnail = url;
        return c;
    }
    static ChatParticipant person(const QString& picture) {
        ChatParticipant p;
        p.userId = QStringLiteral("u1");
        p.profilePicture = picture;
        return p;
    }
    static QString url(int i) { return QStringLiteral("https://cdn.example/%1.png").arg(i); }

    // Comes before warmup_, since members are built in this order and the service reads the ratio
    // in its constructor.
    ScopedPixelRatio ratio_{1.0};
    QTemporaryDir dir_;
    async::FakeClock clock_;
    prefs::Preferences prefs_{dir_.filePath(QStringLiteral("prefs.json"))};
    std::shared_ptr<sqlite::Database> db_ = cache_testing::memoryDatabase();
    SqliteChatCacheDataSource chats_{db_, clock_};
    SqliteChatParticipantCacheDataSource participants_{db_};
    SqliteMessageCacheDataSource messages_{db_, prefs_};
    CharacterCacheDataSource characters_{prefs_, clock_};
    testing::FakeIdTokenSource tokens_;
    HttpService http_{tokens_, HttpService::UpgradeRequired{}, &clock_};
    dotenv::DotEnv env_ = [] {
        dotenv::DotEnv env;
        // A loopback address, so a media request could not leave this machine.
        env.loadFromString(QStringLiteral("MEDIA_API_URL=http://127.0.0.1:9"));
        return env;
    }();
    MediaService media_{http_, prefs_, &clock_, &env_};
    EmojiService emojis_{http_, prefs_};
    // Stands after the stores, services and clock it refers to, so it is destroyed before them.
    ImageWarmupService warmup_{characters_, chats_, emojis_, media_, messages_, 800, participants_, &clock_};
    QStringList started_;
    QHash<QString, std::shared_ptr<async::Completer<bool>>> gates_;  // the latest decode of each key
    std::vector<std::shared_ptr<async::Completer<bool>>> everyGate_;
};

TEST_F(ImageWarmupTest, FourDecodeAtOnceAndAThumbnailSharedByTwoChatsIsOneJob) {
    QList<Chat> chats;
    for (int i = 0; i < 5; ++i) {
        chats.append(withThumb(QStringLiteral("c%1").arg(i), url(i)));
    }
    // Same address as c0 and so the same key: six chats make five jobs, of which four start and
    // one waits.
    chats.append(withThumb(QStringLiteral("twin"), url(0)));
    warmup_.warmChats(chats);
    EXPECT_EQ(warmup_.inFlight(), 4);
    EXPECT_EQ(warmup_.queuedCount(), 1);
    EXPECT_EQ(started_,
              (QStringList{thumbKey(url(0)), thumbKey(url(1)), thumbKey(url(2)), thumbKey(url(3))}));

    // Frees one slot, and run hands it to the waiting fifth job before finish returns, so the
    // count is four again.
    finish(thumbKey(url(2)));
    EXPECT_EQ(started_.last(), thumbKey(url(4)));
    EXPECT_EQ(warmup_.inFlight(), 4);
    EXPECT_EQ(warmup_.queuedCount(), 0);
    EXPECT_FALSE(warmup_.isQueued(thumbKey(url(2))));
}

TEST_F(ImageWarmupTest, LowerPrioritiesGoFirstThenTheOrderTheyCameIn) {
    QList<Chat> many;
    for (int i = 0; i < 4; ++i) {
        many.append(withThumb(QStringLiteral("busy%1").arg(i), url(100 + i)));
    }
    warmup_.warmChats(many);  // four slots busy
    Chat withBackground = cache_testing::chat(QStringLiteral("b"), 1);
    withBackground.backgroundImages = {url(50)};
    // With all slots taken these jobs can only wait. The single slot freed next starts just one of
    // them, so the last started key tells which was first in line.
    warmup_.warmChats({withBackground, withThumb(QStringLiteral("late"), url(51))});
    finish(thumbKey(url(100)));
    // The thumbnail (0) overtakes the background (5) that was queued with it.
    EXPECT_EQ(started_.last(), thumbKey(url(51)));
}

TEST_F(ImageWarmupTest, AFailedKeyWaitsForReset) {
    warmup_.warmChats({withThumb(QStringLiteral("a"), url(1))});
    finish(thumbKey(url(1)), false);
    EXPECT_TRUE(warmup_.isFailed(thumbKey(url(1))));
    // The key is in failed_ now, so enqueue drops it and the decoder is not called a second time.
    warmup_.warmChats({withThumb(QStringLiteral("a"), url(1))});
    EXPECT_EQ(started_.size(), 1);

    warmup_.reset();
    EXPECT_FALSE(warmup_.isFailed(thumbKey(url(1))));
    warmup_.warmChats({withThumb(QStringLiteral("a"), url(1))});
    EXPECT_EQ(started_.size(), 2);
}

TEST_F(ImageWarmupTest, ACompletionAfterResetFreesItsSlotButMarksNothing) {
    warmup_.warmChats({withThumb(QStringLiteral("a"), url(1))});
    // Moves the service to generation 1 while the decode still carries 0, so its failure below is
    // not recorded.
    warmup_.reset();
    finish(thumbKey(url(1)), false);
    EXPECT_FALSE(warmup_.isFailed(thumbKey(url(1))));
    EXPECT_EQ(warmup_.inFlight(), 0);
    EXPECT_FALSE(warmup_.isQueued(thumbKey(url(1))));
}

TEST_F(ImageWarmupTest, ADecodeSlowerThanTwentySecondsFreesItsSlotAndIsMarkedFailed) {
    warmup_.warmChats({withThumb(QStringLiteral("a"), url(1))});
    // One millisecond short of the 20,000 limit the slot is still taken; the next advance reaches
    // it. The gate itself stays closed until TearDown, as only the wait is given up.
    clock_.advance(19'999);
    EXPECT_EQ(warmup_.inFlight(), 1);
    clock_.advance(1);
    EXPECT_EQ(warmup_.inFlight(), 0);
    EXPECT_TRUE(warmup_.isFailed(thumbKey(url(1))));
}

TEST_F(ImageWarmupTest, StartUpWithoutCachedChatsEndsAtOnceAndAPictureInMemoryIsNeverQueued) {
    // With no chats in memory the coroutine returns before its first wait, so the task is ready
    // without an event loop.
    auto startup = warmup_.warmStartup();
    EXPECT_TRUE(startup.isReady());
    EXPECT_TRUE(started_.isEmpty());

    // Stored under the very key that enqueue looks up; with any other key the job would be queued.
    image_cache::ImageMemoryCache::instance().put(thumbKey(url(1)), tinyPicture());
    warmup_.warmChats({withThumb(QStringLiteral("a"), url(1))});
    EXPECT_TRUE(started_.isEmpty());
}

TEST_F(ImageWarmupTest, StartUpWarmsThumbnailsThenTheFirstChatsAndDrains) {
    Chat first = withThumb(QStringLiteral("c1"), url(1));
    first.backgroundImages = {url(10), url(11)};
    first.selectedBackgroundIndex = 7;  // past the end: the last one
    // Writing through the stores also fills what the service reads synchronously, the memory list
    // of chats and the cached participants.
    await(chats_.cacheChats({first}));
    await(participants_.cacheParticipants(QStringLiteral("c1"), {person(url(20))}));
    bool done = false;
    // The coroutine reaches done and warmup_ through this lambda object, so run must stay in scope
    // until the task has finished.
    auto run = [&]() -> QCoro::Task<void> {
        co_await warmup_.warmStartup();
        done = true;
    };
    auto task = run();
    // Three jobs fit into the four slots, so none has to wait and the starting order is the order
    // in which they were queued: thumbnail, background, participant.
    ASSERT_TRUE(testing::spinUntil([&] { return started_.size() == 3; }));
    EXPECT_EQ(started_[0], thumbKey(url(1)));
    EXPECT_TRUE(started_[1].startsWith(url(11)));
    EXPECT_TRUE(started_[2].startsWith(url(20)));
    EXPECT_FALSE(done);
    // No job is waiting any more, so finishing these starts no decode that would append to
    // started_ during the loop.
    for (const QString& key : started_) {
        finish(key);
    }
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
}

TEST_F(ImageWarmupTest, SourcesTakeWebAddressesActiveCharacterPicturesAndTheNewestTwelveAttachments) {
    // One address has a scheme that is not for the web, the other has none.
    EXPECT_TRUE(warmup_
                    .thumbnails({withThumb(QStringLiteral("f"), QStringLiteral("file:///etc/passwd")),
                                 withThumb(QStringLiteral("r"), QStringLiteral("avatars/x.png"))})
                    .isEmpty());

    await(characters_.cacheCharacter(
        QStringLiteral("ch1"), QJsonObject{{QStringLiteral("avatar_image_id"), QStringLiteral("img1")}}));
    await(characters_.cacheCharacter(
        QStringLiteral("ch2"), QJsonObject{{QStringLiteral("avatar_image_id"), QStringLiteral("img2")}}));
    media_.remember(MediaObject{QStringLiteral("img1"), url(1), MediaStatus::active, std::nullopt});
    media_.remember(MediaObject{QStringLiteral("img2"), url(2), MediaStatus::pending, std::nullopt});
    QList<Message> messages;
    // Only the first message yields a picture: ch2 has a pending image, the second ch1 is a
    // repeat, "none" has no record, and the empty string leaves characterId unset.
    for (const char* character : {"ch1", "ch2", "ch1", "none", ""}) {
        Message m = cache_testing::message(QStringLiteral("c"), QStringLiteral("m"), 1);
        if (*character) {
            m.characterId = QString::fromLatin1(character);
        }
        messages.append(m);
    }
    const QList<ProviderPtr> avatars = warmup_.characterAvatars(messages);
    ASSERT_EQ(avatars.size(), 1);
    EXPECT_TRUE(AppImages::keyOf(avatars[0])->startsWith(QStringLiteral("img1")));

    QList<Message> withPictures;
    for (int i = 0; i < 20; ++i) {
        Message m = cache_testing::message(QStringLiteral("c"), QStringLiteral("m%1").arg(i), i);
        Attachment a;
        a.type = AttachmentType::image;
        a.url = url(i);
        m.attachments = {a};
        withPictures.append(m);
    }
    // Twenty messages with one image each: the walk takes 19 down to 8, which makes twelve, with
    // the newest first in the result.
    const QList<ProviderPtr> pictures = warmup_.attachments(withPictures);
    ASSERT_EQ(pictures.size(), 12);
    EXPECT_TRUE(AppImages::keyOf(pictures[0])->startsWith(url(19)));
    // Pins the width for plain images at 400; the whole key is compared, not just the address it
    // starts with.
    EXPECT_EQ(*AppImages::keyOf(pictures[0]), *AppImages::keyOf(AppImages::attachment(url(19), 400)));
}

}  // namespace
}  // namespace zt
