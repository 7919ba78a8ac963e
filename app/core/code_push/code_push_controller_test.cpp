// Code push on a fake clock with a fake updater: the track from the token's groups, the 60 s gap of
// returns to the front, one check at a time with one re-run after an account change, unknown groups,
// the shown-page record bound to the release key, and the release notes with their clipping.

#include "core/code_push/code_push_controller.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/code_push/code_push_notes.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Only the middle part matters to the reader. It is encoded without "=" padding, so the tests pass
// through the step that restores it.
QString tokenWith(const QByteArray& claimsJson) {
    const QByteArray payload =
        claimsJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return u"eyJhbGciOiJub25lIn0."_s + QString::fromLatin1(payload) + u".sig"_s;
}

// The controller owns its updater, so the answers and counters live in a shared block that the
// fixture holds too. A test can thus change the answers during a check and read the counters after
// the controller is gone.
class FakeUpdater final : public CodePushUpdater {
public:
    struct Shared {
        bool available = true;
        CodePushStatus status = CodePushStatus::upToDate;
        std::optional<qint64> current;
        std::optional<qint64> next;
        QStringList checkedTracks;
        int downloads = 0;
        std::optional<async::Completer<void>> hold;  // set: checks wait until it completes
    };
    explicit FakeUpdater(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}

    bool isAvailable() const override { return s_->available; }
    QCoro::Task<CodePushStatus> checkForUpdate(QString track) override {
        // Keeps the block alive across the wait, during which the updater may be destroyed
        // together with its controller; after resuming, only this copy is used.
        std::shared_ptr<Shared> s = s_;
        s->checkedTracks.append(track);
        if (s->hold) {
            // Fetched before waiting, because releaseHold() moves the completer out of the block.
            const async::SharedResult<void> wait = s->hold->result();
            co_await wait;
        }
        co_return s->status;
    }
    QCoro::Task<void> update(QString) override {
        ++s_->downloads;
        // Later checks find the patch waiting for a restart, so a second controller in the same
        // test does not download again.
        s_->status = CodePushStatus::restartRequired;
        co_return;
    }
    QCoro::Task<std::optional<qint64>> currentPatch() override { co_return s_->current; }
    QCoro::Task<std::optional<qint64>> nextPatch() override { co_return s_->next; }

private:
    std::shared_ptr<Shared> s_;
};

class CodePushControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The record stays in this object, so controllers made one after another in a test see
        // what earlier ones stored, as after a restart.
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
    }

    std::unique_ptr<CodePushController> make(const QString& release = u"1.18.0+30"_s) {
        // The callbacks capture the fixture, so a controller must not outlive it; the tests keep
        // theirs in local variables.
        auto controller = std::make_unique<CodePushController>(
            [this]() -> QCoro::Task<std::optional<QStringList>> {
                // Counted before the throw, so failed reads are included.
                ++groupReads_;
                if (groupsFail_) {
                    throw std::runtime_error("token store locked");
                }
                co_return groups_;
            },
            *prefs_, release, std::make_unique<FakeUpdater>(updater_), &clock_,
            [this](const QString& line) { log_.append(line); });
        QObject::connect(controller.get(), &CodePushController::changed, [this] { ++changes_; });
        return controller;
    }

    void releaseHold() {
        // The completer is taken out first because completing it resumes the check at once, and a
        // repeated run must find no hold or it would wait again. A moved-from optional still holds
        // a value, hence the reset.
        std::optional<async::Completer<void>> hold = std::move(updater_->hold);
        updater_->hold.reset();
        hold->complete();
    }

    // Declared before the preferences so that it is destroyed after them, and the folder outlasts
    // the object using it.
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    async::FakeClock clock_;
    std::shared_ptr<FakeUpdater::Shared> updater_ = std::make_shared<FakeUpdater::Shared>();
    // An empty list means known groups without a tester, which leads to "stable"; an empty
    // optional means the groups cannot be told.
    std::optional<QStringList> groups_ = QStringList{};
    bool groupsFail_ = false;
    int groupReads_ = 0;
    int changes_ = 0;
    QStringList log_;
};

