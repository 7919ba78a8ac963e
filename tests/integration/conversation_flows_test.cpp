// The flows behind a held message against the stand-in, with their dialogs clicked as a user would:
// translating one line (already translated, same language, limited then buy then retry, a 402 retried
// once, too few credits), turning a chat's automatic translation on (consent, then the language) and
// off from the translating bar, reporting it (the child-safety resend, the refusals with and without
// a message), and who has read it (receipts, the readers request, live read-up-to events).

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/services/moderation_service.h"
#include "core/theme/zt_style.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/floating_label_field.h"
#include "core/widgets/painted_list.h"
#include "features/chat/data/services/translation_service.h"
#include "features/chat/presentation/motion/chat_motion.h"
#include "features/chat/presentation/translation/translate_flow.h"
#include "features/chat/presentation/translation/translating_bar.h"
#include "features/chat/presentation/widgets/list_mover.h"
#include "features/chat/presentation/widgets/message_info_screen.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/chat/presentation/widgets/reading_place.h"
#include "features/chat/presentation/widgets/report_dialog.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/translation_state.h"
#include "tests/integration/chat_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class ConversationFlowsTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        translations_ = std::make_unique<TranslationService>(
            std::make_unique<HttpTranslationApi>(*http_, stub_.url(fake::base::chat).toString()),
            prefs_.preferences, &clock_);
        translations_->signedIn(u"owner"_s);
        credits_ = std::make_unique<CreditsService>(*http_, prefs_.preferences,
                                                    stub_.url(fake::base::credits).toString());
        moderation_ =
            std::make_unique<ModerationService>(*http_, stub_.url(fake::base::moderation).toString());
        wallet(100);
    }

    void wallet(qint64 credits) { stub_.state<fake::CosmeticsState>().balances[u"owner"_s] = credits; }
    fake::TranslationState& stand() { return stub_.state<fake::TranslationState>(); }
    // The flow gets plain pointers to services the fixture owns, so it has to finish within the
    // test; run() waits for that.
    TranslateFlowServices services() { return {translations_.get(), credits_.get(), u"owner"_s, {}}; }

    // A French line from someone other than the signed-in user. The tests rely on that sender: the
    // user's own lines get no translation in the list.
    Message line(const QString& id = u"m1"_s) const {
        Message m;
        m.messageId = id;
        m.chatId = u"c1"_s;
        m.userId = u"bob"_s;
        m.content = u"Bonjour tout le monde"_s;
        m.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'500);
        return m;
    }
    // Waits for the setting to be stored, so whatever the test does next already counts as after
    // translation was turned on.
    void turnOnAt(const QString& language) { testing::await(translations_->setAuto(u"c1"_s, language)); }
    // Counts requests for chat c1 only, the chat line() belongs to. Refused requests count too,
    // which is how the tests tell a retry from a single try.
    int translateAsks() {
        return int(stub_.log().requests(u"POST"_s, chatPath(u"/chats/c1/translate"_s)).size());
    }
    int buyAsks() { return int(stub_.log().requests(u"POST"_s, chatPath(u"/translations/more"_s)).size()); }

    QPushButton* button(const QString& key) const {
        QWidget* top = window_.topContent();
        if (!top)
            return nullptr;
        // findChild looks only at descendants, so a route whose content is itself the button has
        // to be matched here first.
        if (top->objectName() == key)
            return qobject_cast<QPushButton*>(top);
        return top->findChild<QPushButton*>(key);
    }
    // Waits for a button of the top route and clicks it.
    bool click(const QString& key) {
        // Dialogs appear only after the flow has had its replies, so the button is waited for. The
        // result is false if it never shows, which lets the caller assert on it.
        if (!testing::spinUntil([&] { return button(key) != nullptr; }))
            return false;
        QTest::mouseClick(button(key), Qt::LeftButton);
        return true;
    }
    // Runs a flow to its end; its dialogs are answered by `answer` (run while it waits).
    void run(QCoro::Task<> flow, const std::function<void()>& answer = {}) {
        bool done = false;
        // The wrapper takes the task and the flag as parameters instead of capturing them.
        // Parameters are kept in the coroutine's frame, while captures would live in the temporary
        // lambda, gone before the flow resumes.
        async::detach(
            [](QCoro::Task<> task, bool* finished) -> QCoro::Task<> {
                co_await std::move(task);
                *finished = true;
            }(std::move(flow), &done),
            u"test"_s);
        // A failed ASSERT inside the callback leaves only the callback, so the wait below still
        // runs and reports a flow left hanging on its dialog.
        if (answer)
            answer();
        ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    }

    testing::ControlsWindow window_;
    std::unique_ptr<TranslationService> translations_;
    std::unique_ptr<CreditsService> credits_;
    std::unique_ptr<ModerationService> moderation_;
};

