// The questions screen over scripted answers: who pays (own key, or credits for a restricted user with a
// key), a suggestion sending its full question, nothing sent while an answer loads, the credits dialog
// asking the refused question again, clear on an empty screen; and look pictures (empty, conversation,
// error row) at 500 and 900 px, light and dark, written to ZT_LOOK_DIR when it is set; a drag over an
// answer's or a question's text selecting it for Ctrl+C and the bubble's menu.

#include "features/chat/presentation/ai_qa/ai_qa_screen.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/ai_features/model_settings.h"
#include "core/services/ai_exceptions.h"
#include "core/services/credits_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/presentation/ai_qa/ai_qa_test_support.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/prefs/preferences.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::Piece;

// Grants the AI consent at once, so every question in these tests gets past the gate without a
// dialog.
QCoro::Task<bool> yes(QWidget*) {
    co_return true;
}

// Keeps one set of services for a test and builds the screen over them in open(). The screen holds
// the services by reference, so they must outlive it. Tests drive it through type() or real input
// events, call settle() to let the work run, and then read the rows, the strip or the scripted
// service's list of asked questions.
class AiQaScreenTest : public ::testing::Test {
protected:
    // The order follows the references: the credits service is built from the HTTP service and the
    // preferences. The preferences file lies in a fresh temporary folder, so no test sees
    // another's values.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{});
        credits_ = std::make_unique<CreditsService>(*http_, *prefs_, QString());
    }
    // May be called again within a test, as LookPictures does. The screen goes first: it is a
    // child of host_ but owned by screen_, so destroying the host before it would delete it twice.
    void open(bool dark = false, int width = 500) {
        screen_.reset();
        if (host_) {
            ThemeScope::install(host_.get(), nullptr);
        }
        // Destroys the previous host, if there was one, which is why its theme is dealt with
        // above, while it still exists.
        host_ = std::make_unique<QWidget>();
        host_->resize(width, 760);
        // The host owns the scope, and a test finds it again with findChild to switch the
        // language. It is in place before the screen is built.
        new LocalizationScope(u"en", host_.get());
        QFile file(zt::testing::testDataDir() + u"/../../assets/themes/"_s +
                   (dark ? u"zantux_dark"_s : u"zantux"_s) + u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        theme_ = ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        ThemeScope::install(host_.get(), theme_);
        // The last two services stand in for dialogs. Consent always agrees; the credits one notes
        // the cost it was asked for and answers with buy_. Neither awaits anything.
        screen_ = std::make_unique<AiQaScreen>(
            u"chat-1"_s, u"The Sunken Keep"_s,
            AiQaScreen::Services{questions_, *credits_, settings_, store_, clock_, yes,
                                 [this](QWidget*, qint64 cost) -> QCoro::Task<bool> {
                                     offered_.append(cost);
                                     co_return buy_;
                                 }},
            host_.get());
        // The host has no layout, so the screen gets its size by hand.
        screen_->resize(width, 760);
        host_->show();
        settle();
    }
    // Same order as in open(): first the screen, then the theme while the host still exists. The
    // host itself goes with the fixture.
    void TearDown() override {
        screen_.reset();
        if (host_) {
            ThemeScope::install(host_.get(), nullptr);
        }
    }
    // The condition never holds, so the whole wait is spent letting queued work run instead of
    // ending early.
    void settle() {
        testing::spinUntil([] { return false; }, 30);
    }
    // Finds the label by the object name of its direct parent, so it must stay an immediate child
    // of the strip. Without such a label the result is empty, and the comparisons in the tests
    // fail.
    QString stripText() {
        for (QLabel* l : screen_->findChildren<QLabel*>()) {
            if (l->parentWidget() && l->parentWidget()->objectName() == "ai-qa-disclaimer"_L1) {
                return l->text();
            }
        }
        return {};
    }
    // Calls send() directly rather than clicking the button, so the attempt is made even while the
    // button is disabled.
    void type(const QString& text) {
        screen_->field().setPlainText(text);
        screen_->send();
        settle();
    }
    // Without the variable it returns before touching the screen. Otherwise the rows are laid out
    // right before the grab, so the picture shows the current state.
    void look(const QString& name) {
        const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
        if (folder.isEmpty()) {
            return;
        }
        QDir().mkpath(folder);
        settle();
        screen_->list().layoutNow();
        screen_->grab().save(folder + u"/"_s + name + u".png"_s);
    }

    // Members are destroyed from the bottom up: the screen, then its host, then the services they
    // use, and last the folder with the preferences file. Keep a new service above host_ and
    // screen_.
    QTemporaryDir dir_;
    zt::testing::FakeIdTokenSource tokens_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<CreditsService> credits_;
    async::FakeClock clock_{QDateTime(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC)};
    ModelSettingsNotifier settings_;
    testing::ScriptedQuestions questions_;
    testing::MemoryQaStore store_;
    std::shared_ptr<const ToolkitTheme> theme_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<AiQaScreen> screen_;
    // The costs passed to the credits dialog, in order; its size tells how often the dialog was
    // opened.
    QList<qint64> offered_;
    bool buy_ = true;
};