TEST(IdTokenGroupsTest, ClaimsAndTracks) {
    struct Case {
        const char* name;
        QString token;
        QStringList groups;
        QString track;
    };
    // The 3 in the first row is dropped because it is not text. The unreadable tokens stop at
    // different steps: "abc.def" at the count of parts, "!!!" at the decoding. They still end on
    // "stable", because an empty list is a valid answer here.
    const Case cases[] = {
        {"testers list",
         tokenWith(R"({"cognito:groups": ["code-push-testers", 3]})"),
         {u"code-push-testers"_s},
         u"staging"_s},
        {"plain groups claim", tokenWith(R"({"groups": ["admins"]})"), {u"admins"_s}, u"stable"_s},
        {"null cognito claim falls back",
         tokenWith(R"({"cognito:groups": null, "groups": "[a]"})"),
         {u"a"_s},
         u"stable"_s},
        {"bracketed text",
         tokenWith(R"({"cognito:groups": "[admins, code-push-testers]"})"),
         {u"admins"_s, u"code-push-testers"_s},
         u"staging"_s},
        {"no claim", tokenWith(R"({"sub": "u1"})"), {}, u"stable"_s},
        {"claim of another type", tokenWith(R"({"cognito:groups": {"a": 1}})"), {}, u"stable"_s},
        {"two parts", u"abc.def"_s, {}, u"stable"_s},
        {"payload not JSON", u"a.bm90IGpzb24.c"_s, {}, u"stable"_s},
        {"payload not base64", u"a.!!!.c"_s, {}, u"stable"_s},
        {"signed out", QString(), {}, u"stable"_s},
    };
    for (const Case& c : cases) {
        const QStringList groups = idTokenGroups(c.token);
        EXPECT_EQ(groups, c.groups) << c.name;
        EXPECT_EQ(codePushTrackFor(groups), c.track) << c.name;
    }
}

