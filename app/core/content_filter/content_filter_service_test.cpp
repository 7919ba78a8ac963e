// The content filter over the real HTTP client against the stand-in's preferences document, with a
// fake clock for "today" and the 24-hour store signal:
// - ages on the local calendar (13 and 18 on the day, 29 February), what may be sent and turned off,
//   the store flag over an adult birthdate;
// - sync: an offline choice sent later unless the service's stamp is newer, a null switch with a
//   settled choice, a document without the member, a refused push, the store signal once a day;
// - the cache (legacy keys migrated, a malformed entry) and the masking.

#include "core/content_filter/content_filter_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/services/http_service.h"
#include "core/services/preferences_read.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/stand_in_http_test.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/service_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

const QString kUser = u"token-1"_s;  // the stand-in takes the fake token for the account id
// The birthdates in the cases are laid out around this date: one born on 2012-06-15 is exactly 13
// and one born on 2007-06-15 exactly 18, while a birth one day later falls a year short.
const QDate kToday(2025, 6, 15);

// Holds one service over the fixture's HTTP client, preferences and fake clock. Tests edit
// document() to play the service or another device, then sync and compare both sides.
class ContentFilterTest : public testing::StandInHttpTest {
protected:
    ContentFilterTest() : StandInHttpTest(QDateTime(kToday, QTime(12, 0))) {}
    // A fatal assertion in the base SetUp leaves only that function, so the check here keeps
    // build() from dereferencing a client that may not have been created.
    void SetUp() override {
        StandInHttpTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        build();
    }

    // A test that seeds preferences calls this again, so that a fresh service starts from them as
    // after a restart. The new service is constructed before the assignment destroys the old one,
    // so both exist briefly over the same preferences.
    void build() {
        service_ = std::make_unique<ContentFilterService>(
            std::make_unique<HttpContentFilterApi>(*http_, profileBase()), *preferences_, clock_);
    }
    // Moves "now" (and so "today") without firing timers.
    void setToday(const QDate& date) { clock_.setNow(QDateTime(date, QTime(12, 0))); }
    // A later read must not reuse the shared one.
    void forgetReads() { PreferencesRead::reset(); }

    fake::ProfilePreferencesState& remote() { return stub_.state<fake::ProfilePreferencesState>(); }
    QJsonObject& document() {
        auto& documents = remote().documents;
        auto it = documents.find(kUser);
        if (it == documents.end()) {
            it = documents.emplace(kUser, QJsonObject{{"content_filter"_L1, QJsonValue::Null}}).first;
        }
        return it->second;
    }
    // An absent or malformed entry comes back as an empty object, in which each toBool() reads
    // false.
    QJsonObject cache() {
        return QJsonDocument::fromJson(
                   preferences_->getString(u"content_filter."_s + kUser).value_or(QString()).toUtf8())
            .object();
    }
    // Whatever the service should know from the start is put into document() first: a birthdate
    // inserted before this call already counts when it returns.
    void signIn() { testing::await(service_->useAccount(kUser)); }

    std::unique_ptr<ContentFilterService> service_;
};

// The age is the difference of the years, less one while the birthday is still ahead: 2025 - 2012
// gives 13 for 15 June, but 12 for 16 June when today is the 15th.
TEST(ContentFilterAge, CountsWholeYearsOnTheLocalCalendar) {
    const struct {
        QDate birth;
        QDate on;
        int age;
    } cases[] = {
        {QDate(2012, 6, 15), kToday, 13},              // 13 today
        {QDate(2012, 6, 16), kToday, 12},              // 13 tomorrow
        {QDate(2007, 6, 15), kToday, 18},              // 18 today
        {QDate(2007, 6, 16), kToday, 17},              // 18 tomorrow
        {QDate(2004, 2, 29), QDate(2025, 2, 28), 20},  // still before the birthday
        {QDate(2004, 2, 29), QDate(2025, 3, 1), 21},   // a common year counts from 1 March
        {QDate(2004, 2, 29), QDate(2024, 2, 29), 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ageOn(c.birth, c.on), c.age)
            << c.birth.toString().toStdString() << " on " << c.on.toString().toStdString();
    }
}