TEST_F(AiQaScreenTest, StripSaysWhoPays) {
    open();
    EXPECT_EQ(stripText(), u"Sending messages costs credits"_s);
    // On the secondary container, behind the information icon.
    auto* strip = screen_->findChild<QWidget*>(u"ai-qa-disclaimer"_s);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->palette().color(QPalette::Window), theme_->scheme.secondaryContainer);
    auto* icon = screen_->findChild<GlyphIcon*>(u"ai-qa-disclaimer-icon"_s);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->glyph(), Glyph::infoOutline);
    auto* emptyIcon = screen_->findChild<GlyphIcon*>(u"ai-qa-empty-icon"_s);
    ASSERT_NE(emptyIcon, nullptr);
    EXPECT_EQ(emptyIcon->glyph(), Glyph::psychology);
    ModelSettings withKey;
    withKey.key = SavedModelKey{u"openai"_s, u"gpt-4o"_s, u"…9876"_s};
    // Nothing is settled between this and the check, so the strip has to change within setValue()
    // itself.
    settings_.setValue(withKey);
    EXPECT_EQ(stripText(), u"Uses your own API key, no credits"_s);
    // The key is still set here, so this shows that the restriction outweighs it.
    settings_.setValue(withKey.withRestriction(ModelRestriction::under18));
    EXPECT_EQ(stripText(), u"Sending messages costs credits"_s);
}

// A language picked while the page is open: the strip and the suggestion chips read the new one.
TEST_F(AiQaScreenTest, TheStripAndTheSuggestionsFollowAChangeOfTheLanguage) {
    open();
    auto* scope = host_->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    scope->setLanguage(u"fr");
    const std::unique_ptr<AppLocalizations> french = lookupAppLocalizations(u"fr");
    // The expected text comes from the same catalogue as the screen's, so rewording a translation
    // does not break the test. The chip below is read without another wait, so it must have
    // changed by the time the strip has.
    ASSERT_TRUE(zt::testing::spinUntil([&] { return stripText() == french->aiCreditsDisclaimer(); }));
    auto* chip = screen_->findChild<QPushButton*>(u"ai-qa-suggestion-0"_s);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), french->suggestionWhatHappened());
}

TEST_F(AiQaScreenTest, TheFieldGrowsToSixLinesEnterSendsAndABubbleIsCopied) {
    open();
    QPlainTextEdit& field = screen_->field();
    const int one = field.height();
    QTest::keyClicks(&field, u"Who"_s);
    QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);  // a new line, nothing sent
    QTest::keyClicks(&field, u"is Mara?"_s);
    settle();
    EXPECT_TRUE(questions_.asked.isEmpty());
    const int two = field.height();
    EXPECT_GT(two, one);
    // Eight lines and then six must give the same height, so growth has stopped by the sixth line.
    // The comparison with the two-line height rules out a field that stops growing at once.
    field.setPlainText(u"1\n2\n3\n4\n5\n6\n7\n8"_s);
    settle();
    const int capped = field.height();
    field.setPlainText(u"1\n2\n3\n4\n5\n6"_s);
    settle();
    EXPECT_EQ(field.height(), capped) << "six lines at most";
    EXPECT_GT(capped, two);

    // The outer list has one entry per question, the inner one the pieces of that answer in the
    // order they arrive.
    questions_.answers = {{{u"A lighthouse keeper."_s}}};
    field.setPlainText(u"Who is Mara?"_s);
    QTest::keyClick(&field, Qt::Key_Return);
    settle();
    ASSERT_EQ(questions_.asked.size(), 1);
    EXPECT_EQ(questions_.asked[0].question, u"Who is Mara?"_s);
    EXPECT_EQ(screen_->turnText(0), u"Who is Mara?"_s);
    EXPECT_EQ(screen_->turnText(1), u"A lighthouse keeper."_s);
    // Only rows 0 and 1 exist; an index past the end gives an empty text.
    EXPECT_EQ(screen_->turnText(7), QString());
}

