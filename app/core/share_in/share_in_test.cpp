// Share-in over a stand-in platform side of the channel and fake hooks on a fake clock: the checks
// (ten of twelve, the type from the first bytes, HEIC and PDF, the size limits), copies outside the
// share-in folder refused and left alone, a malformed entry skipped alone, the missing handler and
// a platform failure; the coordinator's sign-in hold of 30 minutes, the 12 s attach watch, a second
// share while choosing, and `check` asked three times during one channel call.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/share_in/share_in_coordinator.h"
#include "core/share_in/share_in_inbox.h"
#include "core/share_in/share_in_service.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "libs/async/detach.h"
#include "libs/async/fake_clock.h"
#include "libs/async/shared_result.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// The five heads are each 12 bytes long, so a copy of 200 bytes is a head followed by 188 zeros.
const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A4649460001");
const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A0000000D");
const QByteArray kGif = QByteArray("GIF89a") + QByteArray(6, '\0');
const QByteArray kHeic = QByteArray::fromHex("0000001866747970") + QByteArray("heic");
const QByteArray kPdf = QByteArray("%PDF-1.7\n%\xE2\xE3");

// The platform side: answers "takePending" with what the test put there (or fails, or holds).
class SharePlatform {
public:
    SharePlatform() {
        // The counter goes up before any branch, so failed, held and unknown calls count too. A
        // set `failWith` wins over `hold`, and both stay in force until a test changes them.
        channel_.setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
            ++calls;
            if (call.method != u"takePending"_s) {
                result.notImplemented();
                return;
            }
            if (failWith) {
                result.error(engine::MethodError{*failWith, u"failed"_s, {}});
                return;
            }
            if (hold) {
                held_.push_back(std::move(result));
                return;
            }
            // The answer is handed out once: the exchange leaves a null value behind, so a second
            // takePending without a new answer gives an empty arrival.
            result.success(std::exchange(answer, EncodableValue()));
        });
    }
    engine::BinaryMessenger* messenger() { return &link_.app(); }
    // Completes the held calls with a null value, not with `answer`. The list is swapped out
    // first, so a call that arrives while these complete lands in an empty `held_` and cannot
    // disturb the loop.
    void releaseHeld() {
        auto held = std::exchange(held_, {});
        for (auto& result : held) {
            result.success(EncodableValue());
        }
    }

    EncodableValue answer;
    std::optional<QString> failWith;
    bool hold = false;
    int calls = 0;

private:
    engine::MessengerLink link_;
    engine::MethodChannel channel_{&link_.platform(), ShareInService::kChannel};
    std::vector<engine::MethodResult> held_;
};

// The size is only a claim by the platform side: it defaults to 0, and good.png is accepted with
// that 0 although 50 bytes are on disk.
EncodableMap entry(const QString& path, const QString& mime, qint64 size = 0) {
    return EncodableMap{{EncodableValue("path"), EncodableValue(path)},
                        {EncodableValue("name"), EncodableValue(QFileInfo(path).fileName())},
                        {EncodableValue("mimeType"), EncodableValue(mime)},
                        {EncodableValue("size"), EncodableValue(int64_t(size))}};
}

// Fixture with real files on disk and a real ShareInService joined to SharePlatform through a
// messenger link. Member order matters: the service is destroyed first, then the platform whose
// messenger it was given, then the temporary folder.
class ShareInTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.filePath(u"share_in"_s);
        QDir().mkpath(folder_);
        service_ = std::make_unique<ShareInService>(platform_.messenger(), folder_);
    }

    // A copy in the share-in folder: `head` followed by zeros up to `size` bytes.
    QString copy(const QString& name, const QByteArray& head, qint64 size = -1) {
        const QString path = folder_ + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
        // Only grows the file: the default -1, or a size no larger than the head, leaves the head
        // as written. An empty head with size 0 gives a file of no bytes.
        if (size > head.size()) {
            file.resize(size);
        }
        return path;
    }
    void answer(const EncodableList& files, const EncodableList& problems = {}) {
        platform_.answer =
            EncodableValue(EncodableMap{{EncodableValue("files"), EncodableValue(files)},
                                        {EncodableValue("problems"), EncodableValue(problems)}});
    }
    ShareInArrival take() { return testing::await(service_->takePending()); }

    QTemporaryDir dir_;
    QString folder_;
    SharePlatform platform_;
    std::unique_ptr<ShareInService> service_;
};