TEST(ContentFilterWire, ReadsDatesOnlyInTheirExactForm) {
    // The year 987 is padded to four digits, so the text keeps the fixed width of yyyy-MM-dd.
    EXPECT_EQ(formatDate(QDate(987, 3, 4)), u"0987-03-04"_s);
    EXPECT_EQ(parseDate(u"2001-02-03"_s), QDate(2001, 2, 3));
    // Near misses: a month and day without zeros, a time part, white space on either side, a day
    // that February lacks and no text. Parsing neither trims nor corrects them.
    for (const QString& text : {u"2001-2-3"_s, u"2001-02-03T00:00:00"_s, u" 2001-02-03"_s, u"2001-02-30"_s,
                                u""_s, u"2000-11-01\n"_s, u"2000-11-01 "_s, u"\n2000-11-01"_s}) {
        EXPECT_FALSE(parseDate(text).has_value()) << text.toStdString();
    }
    // The store flag is given as a string on purpose: it reads as false and leaves the rest of the
    // document usable, whereas the switch, its time and the birthdate refuse the document when
    // their type is wrong.
    const ContentFilterPreference read =
        ContentFilterPreference::fromJson(QJsonObject{{"content_filter"_L1, false},
                                                      {"content_filter_updated_at"_L1, 1234},
                                                      {"birthdate"_L1, u"1990-01-02"_s},
                                                      {"store_under_18"_L1, u"true"_s}});
    EXPECT_EQ(read.contentFilter, false);
    EXPECT_EQ(read.contentFilterUpdatedAt, 1234);
    EXPECT_EQ(read.birthdate, QDate(1990, 1, 2));
    EXPECT_FALSE(read.storeUnder18);  // only the JSON value true counts
    // The birthdate is fine here; the missing switch alone refuses the document.
    EXPECT_THROW(ContentFilterPreference::fromJson(QJsonObject{{"birthdate"_L1, u"1990-01-02"_s}}),
                 ContentFilterUnavailable);
}

// A member of another type, a time that is not whole 64-bit milliseconds or a birthdate that is no
// date makes the document unreadable; null is the one stand-in for "no choice" or "none".
TEST(ContentFilterWire, AnUnreadableMemberRefusesTheDocument) {
    // The members are spliced in as raw JSON text, so a number goes through the parser just as it
    // would in a reply.
    const auto read = [](const char* members) {
        return ContentFilterPreference::fromJson(
            QJsonDocument::fromJson(QByteArray(R"({"content_filter": true, )") + members + "}").object());
    };
    // This is 2^53 + 1, which a double would round to 9007199254740992, so equality shows that the
    // time is read as a 64-bit integer and not through a double.
    EXPECT_EQ(read(R"("content_filter_updated_at": 9007199254740993)").contentFilterUpdatedAt,
              9007199254740993LL);
    EXPECT_EQ(read(R"("content_filter_updated_at": null)").contentFilterUpdatedAt, 0);
    EXPECT_FALSE(read(R"("birthdate": null)").birthdate);
    // A default QJsonValue is null, so the switch is present without a choice. That is accepted,
    // where a missing switch throws.
    EXPECT_FALSE(
        ContentFilterPreference::fromJson(QJsonObject{{"content_filter"_L1, QJsonValue()}}).contentFilter);
    // The times fail for a fraction, for lying beyond the 64-bit range on either side (it ends
    // near 9.2e18) or for being a string or a boolean; none is rounded, clamped or converted.
    for (const char* members :
         {R"("content_filter_updated_at": 1234.9)", R"("content_filter_updated_at": 1e300)",
          R"("content_filter_updated_at": -1e19)", R"("content_filter_updated_at": "5")",
          R"("content_filter_updated_at": true)", R"("birthdate": "2000-11-01
")",
          R"("birthdate": "soon")", R"("birthdate": 20001101)", R"("birthdate": "2000-02-30")"}) {
        EXPECT_THROW(read(members), ContentFilterUnavailable) << members;
    }
    // Neither the text "true" nor the number 1 is taken for a boolean; the switch must be true,
    // false or null.
    for (const QJsonValue& choice : {QJsonValue(u"true"_s), QJsonValue(1), QJsonValue(QJsonObject())}) {
        EXPECT_THROW(ContentFilterPreference::fromJson(QJsonObject{{"content_filter"_L1, choice}}),
                     ContentFilterUnavailable);
    }
}