TEST_F(AiQaScreenTest, ADragOverABubblesTextSelectsItForCopying) {
    open();
    questions_.answers = {{{u"A lighthouse keeper who keeps the northern light burning."_s}}};
    type(u"Who is Mara?"_s);
    PaintedList& list = screen_->list();
    list.layoutNow();
    ASSERT_EQ(screen_->turnText(1), u"A lighthouse keeper who keeps the northern light burning."_s);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        // Mouse events go to the viewport, in its coordinates. The last button argument is what is
        // still held after the event, so a release passes none.
        QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
    };
    const auto drag = [&](QPointF from, QPointF to) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    // From the start of the answer's first line to well past its end: the first line, from its start.
    const QRectF answer = list.rowRect(1);
    // Steps over the margins to just inside the text: 1 px past the left padding and 8 px below
    // the top padding, which puts the press on the first line.
    const QPointF start(answer.left() + 16 + AiQaTurnKind::kPadX + 1,
                        answer.top() + AiQaTurnKind::kGap / 2 + AiQaTurnKind::kPadY + 8);
    // 90 px covers only part of the answer, so the selection must be a non-empty, shorter
    // beginning of it.
    drag(start, start + QPointF(90, 0));
    const QString part = screen_->selectedText();
    EXPECT_FALSE(part.isEmpty());
    EXPECT_TRUE(screen_->turnText(1).startsWith(part)) << part.toStdString();
    EXPECT_LT(part.size(), screen_->turnText(1).size());
    // Cleared first, so that a match can only come from the key press.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), part);

    // The question selects the same way; a press beside every bubble clears the selection.
    const QRectF question = list.rowRect(0);
    const QPointF end(question.right() - 16 - AiQaTurnKind::kPadX - 1,
                      question.top() + AiQaTurnKind::kGap / 2 + AiQaTurnKind::kPadY + 8);
    // Drags backwards, from the end of the text to far left of its start. The selection still
    // reads forwards and stops at the ends of the question.
    drag(end, end - QPointF(400, 0));
    EXPECT_EQ(screen_->selectedText(), u"Who is Mara?"_s);
    drag(QPointF(list.viewport()->width() / 2.0, list.viewport()->height() - 4),
         QPointF(list.viewport()->width() / 2.0, list.viewport()->height() - 4));
    EXPECT_EQ(screen_->selectedText(), QString());
}

TEST_F(AiQaScreenTest, SuggestionSendsItsFullQuestionAndNothingGoesWhileLoading) {
    open();
    auto gate = std::make_shared<async::Completer<void>>();
    // The first piece arrives at once and the second waits for the gate, which holds the answer
    // half loaded for as long as the checks need.
    questions_.answers = {{{u"First, "_s}, Piece{u"the siege."_s, nullptr, gate}}};
    screen_->pressSuggestion(2);
    settle();
    ASSERT_EQ(questions_.asked.size(), 1);
    EXPECT_EQ(questions_.asked[0].question, u"What are the key plot points so far?"_s);
    EXPECT_TRUE(screen_->field().toPlainText().isEmpty());
    EXPECT_EQ(screen_->list().model()->size(), 3) << "question, growing answer, thinking row";

    // send() itself has to refuse here, since type() goes around the disabled button.
    type(u"And then?"_s);
    EXPECT_EQ(questions_.asked.size(), 1) << "one question at a time";
    EXPECT_FALSE(screen_->findChild<QToolButton*>(u"ai-qa-send"_s)->isEnabled());

    gate->complete();
    settle();
    // The thinking row is gone, leaving the question and its answer.
    EXPECT_EQ(screen_->list().model()->size(), 2);
    type(u"And then?"_s);
    EXPECT_EQ(questions_.asked.size(), 2);
}