// The first ten are kept in the order sent, p0 to p9; p10 and p11 are deleted. Two files are
// dropped, but `tooMany` is reported once.
TEST_F(ShareInTest, TwelvePicturesGiveTenAndOneNotice) {
    EncodableList files;
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        paths << copy(u"p%1.jpg"_s.arg(i), kJpeg, 100);
        files.push_back(EncodableValue(entry(paths.last(), u"image/jpeg"_s, 100)));
    }
    answer(files);
    const ShareInArrival arrival = take();
    EXPECT_EQ(arrival.files.size(), 10);
    EXPECT_EQ(arrival.notices, QList<ShareInNotice>{ShareInNotice::tooMany});
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(QFile::exists(paths.at(i)), i < 10) << i;
    }
}

TEST_F(ShareInTest, EachFileIsJudgedByItsBytesAndTheLimits) {
    struct Case {
        const char* name;
        QByteArray head;
        qint64 size;
        QString declared;
        std::optional<QString> acceptedAs;  // none: refused with `notice`
        ShareInNotice notice = ShareInNotice::unsupported;
    };
    // The limits are inclusive: 10 MiB is 10 * 1,048,576 = 10,485,760 bytes and 5 MiB is
    // 5,242,880. A file of exactly that size passes and one byte more is refused. The GIF rows use
    // the lower limit, the PNG rows the higher one.
    const Case cases[] = {
        {"JPEG declared PNG", kJpeg, 200, u"image/png"_s, u"image/jpeg"_s},
        {"no signature keeps the declared type", QByteArray(12, 'x'), 200, u"image/png"_s, u"image/png"_s},
        {"HEIC", kHeic, 200, u"image/heic"_s, std::nullopt, ShareInNotice::unsupported},
        {"PDF declared as a picture", kPdf, 200, u"image/png"_s, std::nullopt, ShareInNotice::unsupported},
        {"not a picture", QByteArray(12, 'x'), 200, u"text/plain"_s, std::nullopt,
         ShareInNotice::unsupported},
        {"empty", QByteArray(), 0, u"image/png"_s, std::nullopt, ShareInNotice::unreadable},
        {"PNG over 10 MiB", kPng, 10'485'761, u"image/png"_s, std::nullopt, ShareInNotice::tooLarge},
        {"PNG of 10 MiB", kPng, 10'485'760, u"image/png"_s, u"image/png"_s},
        {"GIF of 5 MiB", kGif, 5'242'880, u"image/gif"_s, u"image/gif"_s},
        {"GIF over 5 MiB", kGif, 5'242'881, u"image/gif"_s, std::nullopt, ShareInNotice::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copy(u"f.bin"_s, c.head, c.size);
        // The entry declares 1 byte in every case. A limit checked against that figure would let
        // both oversized files through, so the cases pass only if the file on disk is measured.
        answer({EncodableValue(entry(path, c.declared, 1))});
        const ShareInArrival arrival = take();
        if (c.acceptedAs) {
            ASSERT_EQ(arrival.files.size(), 1);
            EXPECT_EQ(arrival.files[0].mimeType, *c.acceptedAs);
            EXPECT_EQ(arrival.files[0].size, qMax<qint64>(c.size, c.head.size()));  // measured, not declared
            EXPECT_TRUE(QFile::exists(path));
            EXPECT_TRUE(arrival.notices.isEmpty());
        } else {
            EXPECT_TRUE(arrival.files.isEmpty());
            EXPECT_EQ(arrival.notices, QList<ShareInNotice>{c.notice});
            EXPECT_FALSE(QFile::exists(path));
        }
        // Every case reuses f.bin. A refused copy is already gone by now; an accepted one has to
        // go so that the next case starts afresh.
        QFile::remove(path);
    }
}

TEST_F(ShareInTest, AFileOutsideTheFolderIsRefusedAndLeftAlone) {
    const QString outside = dir_.filePath(u"private.jpg"_s);
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kJpeg);
    }
    // Directly, and through the folder with "..".
    answer({EncodableValue(entry(outside, u"image/jpeg"_s)),
            EncodableValue(entry(folder_ + u"/../private.jpg"_s, u"image/jpeg"_s))});
    // The second path begins with the share-in folder as text but resolves to the same outside
    // file, so a plain prefix comparison would accept it. Each entry gets its own `unreadable`,
    // and unlike a refused copy inside the folder, the file is not deleted.
    const ShareInArrival arrival = take();
    EXPECT_TRUE(arrival.files.isEmpty());
    EXPECT_EQ(arrival.notices, (QList<ShareInNotice>{ShareInNotice::unreadable, ShareInNotice::unreadable}));
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(ShareInTest, AMalformedEntryIsSkippedAlone) {
    const QString good = copy(u"good.png"_s, kPng, 50);
    const QString broken = copy(u"broken.png"_s, kPng, 50);
    EncodableMap malformed = entry(broken, u"image/png"_s);
    // Without "size" the entry is malformed, though its path is still readable. It adds no notice,
    // yet its copy is deleted and does not stay behind in the folder.
    malformed.erase(EncodableValue("size"));
    answer({EncodableValue(malformed), EncodableValue(u"not a map"_s),
            EncodableValue(entry(good, u"image/png"_s))},
           {EncodableValue(u"tooLarge"_s), EncodableValue(u"somethingElse"_s)});
    const ShareInArrival arrival = take();
    ASSERT_EQ(arrival.files.size(), 1);
    EXPECT_EQ(arrival.files[0].path, good);
    EXPECT_EQ(arrival.notices, QList<ShareInNotice>{ShareInNotice::tooLarge});
    EXPECT_FALSE(QFile::exists(broken));
}