// The first run sends one request, the toggle shows the original, and the second run only has to
// flip the view back: the count stays at 1 and showingOriginal ends false.
TEST_F(ConversationFlowsTest, ALineAlreadyTranslatedIsNotSentAgain) {
    run(translateOne(window_.home(), line(), u"en"_s, {}, services()));
    EXPECT_EQ(translateAsks(), 1);
    translations_->toggleOriginal(u"m1"_s);
    run(translateOne(window_.home(), line(), u"en"_s, {}, services()));
    EXPECT_EQ(translateAsks(), 1);
    ASSERT_TRUE(translations_->of(u"m1"_s));
    EXPECT_FALSE(translations_->of(u"m1"_s)->showingOriginal) << "back to the translated view";
}

TEST_F(ConversationFlowsTest, ALineInTheChosenLanguageSaysSo) {
    // Outcomes are set per message id, so this has to match the id that line() gives by default.
    stand().outcomes[u"m1"_s] = u"same"_s;
    run(translateOne(window_.home(), line(), u"en"_s, {}, services()));
    EXPECT_EQ(window_.said(), QStringList{u"This message is already in English."_s});
}

TEST_F(ConversationFlowsTest, LimitedThenBuyThenTheLineIsAskedOnceMore) {
    // With nothing left the first request is refused and the offer opens. Buying costs 5 of the
    // 100 credits, leaving 95, and the line is then sent a second time: one purchase, two
    // translation requests.
    stand().left[u"owner"_s] = 0;
    run(translateOne(window_.home(), line(), u"en"_s, {}, services()),
        [&] { ASSERT_TRUE(click(u"translate_buy_more"_s)); });
    EXPECT_EQ(buyAsks(), 1);
    EXPECT_EQ(translateAsks(), 2);
    ASSERT_TRUE(translations_->of(u"m1"_s));
    EXPECT_EQ(translations_->of(u"m1"_s)->status, TranslationStatus::translated);
    EXPECT_EQ(stub_.state<fake::CosmeticsState>().balanceOf(u"owner"_s), 95);
    EXPECT_TRUE(window_.said().contains(u"100 more translations for today"_s));
}

TEST_F(ConversationFlowsTest, WithoutAQuotaTheOfferReadsTheDefaultsAndRefusingEndsQuietly) {
    stand().left[u"owner"_s] = 0;
    // The refusal now carries no figures, so the price on the button and the 200, 100 and 5 in the
    // text must come from the app's own defaults.
    stand().sendQuota = false;
    run(translateOne(window_.home(), line(), u"en"_s, {}, services()), [&] {
        // The button is waited for before any text is read, since the offer opens only after the
        // refusal has come back.
        ASSERT_TRUE(testing::spinUntil([&] { return button(u"translate_buy_more"_s) != nullptr; }));
        EXPECT_EQ(button(u"translate_buy_more"_s)->text(), u"Use 5 credits"_s);
        QWidget* top = window_.topContent();
        bool found = false;
        for (QLabel* label : top->findChildren<QLabel*>())
            found =
                found ||
                label->text() ==
                    u"You can translate 200 messages a day for free. Translate 100 more today for 5 credits?"_s;
        EXPECT_TRUE(found);
        window_.navigator()->pop();  // "Not now"
    });
    // Closing the offer is a plain refusal: no purchase, no second request for the line and no
    // notice.
    EXPECT_EQ(buyAsks(), 0);
    EXPECT_EQ(translateAsks(), 1);
    EXPECT_TRUE(window_.said().isEmpty());
}