TEST_F(AiQaScreenTest, BoughtCreditsAskTheRefusedQuestionAgain) {
    open();
    // The first attempt fails before any text arrives, the dialog answers true, and the second
    // attempt gets "Ann.". So there are two asks but only two rows: the refused attempt leaves
    // none behind.
    questions_.answers = {{Piece{QString(), std::make_exception_ptr(InsufficientCreditsException(u"no"_s))}},
                          {{u"Ann."_s}}};
    type(u"Who leads?"_s);
    ASSERT_EQ(offered_.size(), 1);
    EXPECT_GE(offered_[0], 1);
    ASSERT_EQ(questions_.asked.size(), 2);
    EXPECT_EQ(questions_.asked[1].question, u"Who leads?"_s);
    EXPECT_EQ(screen_->list().model()->size(), 2);
}

TEST_F(AiQaScreenTest, TheSuggestionsWrapInCentredRunsOnANarrowWindow) {
    open(false, 300);
    QList<QPushButton*> chips;
    for (int i = 0; i < 3; ++i) {
        auto* chip = screen_->findChild<QPushButton*>(u"ai-qa-suggestion-%1"_s.arg(i));
        ASSERT_NE(chip, nullptr);
        chips.append(chip);
    }
    QWidget* box = chips.first()->parentWidget();
    // Chips of one run share their y, so the number of distinct values is the number of runs.
    QSet<int> runs;
    for (QPushButton* chip : chips) {
        EXPECT_GE(chip->x(), 0);
        EXPECT_LE(chip->geometry().right(), box->width());
        runs.insert(chip->y());
        EXPECT_GE(chip->height(), 30) << "tall enough for the 15 px corners to be drawn round";
    }
    EXPECT_GT(runs.size(), 1) << "three chips do not fit one run of 300";
    // A chip alone on its run stands in the middle.
    const QPushButton* last = chips.last();
    // Checked only if the third chip does not share the second one's run. The tolerance absorbs
    // the rounding of centres to whole pixels.
    if (last->y() != chips[1]->y()) {
        EXPECT_NEAR(last->geometry().center().x(), box->width() / 2.0, 1.5);
    }
}

TEST_F(AiQaScreenTest, ClearOnAnEmptyScreenStaysEmpty) {
    open();
    screen_->bloc().add(AiQaClearConversation{});
    settle();
    EXPECT_TRUE(std::holds_alternative<AiQaInitial>(screen_->bloc().state()));
    EXPECT_EQ(screen_->list().model()->size(), 0);
}

TEST_F(AiQaScreenTest, LookPictures) {
    for (const bool dark : {false, true}) {
        for (const int width : {500, 900}) {
            const QString tag = u"%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width);
            // The store outlives the screen and each pass opens the same chat id, so the turns of
            // the previous pass must go before open().
            store_.rows.clear();
            open(dark, width);
            look(u"ai_qa_empty_"_s + tag);
            // The first answer breaks off in mid-sentence between its pieces and mixes a heading,
            // bold text and a list. The second fails at once, which gives the error row.
            questions_.answers = {
                {{u"## The story so far\n\nAnn, a **knight**, holds the keep while "_s},
                 {u"Bren scouts the tunnels.\n\n- The gate fell on day two\n- A dragon was seen"_s}},
                {Piece{QString(), std::make_exception_ptr(ModelKeyException(u"key_no_credit"_s))}}};
            type(u"What happened recently?"_s);
            look(u"ai_qa_conversation_"_s + tag);
            type(u"Who is the dragon?"_s);
            look(u"ai_qa_error_"_s + tag);
        }
    }
    // The pictures are for the eye: nothing compares them.
    SUCCEED();
}

}  // namespace
}  // namespace zt