TEST_F(CodePushControllerTest, ReturnsToTheFrontAreSixtySecondsApart) {
    auto controller = make();
    controller->resumed();  // before `started` too
    clock_.advance(59'000);
    // 59,000 ms is below the gap, so this return is skipped and leaves the start time alone. The
    // next 1,000 ms make exactly 60,000 since the first check, which is enough.
    controller->resumed();
    EXPECT_EQ(updater_->checkedTracks.size(), 1);
    clock_.advance(1'000);
    controller->resumed();
    EXPECT_EQ(updater_->checkedTracks.size(), 2);
}

TEST_F(CodePushControllerTest, SignInDuringACheckRunsItOnceMoreOnTheNewTrack) {
    auto controller = make();
    // Suspends the check inside the updater, after the groups were read and the track chosen, so
    // the account changes below arrive in the middle of it.
    updater_->hold.emplace();
    controller->started();
    ASSERT_TRUE(controller->isRunning());
    groups_ = QStringList{u"code-push-testers"_s};
    controller->accountChanged();
    controller->accountChanged();  // a second change still means one more run
    releaseHold();
    // Both runs finish inside releaseHold(): the held one on "stable", then the repeat, which
    // reads the groups anew and gets "staging".
    EXPECT_FALSE(controller->isRunning());
    EXPECT_EQ(updater_->checkedTracks, (QStringList{u"stable"_s, u"staging"_s}));
}

TEST_F(CodePushControllerTest, AccountChangesBeforeStartCheckNothing) {
    auto controller = make();
    controller->accountChanged();
    EXPECT_TRUE(updater_->checkedTracks.isEmpty());
}

TEST_F(CodePushControllerTest, UnknownGroupsDownloadNothingAndLetTheNextReturnCheck) {
    // With a patch on offer, a controller that took unknown groups for an empty list would
    // download it and fail the test.
    updater_->status = CodePushStatus::outdated;
    for (const bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "groups read failed" : "groups unknown");
        groups_ = std::nullopt;
        groupsFail_ = throwing;
        auto controller = make();
        controller->started();
        controller->resumed();  // no 60 s gap after a check that could not tell the groups
        // The counter runs on across both rounds. Each round reads once for started() and once for
        // resumed(), giving 2 and then 4.
        EXPECT_EQ(groupReads_, throwing ? 4 : 2);
        EXPECT_TRUE(updater_->checkedTracks.isEmpty());
        EXPECT_EQ(updater_->downloads, 0);
    }
    // Comes from the throwing round; groups that are merely unknown are not logged.
    EXPECT_TRUE(log_.last().startsWith(u"⚠️ Code push: groups unknown, no download yet: "_s));
}

TEST_F(CodePushControllerTest, ADownloadedPatchIsAnnouncedOncePerRelease) {
    updater_->status = CodePushStatus::outdated;
    // Patch 3 is running and 4 waits for the next launch, so 4 is the one to announce.
    updater_->current = 3;
    updater_->next = 4;
    {
        auto controller = make();
        controller->started();
        EXPECT_EQ(updater_->downloads, 1);
        EXPECT_EQ(controller->pagePatch(), 4);
        // The first signal comes from the end of the check, the second from recording the page.
        EXPECT_EQ(changes_, 1);
        testing::await(controller->pageShown(4));
        EXPECT_EQ(prefs_->getString(CodePushController::kShownKey), u"1.18.0+30#4"_s);
        EXPECT_FALSE(controller->pagePatch());
        EXPECT_EQ(changes_, 2);
    }
    {
        SCOPED_TRACE("restarted on the same release");
        auto controller = make();
        // The updater now reports a required restart, so patch 4 is read again without a download,
        // but the record "1.18.0+30#4" matches it and no page is due.
        controller->started();
        EXPECT_FALSE(controller->pagePatch());
    }
    {
        SCOPED_TRACE("a store update to a new release");
        auto controller = make(u"1.19.0+31"_s);
        controller->started();
        // The stored record names 1.18.0+30, so it says nothing about this release and patch 4 is
        // due again.
        EXPECT_EQ(controller->pagePatch(), 4);
    }
}

TEST_F(CodePushControllerTest, ShownRecordsThatDoNotNameAPatchHideNothing) {
    updater_->status = CodePushStatus::restartRequired;
    updater_->next = 4;
    // Two records have no number after the "#", one has no "#", and one belongs to another
    // release. In each case the shown patch is none, which differs from 4.
    for (const QString& stored : {u"1.18.0+30#four"_s, u"1.18.0+30"_s, u"1.17.0+29#4"_s, u"1.18.0+30#"_s}) {
        prefs_->setString(CodePushController::kShownKey, stored);
        auto controller = make();
        controller->started();
        EXPECT_EQ(controller->pagePatch(), 4) << stored.toStdString();
    }
}

TEST_F(CodePushControllerTest, NoAnnouncementWhenNothingNewIsDownloaded) {
    updater_->status = CodePushStatus::restartRequired;
    updater_->current = 4;
    // The next patch equals the running one, so nothing is kept as downloaded and the check ends
    // without a signal.
    updater_->next = 4;
    auto controller = make();
    controller->started();
    EXPECT_FALSE(controller->pagePatch());
    EXPECT_EQ(changes_, 0);
}

TEST_F(CodePushControllerTest, AnUnavailableUpdaterDoesNothing) {
    updater_->available = false;
    updater_->status = CodePushStatus::outdated;
    updater_->next = 4;
    auto controller = make();
    controller->started();
    controller->resumed();
    controller->accountChanged();
    // Availability is tested before the groups are read, so not even the token is touched.
    EXPECT_EQ(groupReads_, 0);
    EXPECT_TRUE(updater_->checkedTracks.isEmpty());
    EXPECT_FALSE(controller->pagePatch());
}

TEST(CodePushNotesTest, ReadingAndLookUp) {
    const QJsonObject document = QJsonDocument::fromJson(R"({
        "1.18.0+30": {
            "4": {"en": "  Faster start  ", "de": "Schneller", "fr": 3, "it": "   "},
            "5": {"fr": "Seulement"},
            "x": {"en": "not a patch"},
            "6": "not an object",
            "7": {"en": ""}
        },
        "1.17.0+29": "not an object",
        "1.16.0+28": {"7": {"ja": 1}}
    })")
                                     .object();
    const CodePushNotes notes = CodePushNotes::fromJson(document);
    EXPECT_EQ(notes.releases.keys(), QStringList{u"1.18.0+30"_s});
    // Patches 4 and 5 remain. The key "x" is no number, 6 is not an object, and 7 has only an
    // empty note; releases left without a usable note are expected to vanish as well.
    EXPECT_EQ(notes.releases.value(u"1.18.0+30"_s).size(), 2);
    const QString release = u"1.18.0+30"_s;
    EXPECT_EQ(notes.noteFor(u"de"_s, 4, release), u"Schneller"_s);
    // There is no Japanese note, so the English one is expected, with its outer blanks trimmed.
    EXPECT_EQ(notes.noteFor(u"ja"_s, 4, release), u"Faster start"_s);
    EXPECT_EQ(notes.noteFor(u"it"_s, 4, release), u"Faster start"_s);  // a blank note was dropped
    EXPECT_FALSE(notes.noteFor(u"de"_s, 5, release));  // French only: no English to fall back on
    EXPECT_EQ(notes.noteFor(u"fr"_s, 5, release), u"Seulement"_s);
    EXPECT_FALSE(notes.noteFor(u"en"_s, 4, u"1.19.0+31"_s));
    EXPECT_TRUE(CodePushNotes::fromJson(QJsonValue(u"text"_s)).isEmpty());
}

TEST(CodePushNotesTest, ClipCountsUserPerceivedCharacters) {
    const QString flag = u"🇩🇪"_s;  // one character, four code units
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // The limit is 300 with the ellipsis included, so 301 letters become 299 plus "…". In the
    // third row the first 299 characters are 297 letters and two blanks; the blanks go, leaving
    // 297 letters before the "…". The flag rows show that code units do not count: 300 flags are
    // 1,200 units and stay whole.
    const Case cases[] = {
        {"300 unchanged", QString(300, u'a'), QString(300, u'a')},
        {"301 clipped", QString(301, u'a'), QString(299, u'a') + u"…"_s},
        {"trailing blanks dropped", QString(297, u'a') + u"   b"_s + QString(5, u'c'),
         QString(297, u'a') + u"…"_s},
        {"300 flags unchanged", flag.repeated(300), flag.repeated(300)},
        {"301 flags", flag.repeated(301), flag.repeated(299) + u"…"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePushNotes::clip(c.text), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zt