// An error from the platform becomes one `unreadable` notice, while a null answer, a null
// messenger and a link with no handler all count as nothing shared.
TEST_F(ShareInTest, ChannelFailures) {
    platform_.answer = EncodableValue();
    EXPECT_TRUE(take().isEmpty());
    platform_.failWith = u"io"_s;
    EXPECT_EQ(take(), (ShareInArrival{{}, {ShareInNotice::unreadable}}));
    ShareInService unserved(nullptr, folder_);
    EXPECT_TRUE(testing::await(unserved.takePending()).isEmpty());
    engine::MessengerLink nobody;
    ShareInService unhandled(&nobody.app(), folder_);
    EXPECT_TRUE(testing::await(unhandled.takePending()).isEmpty());
}

// ---- the coordinator ----

class ShareInFlowTest : public ShareInTest {
protected:
    // The base SetUp must run first: it creates the service that is dereferenced below. The hooks
    // capture `this` and read the fixture's fields when called, so a test can change `signedIn_`
    // or `locked_` after the coordinator exists.
    void SetUp() override {
        ShareInTest::SetUp();
        ShareInCoordinator::Hooks hooks;
        hooks.isSignedIn = [this]() -> QCoro::Task<bool> { co_return signedIn_; };
        // Runs the action at once when unlocked. When locked it only stores it; clearing `locked_`
        // later runs nothing, so a test calls the stored action itself.
        hooks.afterUnlock = [this](std::function<void()> action) {
            if (locked_) {
                waiting_.push_back(std::move(action));
            } else {
                action();
            }
        };
        hooks.choose = [this](ShareInPending* pending) -> QCoro::Task<std::optional<Chat>> {
            ++choosers_;
            shown_ = pending;
            const async::SharedResult<std::optional<Chat>> picked = choice_->result();
            const std::optional<Chat> chat = co_await picked;
            co_return chat;
        };
        hooks.open = [this](const Chat& chat) { opened_.append(chat.id); };
        hooks.tell = [this](ShareInNotice notice) { told_.append(notice); };
        coordinator_ = std::make_unique<ShareInCoordinator>(*service_, hooks, &clock_, &inbox_);
    }