TEST(ContentFilterMask, MasksWholePiecesInAnyCase) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"well shit happens", "well **** happens"},
        {"SHIT and ShIt", "**** and ****"},
        {"shit, happens", "shit, happens"},  // punctuation attached: no match
        {"a  shit", "a  ****"},              // split at single spaces keeps the empty piece
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContentFilterService::mask(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked))
            << c.text;
    }
}

// A list that cannot be read is an error of the filter, never a quiet filter that masks nothing; what
// was read still masks.
TEST(ContentFilterMask, AWordListThatCannotBeReadIsAnErrorAndWhatWasReadStillMasks) {
    QTemporaryDir dir;
    // Returns the path of the written file. The QFile is destroyed when the lambda returns, which
    // flushes and closes it, so the bytes are on disk before a case reads them.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Comment lines and blank lines are dropped, and a file with no word left counts as an error.
    // Words are trimmed and lowercased: "  heck " becomes "heck" and "Darn" becomes "darn".
    const struct {
        QString path;
        bool error;
        QSet<QString> words;
    } cases[] = {
        {dir.filePath(u"absent.txt"_s), true, {}},
        {dir.path(), true, {}},  // a folder in its place
        {write(u"empty.txt"_s, "# only a comment\n\n"), true, {}},
        {write(u"list.txt"_s, "# words\nDarn\n  heck \n"), false, {u"darn"_s, u"heck"_s}},
    };
    for (const auto& c : cases) {
        const ContentFilterService::WordList list = ContentFilterService::readWordList(c.path);
        EXPECT_EQ(list.error.has_value(), c.error) << c.path.toStdString();
        EXPECT_EQ(list.words, c.words) << c.path.toStdString();
    }
    // The file written for the table is still in the temporary folder, which lasts until the end
    // of the test.
    const ContentFilterService::WordList read =
        ContentFilterService::readWordList(dir.filePath(u"list.txt"_s));
    EXPECT_EQ(ContentFilterService::maskWith(u"oh darn it"_s, read.words), u"oh **** it"_s);

    // The shipped list is there and whole.
    EXPECT_EQ(ContentFilterService::wordList().error, std::nullopt);
    EXPECT_FALSE(ContentFilterService::words().isEmpty());
}

TEST_F(ContentFilterTest, MasksChatTextUnderTheSwitchAndWorldTextAlways) {
    signIn();
    EXPECT_EQ(service_->filterText(u"oh shit"_s), u"oh ****"_s);
    // The birthdate has to come first: the switch turns off only for a known age of 18 or more,
    // and 1990-01-01 gives 35. The assertion after it is fatal because the later lines mean
    // nothing while the switch is on.
    testing::await(service_->setBirthdate(QDate(1990, 1, 1)));
    ASSERT_TRUE(testing::await(service_->setEnabled(false)));
    EXPECT_EQ(service_->filterText(u"oh shit"_s), u"oh shit"_s);
    // With the switch off, the second argument decides for world text: false still masks and true
    // lets the text through.
    EXPECT_EQ(service_->filterForWorld(u"oh shit"_s, false), u"oh ****"_s);
    EXPECT_EQ(service_->filterForWorld(u"oh shit"_s, true), u"oh shit"_s);
}

