// The draft card and the suggest button in a window, with the draft service on the stand-in for the
// prices: "Free" while the free draft is offered and the full price after it; Try again undoing the
// draft first, a failed request keeping the old draft and its undo; the nothing-to-fill notice; the
// names to avoid after three drafts; the suggestion cut to the field's limit, its 6 s undo only while
// the field still holds it, a blank suggestion failing; and look pictures (closed, open, with a draft,
// the suggestion notice) at 500 and 900 px, light and dark, written to ZT_LOOK_DIR when it is set.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/ai_draft/ai_draft_card.h"
#include "core/ai_draft/ai_suggest_button.h"
#include "core/ai_draft/draft_fields.h"
#include "core/ai_draft/draft_runner.h"
#include "core/services/credits_service.h"
#include "core/services/testing/stand_in_http_test.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/controls_test_support.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/ai_drafts_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class AiDraftViewsTest : public testing::StandInHttpTest {
protected:
    void SetUp() override {
        StandInHttpTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        credits_ = std::make_unique<CreditsService>(*http_, *preferences_,
                                                    stub_.url(fake::base::credits).toString());
        service_ = std::make_shared<AiDraftService>(stub_.url(fake::base::character).toString(),
                                                    stub_.url(fake::base::chat).toString(), *credits_, *http_,
                                                    &clock_);
        locator::locator().registerSingleton<AiDraftService>(service_);
        locator::locator().registerSingleton<prefs::Preferences>(preferences_);
        preferences_->setBool(u"ai_suggest_price_seen"_s, true);
        gates_.consent = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        gates_.buyCredits = [](QWidget*, qint64) -> QCoro::Task<bool> { co_return false; };
        AiDraftGates::setCurrent(&gates_);
        window_ = std::make_unique<testing::ControlsWindow>();
    }
    void TearDown() override {
        window_.reset();
        AiDraftGates::setCurrent(nullptr);
        locator::locator().unregister<prefs::Preferences>();
        locator::locator().unregister<AiDraftService>();
        StandInHttpTest::TearDown();
    }
    // Runs the event loop and the fake clock until `done` holds.
    bool pump(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (done()) {
                return true;
            }
            testing::settleFor(5);
            clock_.advance(16);
        }
        return done();
    }
    void theme(bool dark) {
        QFile file(QStringLiteral(ZT_THEMES_DIR) + u"/"_s + (dark ? u"zantux_dark"_s : u"zantux"_s) +
                   u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ThemeScope::install(
            window_->window(),
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    }
    void look(const QString& name) {
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (dir.isEmpty()) {
            return;
        }
        QDir().mkpath(dir);
        QPixmap shot = window_->window()->grab();
        if (QWidget* pill = Flash::current()) {  // the notice is a layer of its own
            QPainter painter(&shot);
            painter.drawPixmap(pill->mapTo(pill->window(), QPoint(0, 0)), pill->grab());
        }
        shot.save(dir + u"/"_s + name + u".png"_s);
    }

    // A card over a name and a description; drafts answer `names_` in turn (none: a failure).
    AiDraftCard* card(std::function<bool()> hasRoom = {}) {
        name_ = new QLineEdit(window_->home());
        description_ = new QPlainTextEdit(window_->home());
        fields_ = std::make_shared<DraftFields>(
            DraftFields::Controllers{{u"name"_s, name_}, {u"description"_s, description_}},
            QHash<QString, int>{{u"name"_s, 100}});
        auto settings = AiDraftCard::Settings::typed<CharacterDraft>(
            AiDraftKind::character,
            [this](QString idea, QStringList avoid) -> QCoro::Task<AiDraftResult<CharacterDraft>> {
                asked_.append({idea, avoid});
                if (answers_.isEmpty() || answers_.front().isEmpty()) {
                    if (!answers_.isEmpty()) {
                        answers_.removeFirst();
                    }
                    throw AiDraftFailed(500, false);
                }
                CharacterDraft d;
                d.name = answers_.takeFirst();
                d.description = u"About "_s + d.name;
                d.people = {DraftPerson{d.name + u" Jr"_s, u"child"_s, {}}};
                co_return AiDraftResult<CharacterDraft>{d};
            },
            [this](const CharacterDraft& d) { return fields_->fill(d.texts()); });
        settings.hasRoom = std::move(hasRoom);
        auto* made = new AiDraftCard(settings, window_->home());
        window_->add(description_);
        window_->add(name_);
        window_->add(made);
        return made;
    }

    async::ScopedDefaultClock useClock_{clock_};
    AiDraftGates gates_;
    std::unique_ptr<CreditsService> credits_;
    std::shared_ptr<AiDraftService> service_;
    std::unique_ptr<testing::ControlsWindow> window_;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    std::shared_ptr<DraftFields> fields_;
    QStringList answers_;
    QList<QPair<QString, QStringList>> asked_;
};

TEST_F(AiDraftViewsTest, TheFreeDraftShowsFreeUntilItIsUsed) {
    stub_.state<fake::AiDraftsState>().characterFull = 7;
    auto* c = card();
    ASSERT_TRUE(pump([&] { return service_->prices(AiDraftKind::character).value().freeDraft; }));
    auto priceOn = [](QPushButton* b) { return b->findChild<AiCreditPrice*>()->text(); };
    EXPECT_EQ(priceOn(c->openButton()), u"Free"_s);
    c->openButton()->click();
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(priceOn(c->writeButton()), u"Free"_s);
    // A real full draft of the stand-in ends the offer.
    testing::await(service_->draftCharacter(std::nullopt, {}, u"en"_s));
    EXPECT_EQ(priceOn(c->writeButton()), u"7"_s);
    EXPECT_EQ(priceOn(c->openButton()), u"7"_s);
}

TEST_F(AiDraftViewsTest, TryAgainUndoesFirstAndAFailedRequestKeepsTheDraft) {
    auto* c = card();
    c->setOpen(true);
    description_->setPlainText(u"Written by me"_s);
    answers_ = {u"Mara"_s, u"Tobin"_s, QString()};
    testing::await(c->write());
    EXPECT_EQ(name_->text(), u"Mara"_s);
    EXPECT_EQ(description_->toPlainText(), u"Written by me"_s);
    EXPECT_TRUE(c->hasDraft());
    EXPECT_TRUE(c->undoButton()->isVisibleTo(c));
    EXPECT_FALSE(c->writeButton()->isVisibleTo(c));
    EXPECT_EQ(c->hintLabel()->text(), u"Draft added to the empty fields. Change anything you like."_s);

    testing::await(c->write());  // Try again: the name field is emptied first, then filled anew
    EXPECT_EQ(name_->text(), u"Tobin"_s);

    testing::await(c->write());  // fails: the draft and its undo stay
    EXPECT_EQ(name_->text(), u"Tobin"_s);
    EXPECT_TRUE(c->hasDraft());
    c->undoButton()->click();
    EXPECT_EQ(name_->text(), QString());
    EXPECT_EQ(description_->toPlainText(), u"Written by me"_s);
    EXPECT_FALSE(c->hasDraft());

    // The names to avoid: this card's drafts first, then the stored recent ones.
    ASSERT_EQ(asked_.size(), 3);
    EXPECT_EQ(asked_[2].second.mid(0, 4), (QStringList{u"Mara"_s, u"Mara Jr"_s, u"Tobin"_s, u"Tobin Jr"_s}));
    EXPECT_TRUE(RecentDraftNames::all().contains(u"Tobin"_s));
}

TEST_F(AiDraftViewsTest, NoRoomSendsNothingUnlessADraftIsInTheForm) {
    bool room = false;
    auto* c = card([&] { return room; });
    c->setOpen(true);
    answers_ = {u"Mara"_s, u"Tobin"_s};
    testing::await(c->write());
    EXPECT_TRUE(asked_.isEmpty());
    ASSERT_FALSE(window_->said().isEmpty());
    EXPECT_EQ(window_->said().last(), u"Every field already has something in it. Clear one to draft it."_s);

    room = true;
    testing::await(c->write());
    room = false;
    testing::await(c->write());  // Try again with a draft in the form
    EXPECT_EQ(asked_.size(), 2);
    EXPECT_EQ(name_->text(), u"Tobin"_s);
}

TEST_F(AiDraftViewsTest, RecentNamesFillTheAvoidListUpTo30) {
    QStringList stored;
    for (int i = 0; i < 24; ++i) {
        stored.append(u"stored%1"_s.arg(i));
    }
    preferences_->setStringList(RecentDraftNames::kKey, stored);
    auto* c = card();
    answers_ = {u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    for (int i = 0; i < 4; ++i) {
        testing::await(c->write());
        testing::settleFor(5);
    }
    const QStringList avoid = asked_.last().second;
    // The stored list already holds this card's names at its front: they are not repeated.
    EXPECT_EQ(avoid.mid(0, 6), (QStringList{u"A"_s, u"A Jr"_s, u"B"_s, u"B Jr"_s, u"C"_s, u"C Jr"_s}));
    EXPECT_EQ(avoid.mid(6), stored.mid(0, 18));
    EXPECT_EQ(avoid.count(u"A"_s), 1);

    // With more stored names than fit, the list stops at 30.
    preferences_->setStringList(RecentDraftNames::kKey, stored + QStringList{u"x1"_s, u"x2"_s});
    EXPECT_EQ(RecentDraftNames::avoiding(c->seenNames()).size(), 30);
}

TEST_F(AiDraftViewsTest, ASuggestionIsCutAndItsUndoOnlyRestoresAnUntouchedField) {
    theme(false);
    auto* tagline = new QLineEdit(u"Old tagline"_s, window_->home());
    QString answer = QString(250, u'x');
    int applied = 0;
    auto* button = new AiSuggestButton({.kind = AiDraftKind::chat,
                                        .field = tagline,
                                        .request = [&]() -> QCoro::Task<QString> {
                                            const QString copy = answer;  // co_return would move from it
                                            co_return copy;
                                        },
                                        .maxCharacters = 200,
                                        .onApplied = [&] { ++applied; }},
                                       window_->home());
    window_->add(tagline);
    window_->add(button);
    EXPECT_EQ(button->toolTip(), u"Suggest text (2 credits)"_s);

    testing::await(button->suggest());
    EXPECT_EQ(tagline->text(), QString(200, u'x'));
    EXPECT_EQ(tagline->cursorPosition(), 200);
    EXPECT_EQ(applied, 1);
    ASSERT_TRUE(pump([] { return Flash::current() != nullptr; }));
    EXPECT_EQ(window_->said().last(), u"Suggestion added"_s);
    clock_.advance(Flash::kEnterMs);
    testing::settleFor(10);
    look(u"ai_suggestion_notice"_s);

    // The user edited the field: Undo leaves it.
    tagline->setText(tagline->text() + u"!"_s);
    QWidget* pill = Flash::current();
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    EXPECT_EQ(tagline->text(), QString(200, u'x') + u"!"_s);

    // Untouched: Undo brings the old text back.
    tagline->setText(u"Mine"_s);
    testing::await(button->suggest());
    EXPECT_EQ(tagline->text(), QString(200, u'x'));
    EXPECT_EQ(applied, 2);
    ASSERT_TRUE(pump([&] { return Flash::current() != nullptr && Flash::current() != pill; }));
    pill = Flash::current();
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    EXPECT_EQ(tagline->text(), u"Mine"_s);
    EXPECT_EQ(applied, 3);

    // A blank suggestion counts as failed.
    answer = u"   "_s;
    testing::await(button->suggest());
    EXPECT_EQ(tagline->text(), u"Mine"_s);
    EXPECT_EQ(window_->said().last(), u"Couldn't write a draft right now. Nothing was charged."_s);
}

TEST_F(AiDraftViewsTest, Looks) {
    for (const bool dark : {false, true}) {
        for (const int width : {500, 900}) {
            window_ = std::make_unique<testing::ControlsWindow>();
            window_->window()->resize(width, 700);
            theme(dark);
            auto* c = card();
            const QString tail = u"_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
            ASSERT_TRUE(pump([&] { return !c->isWriting(); }));
            look(u"ai_draft_card_closed"_s + tail);
            c->setOpen(true);
            clock_.advance(AiDraftCard::kResizeMs);
            testing::settleFor(10);
            EXPECT_GE(c->height(), c->writeButton()->geometry().bottom());
            look(u"ai_draft_card_open"_s + tail);
            answers_ = {u"Mara Quill"_s};
            testing::await(c->write());
            clock_.advance(AiDraftCard::kResizeMs);
            testing::settleFor(10);
            look(u"ai_draft_card_draft"_s + tail);
            ThemeScope::install(window_->window(), nullptr);
        }
    }
}

}  // namespace
}  // namespace zt