// Traces a balance that is out of date: the first look reads 10, enough for a price of 5, so the
// purchase is sent and refused. The second look reads the real 3, so the paywall opens in place of
// another purchase. That makes two balance requests, one purchase and a single translation
// request.
TEST_F(ConversationFlowsTest, AStaleBalanceGetsOneMoreLookAfterA402) {
    stand().left[u"owner"_s] = 0;
    wallet(3);
    // The first look says 10; the service knows of 3 and refuses the pack.
    stub_.script(u"GET"_s, QString(fake::base::credits) + u"/balance"_s,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"balance"_L1, 10}}))});
    run(translateOne(window_.home(), line(), u"en"_s, {}, services()), [&] {
        ASSERT_TRUE(click(u"translate_buy_more"_s));
        // The second look sees 3 of 5: the paywall, which the user closes.
        ASSERT_TRUE(testing::spinUntil([&] {
            return window_.topContent() && window_.topContent()->objectName() == u"insufficient-credits"_s;
        }));
        window_.navigator()->pop();
    });
    EXPECT_EQ(buyAsks(), 1) << "the purchase is not tried again without credits";
    EXPECT_EQ(stub_.log().requests(u"GET"_s, QString(fake::base::credits) + u"/balance"_s).size(), 2u);
    EXPECT_EQ(translateAsks(), 1);
}

TEST_F(ConversationFlowsTest, TheSheetHandsBackTheLanguageAndWhetherToTranslateNewLines) {
    // Stays unset until the sheet closes, which keeps "not answered yet" apart from an empty list,
    // the value an answer without strings would give.
    std::optional<QStringList> picked;
    async::detach(
        [](QWidget* at, std::optional<QStringList>* out) -> QCoro::Task<> {
            const async::SharedResult<QVariant> shown =
                showAppBottomSheet(at, [at] { return new TranslateSheet(u"fr"_s, true, at); });
            const QVariant answer = co_await shown;
            *out = answer.toStringList();
        }(window_.home(), &picked),
        u"test"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return button(u"translate_new_messages"_s) != nullptr; }));
    // The route's content is the sheet itself, so a cast is enough and no search is needed.
    auto* sheet = qobject_cast<TranslateSheet*>(window_.topContent());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->languageField()->currentData().toString(), u"fr"_s);
    // "Into" is a labelled drop-down field showing the language chosen.
    auto* into = qobject_cast<FloatingLabelField*>(sheet->languageField()->parentWidget());
    ASSERT_NE(into, nullptr);
    EXPECT_EQ(sheet->languageField()->objectName(), u"translate_language"_s);
    EXPECT_EQ(into->label(), u"Into"_s);
    EXPECT_TRUE(into->labelFloats());
    EXPECT_EQ(into->text(), u"French"_s);
    EXPECT_EQ(button(u"translate_new_messages"_s)->property(ZtStyle::kButtonKind).toString(), u"outlined"_s);
    EXPECT_EQ(button(u"translate_this_message"_s)->property(ZtStyle::kButtonKind).toString(), u"filled"_s);
    EXPECT_TRUE(sheet->findChild<QLabel*>(u"translate_hint"_s)->text().contains(u"French"_s));
    // Picks the entry by its language code, not its position. The field's text and the hint must
    // both follow the change without the sheet being reopened.
    sheet->languageField()->setCurrentIndex(sheet->languageField()->findData(u"de"_s));
    EXPECT_EQ(into->text(), u"German"_s);
    EXPECT_TRUE(sheet->findChild<QLabel*>(u"translate_hint"_s)
                    ->text()
                    .startsWith(u"New messages from your friend"_s));
    QTest::mouseClick(button(u"translate_new_messages"_s), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return picked.has_value(); }));
    // The language code comes first, and the "auto" after it marks that new lines were asked for,
    // not just this message.
    EXPECT_EQ(*picked, (QStringList{u"de"_s, u"auto"_s}));
}