TEST_F(ContentFilterTest, SendsABirthdateOnlyFrom13) {
    signIn();
    // At 12 the age is returned but the date is not sent, and it does not count as unsaved either,
    // so no later sync has it to send.
    EXPECT_EQ(testing::await(service_->setBirthdate(QDate(2012, 6, 16))), 12);
    EXPECT_FALSE(service_->birthdateUnsaved());
    EXPECT_FALSE(document().contains("birthdate"_L1));
    EXPECT_TRUE(service_->enabled());

    // One day older makes 13, and the date goes out at once. The earlier entry does not block it.
    EXPECT_EQ(testing::await(service_->setBirthdate(QDate(2012, 6, 15))), 13);
    EXPECT_EQ(remote().lastPut.value("birthdate"_L1).toString(), u"2012-06-15"_s);
    EXPECT_FALSE(service_->birthdateUnsaved());
}

TEST_F(ContentFilterTest, TurnsOffOnlyFrom18OnTheDay) {
    signIn();
    // This birth gives 17 today. The refused change leaves nothing unsaved, so a later sync has no
    // "off" to push.
    testing::await(service_->setBirthdate(QDate(2007, 6, 16)));
    EXPECT_FALSE(testing::await(service_->setEnabled(false)));
    EXPECT_TRUE(service_->enabled());
    EXPECT_FALSE(service_->unsaved());

    // Only the date moves. The same stored birthdate now gives 18, so the age is worked out when
    // it is asked for and not fixed at entry.
    setToday(QDate(2025, 6, 16));
    EXPECT_TRUE(service_->canDisableFilter());
    EXPECT_TRUE(testing::await(service_->setEnabled(false)));
    EXPECT_FALSE(service_->enabled());
    EXPECT_EQ(document().value("content_filter"_L1), QJsonValue(false));
}

TEST_F(ContentFilterTest, AStoreFlagOverAnAdultBirthdateKeepsTheFilterOn) {
    // The cached entry would allow "off" by itself: an adult birthdate, here with a time part, and
    // a settled choice. It is written before build() so that the new service starts from it.
    preferences_->setString(u"content_filter."_s + kUser,
                            uR"({"enabled":false,"birthdate":"1990-01-01T00:00:00.000","asked":true})"_s);
    preferences_->setString(u"cached_user_id"_s, kUser);
    build();
    // The store flag is put in place before init() loads the account, so it is the flag that
    // overrules the cached "off"; the age stays 35.
    service_->restoreStoreUnder18();
    testing::await(service_->init());
    EXPECT_TRUE(service_->enabled());  // the cached "off" comes back on
    EXPECT_EQ(service_->age(), 35);
    EXPECT_TRUE(service_->knownUnder18());
    EXPECT_FALSE(service_->canDisableFilter());
    EXPECT_FALSE(testing::await(service_->setEnabled(false)));
}

TEST_F(ContentFilterTest, AnOfflineChoiceIsSentLaterUnlessTheServiceIsNewer) {
    signIn();
    testing::await(service_->setBirthdate(QDate(1990, 1, 1)));
    // A 500 counts as a failure to deliver: the choice holds on the device, the call returns true
    // and the entry is marked unsaved for a later sync. Compare the 409 in
    // ARefusedPushLetsTheServiceWin.
    stub_.script(u"PUT"_s, fake::base::profile + "/profile/preferences"_L1, {Step::status(500)});
    EXPECT_TRUE(testing::await(service_->setEnabled(false)));  // kept on the device
    EXPECT_TRUE(service_->unsaved());
    EXPECT_FALSE(service_->enabled());
    EXPECT_TRUE(cache().value("unsaved"_L1).toBool());

    // The service's switch is older than the choice: the sync sends it.
    document().insert("content_filter"_L1, true);
    // One millisecond older than the local choice is enough for the local choice to win.
    document().insert("content_filter_updated_at"_L1, service_->chosenAt() - 1);
    // Without this the sync could reuse the shared earlier read and miss the edits just made to
    // the document.
    forgetReads();
    testing::await(service_->sync());
    EXPECT_EQ(document().value("content_filter"_L1), QJsonValue(false));
    EXPECT_FALSE(service_->unsaved());
    EXPECT_FALSE(service_->enabled());

    // A newer choice on another device wins over an unsaved one here.
    stub_.script(u"PUT"_s, fake::base::profile + "/profile/preferences"_L1, {Step::status(500)});
    // Moves the clock on so that the second choice is made at a later time than the first.
    clock_.advance(1000);
    EXPECT_TRUE(testing::await(service_->setEnabled(true)));
    ASSERT_TRUE(service_->unsaved());
    document().insert("content_filter"_L1, false);
    document().insert("content_filter_updated_at"_L1, service_->chosenAt() + 5000);
    // Counted after the failed push, so an unchanged number shows that the sync itself sent
    // nothing.
    const int puts = remote().puts;
    forgetReads();
    testing::await(service_->sync());
    EXPECT_EQ(remote().puts, puts);
    EXPECT_FALSE(service_->enabled());
    EXPECT_FALSE(service_->unsaved());
}