    // Returns with the chooser still open: the choice is not awaited inside `check`, so a test can
    // go on to call `choose`.
    void share(const QStringList& names) {
        EncodableList files;
        for (const QString& name : names) {
            files.push_back(EncodableValue(entry(copy(name, kJpeg, 64), u"image/jpeg"_s)));
        }
        answer(files);
        testing::await(coordinator_->check());
    }
    // An empty id completes with no chat, which is how a test closes the chooser without picking.
    void choose(const QString& chatId) {
        Chat chat;
        chat.id = chatId;
        choice_->complete(chatId.isEmpty() ? std::nullopt : std::optional(chat));
    }
    QString at(const QString& name) const { return folder_ + u'/' + name; }

    async::FakeClock clock_;
    ShareInInbox inbox_;
    std::unique_ptr<ShareInCoordinator> coordinator_;
    bool signedIn_ = true;
    bool locked_ = false;
    std::vector<std::function<void()>> waiting_;
    std::unique_ptr<async::Completer<std::optional<Chat>>> choice_ =
        std::make_unique<async::Completer<std::optional<Chat>>>();
    ShareInPending* shown_ = nullptr;
    int choosers_ = 0;
    QStringList opened_;
    QList<ShareInNotice> told_;
};

TEST_F(ShareInFlowTest, ChosenChatGetsThePicturesAndAnUntakenHandOverIsWithdrawn) {
    share({u"a.jpg"_s});
    ASSERT_EQ(coordinator_->phase(), ShareInCoordinator::Phase::choosing);
    ASSERT_TRUE(shown_);
    EXPECT_EQ(shown_->files().size(), 1);
    choose(u"c1"_s);
    EXPECT_EQ(opened_, QStringList{u"c1"_s});
    EXPECT_EQ(coordinator_->phase(), ShareInCoordinator::Phase::idle);
    // 11,999 ms leaves everything in place, and one more reaches 12,000, where the copy is
    // deleted, one notice given and the inbox entry withdrawn. The phase is already idle, so the
    // watch runs on independently of it.
    clock_.advance(11'999);
    EXPECT_TRUE(QFile::exists(at(u"a.jpg"_s)));
    EXPECT_TRUE(told_.isEmpty());
    clock_.advance(1);  // no composer took them
    EXPECT_FALSE(QFile::exists(at(u"a.jpg"_s)));
    EXPECT_EQ(told_, QList<ShareInNotice>{ShareInNotice::notAttached});
    EXPECT_FALSE(inbox_.take(u"c1"_s));
}

TEST_F(ShareInFlowTest, ATakenHandOverIsLeftAlone) {
    share({u"a.jpg"_s});
    choose(u"c1"_s);
    ASSERT_TRUE(inbox_.take(u"c1"_s));  // the composer took them
    // The full watch time passes, yet nothing is deleted or told: once taken from the inbox, the
    // copies are no longer touched by the coordinator.
    clock_.advance(12'000);
    EXPECT_TRUE(QFile::exists(at(u"a.jpg"_s)));
    EXPECT_TRUE(told_.isEmpty());
}

TEST_F(ShareInFlowTest, NoChoiceDeletesTheCopiesSilently) {
    share({u"a.jpg"_s});
    choose(QString());
    EXPECT_FALSE(QFile::exists(at(u"a.jpg"_s)));
    EXPECT_TRUE(told_.isEmpty());
    EXPECT_TRUE(opened_.isEmpty());
}

TEST_F(ShareInFlowTest, ASecondShareWhileChoosingReplacesThePictures) {
    share({u"a.jpg"_s});
    answer({EncodableValue(entry(copy(u"b.jpg"_s, kJpeg, 64), u"image/jpeg"_s))},
           {EncodableValue(u"tooLarge"_s)});
    testing::await(coordinator_->check());
    // No second chooser opens. The pending object given to the first one is changed in place, so
    // `shown_` now lists b.jpg, and the replaced a.jpg is deleted.
    EXPECT_EQ(choosers_, 1);
    ASSERT_EQ(shown_->files().size(), 1);
    EXPECT_EQ(shown_->files()[0].path, at(u"b.jpg"_s));
    EXPECT_FALSE(QFile::exists(at(u"a.jpg"_s)));
    EXPECT_TRUE(told_.isEmpty());  // the second share's notices are not shown
}

TEST_F(ShareInFlowTest, HeldForSignInUpToThirtyMinutes) {
    // 30 minutes is 1,800,000 ms and still opens the chooser; 31 minutes, 1,860,000 ms, is too
    // late. The fixture lives through both rounds, so the counters are reset by hand, while the
    // clock simply runs on.
    for (const qint64 waitedMs : {30LL * 60 * 1000, 31LL * 60 * 1000}) {
        SCOPED_TRACE(waitedMs);
        signedIn_ = false;
        told_.clear();
        choosers_ = 0;
        share({u"a.jpg"_s});
        EXPECT_EQ(coordinator_->phase(), ShareInCoordinator::Phase::heldForSignIn);
        EXPECT_EQ(told_, QList<ShareInNotice>{ShareInNotice::signInFirst});
        clock_.advance(waitedMs);
        signedIn_ = true;
        coordinator_->signedIn();
        // The work started by `signedIn()` may continue through the event loop, so pending events
        // are run before the counters are read.
        QCoreApplication::processEvents();
        if (waitedMs <= ShareInCoordinator::kHoldMs) {
            EXPECT_EQ(choosers_, 1);
            choose(QString());
            // The old completer already holds a result and would answer a chooser of the next
            // round at once.
            choice_ = std::make_unique<async::Completer<std::optional<Chat>>>();
        } else {
            EXPECT_EQ(choosers_, 0);
            EXPECT_EQ(coordinator_->phase(), ShareInCoordinator::Phase::idle);
            EXPECT_FALSE(QFile::exists(at(u"a.jpg"_s)));
            EXPECT_EQ(told_.size(), 1);  // deleted without a word
        }
    }
}

TEST_F(ShareInFlowTest, NoticesOnlyWaitForTheLockAndOnlyTheFirstIsShown) {
    locked_ = true;
    answer({}, {EncodableValue(u"tooLarge"_s), EncodableValue(u"unsupported"_s)});
    testing::await(coordinator_->check());
    EXPECT_TRUE(told_.isEmpty());
    EXPECT_EQ(choosers_, 0);
    // Both problems wait in one stored action, and running it tells only the first. With no files
    // there is nothing to choose a chat for, so no chooser opens even after the unlock.
    ASSERT_EQ(waiting_.size(), 1u);
    waiting_[0]();
    EXPECT_EQ(told_, QList<ShareInNotice>{ShareInNotice::tooLarge});
    EXPECT_EQ(choosers_, 0);
}

TEST_F(ShareInFlowTest, CheckCalledThreeTimesDuringOneCallAsksOnceMore) {
    platform_.hold = true;
    async::detach(coordinator_->check(), u"check"_s);
    ASSERT_TRUE(testing::spinUntil([this] { return platform_.calls == 1; }));
    // Three requests during the open call fold into one follow-up: 1 + 1 = 2 calls, where one call
    // per request would give 4.
    for (int i = 0; i < 3; ++i) {
        async::detach(coordinator_->check(), u"check"_s);
    }
    platform_.releaseHeld();
    ASSERT_TRUE(testing::spinUntil([this] { return platform_.calls == 2; }));
    // `hold` is still set, so the follow-up call is held as well and needs its own release.
    platform_.releaseHeld();
    ASSERT_TRUE(testing::spinUntil([this] { return !coordinator_->checking(); }));
    EXPECT_EQ(platform_.calls, 2);
    EXPECT_EQ(coordinator_->phase(), ShareInCoordinator::Phase::idle);
}

}  // namespace
}  // namespace zt