TEST_F(ConversationFlowsTest, AutomaticTranslationAsksConsentThenTheLanguageAndTheBarTurnsItOff) {
    // The fixture keeps ownership of the preferences, so the shared pointer gets a deleter that
    // does nothing; the default one would delete an object it doesn't own. The entry is removed at
    // the end of the test, before the fixture's preferences go away.
    locator::locator().registerSingleton<prefs::Preferences>(
        std::shared_ptr<prefs::Preferences>(&prefs_.preferences, [](auto*) {}));
    auto turnOn = [&](const QString& chatId) {
        return setChatTranslation(window_.home(), *translations_, chatId, true, u"owner"_s);
    };
    // Reads the chat's current setting, with an empty string standing for "off".
    auto target = [&](const QString& chatId) {
        const std::optional<AutoTranslate> setting = translations_->autoFor(chatId).value();
        return setting ? setting->target : QString();
    };
    // Waits for the named route before popping, so that a different dialog on top fails the test
    // instead of being closed by mistake.
    auto dismissTop = [&](const QString& name) {
        ASSERT_TRUE(testing::spinUntil([&] {
            return window_.topContent() && window_.topContent()->objectName() == name;
        })) << name.toStdString();
        window_.navigator()->pop();
    };

    // Consent declined: nothing is turned on, and the next time asks again.
    run(turnOn(u"c1"_s), [&] { dismissTop(u"translate-consent"_s); });
    EXPECT_EQ(target(u"c1"_s), QString());
    // Allowed; the languages offer the app's one checked; dismissing them changes nothing.
    run(turnOn(u"c1"_s), [&] {
        ASSERT_TRUE(click(u"translate_consent_allow"_s));
        // Allowing consent leads to a second dialog, so its rows have to be waited for. Only the
        // English row carries the check mark.
        ASSERT_TRUE(testing::spinUntil([&] { return button(u"translate-into-en"_s) != nullptr; }));
        EXPECT_NE(button(u"translate-into-en"_s)->findChild<QLabel*>(u"translate-into-check"_s), nullptr);
        EXPECT_EQ(button(u"translate-into-de"_s)->findChild<QLabel*>(u"translate-into-check"_s), nullptr);
        window_.navigator()->pop();
    });
    EXPECT_EQ(target(u"c1"_s), QString());
    // Consent is kept: straight to the languages; the choice turns the chat's translation on.
    run(turnOn(u"c1"_s), [&] { ASSERT_TRUE(click(u"translate-into-de"_s)); });
    EXPECT_EQ(target(u"c1"_s), u"de"_s);
    // A second chat is turned on so the test can show that the bar's button leaves it alone.
    run(turnOn(u"c2"_s), [&] { ASSERT_TRUE(click(u"translate-into-fr"_s)); });

    // The bar says so while the chat translates; "Turn off" stops that chat only.
    auto* bar = new TranslatingBar(u"c1"_s, *translations_, window_.home());
    window_.add(bar);
    // Visibility is asked relative to the window, so the answer depends on the bar's own state and
    // not on whether the window is on screen.
    EXPECT_TRUE(bar->isVisibleTo(window_.window()));
    EXPECT_EQ(bar->label()->text(), u"Translating to German"_s);
    QTest::mouseClick(bar->turnOffButton(), Qt::LeftButton);
    ASSERT_TRUE(testing::spinUntil([&] { return target(u"c1"_s).isEmpty(); }));
    EXPECT_FALSE(bar->isVisibleTo(window_.window())) << "no room once the chat no longer translates";
    EXPECT_EQ(target(u"c2"_s), u"fr"_s);
    // Turning off from elsewhere (the menu) needs no dialog.
    run(setChatTranslation(window_.home(), *translations_, u"c2"_s, false, u"owner"_s));
    EXPECT_EQ(target(u"c2"_s), QString());
    locator::locator().unregister<prefs::Preferences>();
}