TEST_F(ContentFilterTest, ANullSwitchWithASettledChoiceIsSent) {
    signIn();
    EXPECT_FALSE(service_->asked());
    // Settling the question without a change sends the current switch, so the null becomes true.
    testing::await(service_->markAsked());
    EXPECT_EQ(document().value("content_filter"_L1), QJsonValue(true));

    // The service lost the switch; the device still knows it was settled.
    document().insert("content_filter"_L1, QJsonValue::Null);
    forgetReads();
    testing::await(service_->sync());
    EXPECT_EQ(remote().lastPut.value("content_filter"_L1), QJsonValue(true));
    EXPECT_TRUE(service_->asked());
}

TEST_F(ContentFilterTest, ADocumentWithoutTheSwitchChangesNothing) {
    // Unlike a null switch, a missing one makes the whole document count for nothing: the
    // birthdate beside it is not taken over, the account stays unsynced and nothing is pushed.
    remote().omitContentFilter = true;
    document().insert("birthdate"_L1, u"1990-01-01"_s);
    signIn();
    EXPECT_FALSE(service_->synced());
    EXPECT_FALSE(service_->birthdate().has_value());
    EXPECT_EQ(remote().puts, 0);
}

TEST_F(ContentFilterTest, ARefusedPushLetsTheServiceWin) {
    document().insert("birthdate"_L1, u"1990-01-01"_s);
    signIn();
    ASSERT_TRUE(service_->canDisableFilter());
    // The switch was null at sign-in, so the true that stands after the refusal is the service's.
    // It is stored in the cache and counts as asked.
    document().insert("content_filter"_L1, true);
    stub_.script(u"PUT"_s, fake::base::profile + "/profile/preferences"_L1, {Step::status(409)});
    EXPECT_FALSE(testing::await(service_->setEnabled(false)));
    EXPECT_TRUE(service_->enabled());
    EXPECT_FALSE(service_->unsaved());
    EXPECT_TRUE(service_->asked());
    EXPECT_TRUE(cache().value("enabled"_L1).toBool());
}

TEST_F(ContentFilterTest, ChangesABirthdateThroughTheService) {
    document().insert("birthdate"_L1, u"1990-01-01"_s);
    signIn();
    const int puts = remote().puts;
    // A birth on 2013-01-01 gives 12 today, so the change is turned down on the device without a
    // request.
    EXPECT_EQ(testing::await(service_->changeBirthdate(QDate(2013, 1, 1))), BirthdateChange::under13);
    EXPECT_EQ(remote().puts, puts);
    EXPECT_EQ(testing::await(service_->changeBirthdate(QDate(1991, 5, 6))), BirthdateChange::saved);
    // An already stored birthdate is replaced with this extra member in the body.
    EXPECT_EQ(remote().lastPut.value("change_birthdate"_L1), QJsonValue(true));
    EXPECT_EQ(service_->birthdate(), QDate(1991, 5, 6));
    // A 403 is reported as refused and leaves the last saved date in place.
    stub_.script(u"PUT"_s, fake::base::profile + "/profile/preferences"_L1, {Step::status(403)});
    EXPECT_EQ(testing::await(service_->changeBirthdate(QDate(1992, 5, 6))), BirthdateChange::refused);
    EXPECT_EQ(service_->birthdate(), QDate(1991, 5, 6));
}

