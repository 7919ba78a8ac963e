// The pieces forms use for drafts: DraftFields (limits in user-perceived characters, only empty fields
// filled, an older undo after a newer fill, `written` after an edit), clipCharacters, the recent draft
// names (moved to the front, 24 kept, 30 avoided), the canonical language tag, runAiDraft (the request
// sent again after buying credits, a notice per failure and none on a view that went away) and the
// first suggestion's question.

#include "core/ai_draft/draft_fields.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/ai_draft/draft_runner.h"
#include "core/utils/text_rules.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/controls_test_support.h"
#include "libs/async/fake_clock.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

QString repeat(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// ---- clipCharacters and DraftFields -----------------------------------------------------------------

TEST(ClipCharacters, CountsUserPerceivedCharacters) {
    const QString family = u"👨‍👩‍👧"_s;  // five code points, one character
    const QString flag = u"🇫🇷"_s;
    struct Case {
        QString text;
        std::optional<int> max;
        QString expected;
    };
    // The cuts fall where counting code units would go wrong: "ab", the family and "cd" cut to 3
    // keep the whole family, which takes eight UTF-16 units; family and flag cut to 1 separate two
    // clusters with nothing between them. A text under its limit and a text without one come back
    // unchanged.
    const Case cases[] = {
        {repeat(u"a"_s, 120), 100, repeat(u"a"_s, 100)},
        {u"ab"_s + family + u"cd"_s, 3, u"ab"_s + family},
        {family + flag, 1, family},
        {u"e\u0301tude"_s, 1, u"e\u0301"_s},  // a letter with its combining accent
        {u"short"_s, 10, u"short"_s},
        {u"any length"_s, std::nullopt, u"any length"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipCharacters(c.text, c.max), c.expected) << c.text.toStdString();
    }
    EXPECT_EQ(TextRules::count(u"ab"_s + family), 3);
}

// Two fields with a limit and one without. The editors are declared before fields_, which holds
// plain pointers to them, so they are built first and destroyed last.
class DraftFieldsTest : public ::testing::Test {
protected:
    QLineEdit name_;
    QPlainTextEdit description_;
    QPlainTextEdit background_;
    DraftFields fields_{
        {{u"name"_s, &name_}, {u"description"_s, &description_}, {u"background"_s, &background_}},
        {{u"name"_s, 100}, {u"description"_s, 500}}};
};

TEST_F(DraftFieldsTest, FillsOnlyEmptyFieldsWithinTheirLimits) {
    name_.setText(u"   "_s);  // only spaces: empty
    description_.setPlainText(u"Mine"_s);
    // The name loses its two leading spaces before the cut; cutting first would leave 98 N's
    // instead of 100. The description is already written and "unknown" has no editor, so neither
    // shows up in lastFilled().
    const auto undo = fields_.fill({{u"name"_s, u"  "_s + repeat(u"N"_s, 120)},
                                    {u"description"_s, u"Drafted"_s},
                                    {u"background"_s, u"  Long ago  "_s},
                                    {u"unknown"_s, u"x"_s}});
    EXPECT_EQ(name_.text(), repeat(u"N"_s, 100));
    EXPECT_EQ(name_.cursorPosition(), 100);
    EXPECT_EQ(description_.toPlainText(), u"Mine"_s);
    EXPECT_EQ(background_.toPlainText(), u"Long ago"_s);
    EXPECT_EQ(fields_.lastFilled(),
              (DraftTexts{{u"name"_s, repeat(u"N"_s, 100)}, {u"background"_s, u"Long ago"_s}}));

    // `written` leaves the drafted fields out until the user edits one.
    EXPECT_EQ(fields_.written(), (DraftTexts{{u"description"_s, u"Mine"_s}}));
    // One added character makes the text differ from the recorded draft, so the field now counts
    // as written.
    background_.setPlainText(u"Long ago!"_s);
    EXPECT_EQ(fields_.written(),
              (DraftTexts{{u"description"_s, u"Mine"_s}, {u"background"_s, u"Long ago!"_s}}));
    EXPECT_EQ(fields_.current({u"description"_s}),
              (DraftTexts{{u"name"_s, repeat(u"N"_s, 100)}, {u"background"_s, u"Long ago!"_s}}));

    undo();  // back to what was there, whatever was typed since; the description untouched
    // The three spaces return, not an empty string, because the undo holds the raw text.
    EXPECT_EQ(name_.text(), u"   "_s);
    EXPECT_EQ(background_.toPlainText(), QString());
    EXPECT_EQ(description_.toPlainText(), u"Mine"_s);
    EXPECT_TRUE(fields_.lastFilled().isEmpty());
}

// The second fill replaces the record of the first, so the first undo restores its editor but
// finds a record that is not its own and leaves it. The second undo then clears it.
TEST_F(DraftFieldsTest, AnOlderUndoLeavesTheNewerFillsRecord) {
    const auto first = fields_.fill({{u"name"_s, u"Mara"_s}});
    const auto second = fields_.fill({{u"background"_s, u"Harbour"_s}});
    first();
    EXPECT_EQ(name_.text(), QString());
    EXPECT_EQ(background_.toPlainText(), u"Harbour"_s);
    EXPECT_EQ(fields_.lastFilled(), (DraftTexts{{u"background"_s, u"Harbour"_s}}));
    second();
    EXPECT_TRUE(fields_.lastFilled().isEmpty());
}

TEST_F(DraftFieldsTest, WouldFillAndHasEmpty) {
    EXPECT_TRUE(fields_.hasEmpty());
    // Neither value is enough: the first is blank for an empty field, the second has text but no
    // field.
    EXPECT_FALSE(fields_.wouldFill({{u"name"_s, u"  "_s}, {u"other"_s, u"x"_s}}));
    name_.setText(u"Mara"_s);
    EXPECT_FALSE(fields_.wouldFill({{u"name"_s, u"Tobin"_s}}));
    EXPECT_TRUE(fields_.wouldFill({{u"name"_s, u"Tobin"_s}, {u"background"_s, u"b"_s}}));
    description_.setPlainText(u"d"_s);
    background_.setPlainText(u"b"_s);
    EXPECT_FALSE(fields_.hasEmpty());
}

// ---- Recent names -----------------------------------------------------------------------------------

class WithPreferences : public ::testing::Test {
protected:
    // Puts a store on a file in a fresh temporary directory, so no names carry over from one test
    // to the next.
    void SetUp() override {
        preferences_ = std::make_shared<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        locator::locator().registerSingleton<prefs::Preferences>(preferences_);
    }
    // The locator outlives the fixture; a store left in it would be found by the test that expects
    // none.
    void TearDown() override { locator::locator().unregister<prefs::Preferences>(); }
    static QStringList numbered(const QString& prefix, int count) {
        QStringList out;
        for (int i = 1; i <= count; ++i) {
            out.append(prefix + QString::number(i));
        }
        return out;
    }

    QTemporaryDir dir_;
    std::shared_ptr<prefs::Preferences> preferences_;
};

TEST_F(WithPreferences, RecentNamesMoveToTheFrontAndKeep24) {
    preferences_->setStringList(RecentDraftNames::kKey, numbered(u"old"_s, 24));
    // " old5 " is trimmed and matches a stored name, and the blank one is dropped. Two names in
    // front and the 23 others make 25, so the last, old24, falls off.
    testing::await(RecentDraftNames::remember({u" old5 "_s, u""_s, u"Mara"_s}));
    QStringList stored = RecentDraftNames::all();
    ASSERT_EQ(stored.size(), 24);
    EXPECT_EQ(stored.mid(0, 3), (QStringList{u"old5"_s, u"Mara"_s, u"old1"_s}));
    EXPECT_EQ(stored.count(u"old5"_s), 1);
    EXPECT_FALSE(stored.contains(u"old24"_s));  // the oldest went out

    testing::await(RecentDraftNames::remember({u"  "_s}));  // nothing to remember: nothing changes
    EXPECT_EQ(RecentDraftNames::all(), stored);

    // Ten seen and 24 stored names make 34 without repeats; the limit of 30 leaves room for the 20
    // newest stored ones.
    const QStringList avoid = RecentDraftNames::avoiding(numbered(u"seen"_s, 10));
    ASSERT_EQ(avoid.size(), 30);
    EXPECT_EQ(avoid.mid(0, 10), numbered(u"seen"_s, 10));
    EXPECT_EQ(avoid.at(10), u"old5"_s);
}

// remember() returns without storing, and avoiding() still drops the repeat from the names it is
// given.
TEST(RecentDraftNames, WithoutAStoreTheyAreEmptyAndInert) {
    testing::await(RecentDraftNames::remember({u"Mara"_s}));
    EXPECT_TRUE(RecentDraftNames::all().isEmpty());
    EXPECT_EQ(RecentDraftNames::avoiding({u"a"_s, u"a"_s}), QStringList{u"a"_s});
}

// Outdated codes are replaced (iw by he, in by id), underscores become hyphens, and case is set by
// part: language lower, script capitalised, region upper. A charset suffix is dropped, an empty
// tag becomes und, and a numeric region stays as it is.
TEST(DraftLanguage, CanonicalTags) {
    const std::pair<const char*, const char*> cases[] = {
        {"iw", "he"}, {"in_ID", "id-ID"},       {"pt_br", "pt-BR"}, {"zh_hant_TW", "zh-Hant-TW"},
        {"EN", "en"}, {"de_DE.UTF-8", "de-DE"}, {"", "und"},        {"es-419", "es-419"},
    };
    for (const auto& [tag, expected] : cases) {
        EXPECT_EQ(canonicalLanguageTag(QString::fromUtf8(tag)), QString::fromUtf8(expected)) << tag;
    }
}

// ---- The runner -------------------------------------------------------------------------------------

class DraftRunnerTest : public WithPreferences {
protected:
    // Fakes both gates: each counts or records its call and answers with a flag the test can flip.
    // The lambdas are coroutines that reach their captures through the closure, which gates_ keeps
    // alive while they run.
    void SetUp() override {
        WithPreferences::SetUp();
        gates_.consent = [this](QWidget*) -> QCoro::Task<bool> {
            ++consents_;
            co_return consent_;
        };
        gates_.buyCredits = [this](QWidget*, qint64 cost) -> QCoro::Task<bool> {
            offered_.append(cost);
            co_return buy_;
        };
        AiDraftGates::setCurrent(&gates_);
    }
    // setCurrent() was given a pointer into this fixture, so it has to be cleared before the
    // fixture is destroyed.
    void TearDown() override {
        AiDraftGates::setCurrent(nullptr);
        WithPreferences::TearDown();
    }
    // An action that throws the scripted failures in turn, then answers "done".
    std::function<QCoro::Task<QString>()> scripted(std::vector<std::exception_ptr> failures) {
        return [this, failures]() -> QCoro::Task<QString> {
            // calls_ belongs to the fixture, not to the returned action, so a test that wants a
            // second script to start at its first failure sets calls_ back to 0.
            const size_t call = size_t(calls_++);
            if (call < failures.size()) {
                std::rethrow_exception(failures[call]);
            }
            co_return u"done"_s;
        };
    }

    async::FakeClock clock_;
    async::ScopedDefaultClock useClock_{clock_};
    testing::ControlsWindow window_;
    AiDraftGates gates_;
    bool consent_ = true;
    bool buy_ = true;
    int consents_ = 0;
    int calls_ = 0;
    QList<qint64> offered_;
};

TEST_F(DraftRunnerTest, AfterBuyingCreditsTheSameRequestIsSentAgain) {
    // The first call throws with a cost of 8, the faked purchase gets that 8 and agrees, and the
    // second call answers "done". Consent is asked once, so the repeat does not go back through
    // that gate.
    const auto action = scripted({std::make_exception_ptr(AiDraftInsufficientCredits(8))});
    EXPECT_EQ(testing::await(runAiDraft<QString>(window_.home(), action)), u"done"_s);
    EXPECT_EQ(calls_, 2);
    EXPECT_EQ(offered_, QList<qint64>{8});
    EXPECT_EQ(consents_, 1);

    buy_ = false;
    calls_ = 0;
    const auto refused = scripted({std::make_exception_ptr(AiDraftInsufficientCredits(2))});
    EXPECT_EQ(testing::await(runAiDraft<QString>(window_.home(), refused)), std::nullopt);
    EXPECT_EQ(calls_, 1);
}

TEST_F(DraftRunnerTest, FailuresBecomeNoticesAndOtherFailuresPassOn) {
    struct Case {
        std::exception_ptr failure;
        const char* said;
    };
    const Case cases[] = {
        {std::make_exception_ptr(AiDraftRateLimited()), "That's a lot of drafts. Try again in a minute."},
        {std::make_exception_ptr(AiDraftFailed(500, false)),
         "Couldn't write a draft right now. Nothing was charged."},
    };
    for (const Case& c : cases) {
        calls_ = 0;
        EXPECT_EQ(testing::await(runAiDraft<QString>(window_.home(), scripted({c.failure}))), std::nullopt);
        ASSERT_FALSE(window_.said().isEmpty());
        EXPECT_TRUE(window_.said().last().contains(QString::fromUtf8(c.said)))
            << window_.said().last().toStdString();
    }
    calls_ = 0;
    // An exception of a type unrelated to drafts reaches the caller instead of turning into a
    // notice.
    EXPECT_THROW(testing::await(runAiDraft<QString>(
                     window_.home(), scripted({std::make_exception_ptr(std::runtime_error("x"))}))),
                 std::runtime_error);

    consent_ = false;
    calls_ = 0;
    EXPECT_EQ(testing::await(runAiDraft<QString>(window_.home(), scripted({}))), std::nullopt);
    EXPECT_EQ(calls_, 0);
}

TEST_F(DraftRunnerTest, AViewThatWentAwayShowsNothing) {
    auto* view = new QWidget(window_.home());
    const qsizetype before = window_.said().size();
    // The view dies while the request runs, just before the failure that would otherwise give a
    // notice. The unreachable co_return after the throw is still needed: it makes the lambda a
    // coroutine.
    std::function<QCoro::Task<QString>()> action = [view]() -> QCoro::Task<QString> {
        delete view;
        throw AiDraftFailed(500, false);
        co_return QString();
    };
    EXPECT_EQ(testing::await(runAiDraft<QString>(view, action)), std::nullopt);
    testing::settleFor();
    EXPECT_EQ(window_.said().size(), before);
}

TEST_F(DraftRunnerTest, TheFirstSuggestionAsksOnceConfirmed) {
    auto dialog = [&] { return qobject_cast<AppAlertDialog*>(window_.topContent()); };
    // Dismissed: false, asked again next time.
    auto asked = testing::start(confirmFirstSuggestion(window_.home(), 1));
    // The question is started rather than awaited, because the test itself has to click the dialog
    // before it can finish.
    ASSERT_TRUE(testing::spinUntil([&] { return dialog() != nullptr; }));
    dialog()->actions().at(0)->click();  // Cancel
    ASSERT_TRUE(testing::spinUntil([&] { return asked->done; }));
    EXPECT_EQ(asked->value, false);
    EXPECT_FALSE(preferences_->getBool(u"ai_suggest_price_seen"_s));

    asked = testing::start(confirmFirstSuggestion(window_.home(), 2));
    ASSERT_TRUE(testing::spinUntil([&] { return dialog() != nullptr && dialog()->actions().size() == 2; }));
    dialog()->actions().at(1)->click();  // Suggest
    ASSERT_TRUE(testing::spinUntil([&] { return asked->done; }));
    EXPECT_EQ(asked->value, true);
    EXPECT_EQ(preferences_->getBool(u"ai_suggest_price_seen"_s), true);

    // Seen: true without asking.
    EXPECT_TRUE(testing::await(confirmFirstSuggestion(window_.home(), 2)));
    EXPECT_EQ(window_.topContent(), nullptr);
}

}  // namespace
}  // namespace zt