TEST_F(ConversationFlowsTest, ARowShowsItsTranslationOnceTheChatTranslatesNewLines) {
    // Has to come before the messages are dated, because only lines newer than this moment are
    // translated automatically.
    turnOnAt(u"fr"_s);
    ChatMotion motion(clock_);
    ReadingPlace place;
    ListMover mover(place);
    MessageListView::Config config;
    config.me = u"owner"_s;
    config.chatId = u"c1"_s;
    config.motion = &motion;
    config.place = &place;
    config.mover = &mover;
    config.translations = translations_.get();
    config.translationNames = [] { return QStringList{u"Bob"_s}; };
    auto* view = new MessageListView(config, clock_, window_.home());
    window_.add(view);
    Message m = line();
    m.createdAt = clock_.now().addSecs(5);  // after translation was turned on
    // Same chat and same time as the other line, so the sender is what keeps it from being
    // translated.
    Message mine = line(u"m2"_s);
    mine.userId = u"owner"_s;
    mine.createdAt = m.createdAt;
    MessagesState state;
    state.status = MessagesStatus::success;
    state.messages = {m, mine};
    view->setState(state);
    // Looks the layout up afresh on each call, since a row may be laid out again when its
    // translation changes. It gives null while the view has no row for the id.
    const auto layoutOf = [&](const QString& id) {
        const qsizetype index = view->rowForMessageId(id);
        return index >= 0 ? static_cast<const MessageRowLayout*>(view->list().layoutOf(index)) : nullptr;
    };
    // The waiting footer shows that the line is queued. Only then is the clock moved on, because
    // the service holds requests back for kBatchDelayMs to send lines together.
    ASSERT_TRUE(testing::spinUntil([&] {
        const MessageRowLayout* l = layoutOf(u"m1"_s);
        return l && l->footerText == u"Translating…"_s;
    }));
    clock_.advance(TranslationService::kBatchDelayMs);
    ASSERT_TRUE(testing::spinUntil([&] {
        const MessageRowLayout* l = layoutOf(u"m1"_s);
        return l && l->text &&
               l->text->text() == u"[fr] text of m1"_s;  // the stand-in does not hold the line
    }));
    // The status and the clickable part are separate strings, joined here to check the footer as
    // it reads.
    EXPECT_EQ(layoutOf(u"m1"_s)->footerText + layoutOf(u"m1"_s)->footerToggle,
              u"Translated from English · Show original"_s);
    EXPECT_EQ(translateAsks(), 1) << "asked once";
    EXPECT_TRUE(layoutOf(u"m2"_s)->footer.isEmpty()) << "the user's own lines are never translated";
    // The footer switches to the original.
    translations_->toggleOriginal(u"m1"_s);
    // Going back to the original is a change of view only, so the request count checked below
    // stays at 1.
    ASSERT_TRUE(testing::spinUntil([&] {
        const MessageRowLayout* l = layoutOf(u"m1"_s);
        return l && l->text && l->text->text() == u"Bonjour tout le monde"_s;
    }));
    EXPECT_EQ(layoutOf(u"m1"_s)->footerToggle, u"Show translation"_s);
    EXPECT_EQ(translateAsks(), 1);
}