TEST_F(ContentFilterTest, TellsTheStoreSignalAtMostOnceADay) {
    signIn();
    testing::await(service_->setStoreUnder18(true));
    // The whole body is compared, so the signal must go out alone, without the switch or the
    // birthdate.
    EXPECT_EQ(remote().lastPut, (QJsonObject{{"store_under_18"_L1, true}}));
    EXPECT_TRUE(service_->serverStoreUnder18());
    const int puts = remote().puts;

    // One second short of the interval the sync stays silent. The further second below reaches it
    // exactly, and that already counts as due.
    clock_.advance(ContentFilterService::kStoreTellEveryMs - 1000);
    forgetReads();
    testing::await(service_->sync());
    EXPECT_EQ(remote().puts, puts);

    clock_.advance(1000);
    forgetReads();
    testing::await(service_->sync());
    EXPECT_EQ(remote().puts, puts + 1);
}

TEST_F(ContentFilterTest, MigratesTheLegacyKeysIntoTheAccount) {
    // The legacy keys name no account; init() gives their values to the one in "cached_user_id"
    // and removes them.
    preferences_->setBool(u"content_filter_enabled"_s, false);
    preferences_->setString(u"content_filter_birthdate"_s, u"1990-04-05T00:00:00.000"_s);
    preferences_->setString(u"cached_user_id"_s, kUser);
    build();
    testing::await(service_->init());
    EXPECT_FALSE(service_->enabled());
    EXPECT_EQ(service_->birthdate(), QDate(1990, 4, 5));
    EXPECT_FALSE(preferences_->contains(u"content_filter_enabled"_s));
    EXPECT_FALSE(preferences_->contains(u"content_filter_birthdate"_s));
    const QJsonObject entry = cache();
    // The entry is written with its full set of members, not just the two that were migrated. The
    // old "off" is kept but does not count as an answer to the question.
    EXPECT_EQ(entry.keys().size(), 8);
    EXPECT_EQ(entry.value("enabled"_L1), QJsonValue(false));
    EXPECT_FALSE(entry.value("asked"_L1).toBool());

    // A malformed entry counts as none.
    preferences_->setString(u"content_filter.other"_s, u"[1,2"_s);
    // The second account starts with the filter on and no birthdate, so nothing carries over from
    // the first.
    testing::await(service_->useAccount(u"other"_s));
    EXPECT_TRUE(service_->enabled());
    EXPECT_FALSE(service_->birthdate().has_value());
}

TEST_F(ContentFilterTest, ResultsForAnotherAccountAreDropped) {
    signIn();
    // The held read keeps sync() in flight while the account goes away. Its document says "off",
    // so a filter still on at the end proves that the late result was dropped.
    stub_.script(u"GET"_s, fake::base::profile + "/profile/preferences"_L1, {Step::hang()});
    document().insert("content_filter"_L1, false);
    forgetReads();
    // Shared with the coroutine, so the flag stays valid even if a failed assertion ends the test
    // early.
    auto pending = std::make_shared<bool>(false);
    // The lambda captures nothing and takes parameters, which are copied into the coroutine frame.
    // Captures would die with the temporary lambda at the end of the statement, while sync() is
    // still suspended. A QCoro task runs on after its Task object is dropped.
    [](ContentFilterService* service, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await service->sync();
        *done = true;
    }(service_.get(), pending);
    // Waits until the request has really arrived; otherwise reset() could run before the read was
    // under way.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    testing::await(service_->reset());
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return *pending; }));
    EXPECT_FALSE(service_->userId().has_value());
    EXPECT_TRUE(service_->enabled());
    EXPECT_FALSE(service_->asked());
}

}  // namespace
}  // namespace zt