TEST_F(ConversationFlowsTest, ReportsAndTheirRefusals) {
    struct Case {
        const char* name;
        int status;
        QString message;
        QString reason;
        QString description;
        QString said;
        // How many report requests the case should cause; 2 means the dialog sent the report again
        // by itself.
        int sent;
    };
    // The refusals cover where the notice comes from: the service's message if it sent one,
    // otherwise "Invalid report" for a 400 and "Failed to submit report" for a 500.
    const QList<Case> cases = {
        {"accepted", 0, {}, u"spam"_s, u"  "_s, u"Report submitted. Thank you."_s, 1},
        {"child safety sent again as other",
         -1,
         {},
         u"child_safety"_s,
         u"look"_s,
         u"Report submitted. Thank you."_s,
         2},
        {"refused with a message", 400, u"Too many reports"_s, u"spam"_s, {}, u"Too many reports"_s, 1},
        {"refused without one", 400, {}, u"spam"_s, {}, u"Invalid report"_s, 1},
        {"service failure", 500, {}, u"spam"_s, {}, u"Failed to submit report"_s, 1},
    };
    for (const Case& c : cases) {
        fake::ChatExtrasState& extras = stub_.state<fake::ChatExtrasState>();
        extras.refuseChildSafety = c.status == -1;
        extras.refuseReportsWith = c.status > 0 ? c.status : 0;
        extras.refusalMessage = c.message;
        extras.reports = QJsonArray();
        // Emptied so that the request count below covers this case alone.
        stub_.log().clear();
        // Notices pile up over the cases, so a new one shows as growth. The second case repeats
        // the first one's text and may add none, which is why the wait below also accepts a closed
        // dialog.
        const qsizetype saidBefore = window_.said().size();
        showReportDialog(window_.home(), ReportDialog::Fields::forMessage(line(), u"Bob"_s),
                         moderation_.get());
        ASSERT_TRUE(
            testing::spinUntil([&] { return qobject_cast<ReportDialog*>(window_.topContent()) != nullptr; }));
        auto* dialog = qobject_cast<ReportDialog*>(window_.topContent());
        // Nothing can be sent until a reason has been chosen.
        EXPECT_FALSE(dialog->submitButton()->isEnabled()) << c.name;
        dialog->chooseReason(c.reason);
        dialog->descriptionField()->setPlainText(c.description);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // A success closes the dialog (the same notice twice in a row is told once); a refusal speaks.
        ASSERT_TRUE(testing::spinUntil([&] {
            return window_.said().size() > saidBefore || window_.topContent() == nullptr;
        })) << c.name;
        ASSERT_FALSE(window_.said().isEmpty());
        EXPECT_EQ(window_.said().last(), c.said) << c.name;
        EXPECT_EQ(
            int(stub_.log().requests(u"POST"_s, QString(fake::base::moderation) + u"/reports"_s).size()),
            c.sent)
            << c.name;
        // The last body logged is the resend. It swaps the reason for "other" and keeps the
        // original one in the text, so "look" becomes "Child safety: look".
        if (c.status == -1) {
            const QJsonObject second = lastBody(u"POST"_s, QString(fake::base::moderation) + u"/reports"_s);
            EXPECT_EQ(second.value("reason"_L1).toString(), u"other"_s);
            EXPECT_EQ(second.value("description"_L1).toString(), u"Child safety: look"_s);
        }
        if (c.status == 0) {
            EXPECT_FALSE(lastBody(u"POST"_s, QString(fake::base::moderation) + u"/reports"_s)
                             .contains("description"_L1))
                << "spaces only send no description";
        }
        // Refusals keep the dialog open, ready for another try.
        if (c.status > 0) {
            ASSERT_EQ(window_.topContent(), dialog) << c.name;
            EXPECT_TRUE(dialog->submitButton()->isEnabled());
            window_.navigator()->pop();
        }
        // The next case recognises its dialog by type alone, so this one has to be gone before the
        // loop goes on.
        ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() == nullptr; }));
    }
}

}  // namespace
}  // namespace zt
