// The add-AI-character page over the characters state on the stand-in: candidates are the own
// characters not yet in the chat, ordered by the sort key of their names; all in the chat shows its
// message and no list; the second step's back arrow empties the instructions; instructions of spaces
// give no prompt; opened from a chat the pushed page wears the chat's theme and its back arrow (tooltip
// "Back") steps back, then leaves without an answer; and look pictures of both steps at 500 and 900 px, light
// and dark, written to ZT_LOOK_DIR when it is set.

#include "features/chat/presentation/screens/add_ai_character_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/images/instant_image.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/widgets/controls_test_support.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/testing/character_stand_in.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class AddAiCharacterScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_.seed(u"c1"_s, u"Zed"_s);
        world_.seed(u"c2"_s, u"Élodie"_s)["description"_L1] = u"A cartographer with a long memory."_s;
        world_.seed(u"c3"_s, u"\"Ash\""_s)["personality"_L1] = u"Quiet, watchful."_s;
        world_.seed(u"c4"_s, u"bram"_s);
        bloc_ = std::make_unique<CharacterBloc>(*world_.cache, *world_.repository);
    }
    AddAiCharacterScreen* open(QStringList inChat) {
        auto* screen = new AddAiCharacterScreen(*bloc_, nullptr, std::move(inChat), window_.home());
        screen->setMinimumHeight(620);
        window_.add(screen);
        EXPECT_TRUE(testing::spinUntil(
            [&] { return !screen->candidateIds().isEmpty() || screen->emptyKind() == u"allInChat"_s; }));
        return screen;
    }
    void theme(bool dark) {
        QFile file(QStringLiteral(ZT_THEMES_DIR) + (dark ? u"/zantux_dark.json"_s : u"/zantux.json"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ThemeScope::install(
            window_.window(),
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    }
    void look(const QString& name) {
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            window_.window()->grab().save(dir + u"/"_s + name + u".png"_s);
        }
    }

    testing::CharacterStandIn world_;
    std::unique_ptr<CharacterBloc> bloc_;
    testing::ControlsWindow window_;
};

TEST_F(AddAiCharacterScreenTest, CandidatesBySortKeyAndTheTwoSteps) {
    AddAiCharacterScreen* screen = open({u"c1"_s});
    // Quotes and accents do not decide the order: Ash, bram, Élodie.
    EXPECT_EQ(screen->candidateIds(), (QStringList{u"c3"_s, u"c4"_s, u"c2"_s}));
    EXPECT_EQ(screen->titleLabel()->text(), u"Choose a Character"_s);

    std::optional<AddAiCharacterResult> result;
    QObject::connect(screen, &AddAiCharacterScreen::confirmed,
                     [&](const AddAiCharacterResult& r) { result = r; });
    screen->select(u"c3"_s);
    EXPECT_EQ(screen->titleLabel()->text(), u"Character Setup"_s);
    ASSERT_NE(screen->findChild<QLabel*>(u"add-ai-character-name"_s), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>(u"add-ai-character-name"_s)->text(), u"\"Ash\""_s);
    screen->instructionsField()->setPlainText(u"Use archaic speech"_s);
    screen->back();
    EXPECT_FALSE(screen->selectedCharacterId());
    screen->select(u"c2"_s);
    EXPECT_TRUE(screen->instructionsField()->toPlainText().isEmpty());

    screen->instructionsField()->setPlainText(u"   "_s);
    screen->addButton()->click();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (AddAiCharacterResult{u"c2"_s, std::nullopt}));

    screen->instructionsField()->setPlainText(u"  Be more aggressive \n"_s);
    screen->confirm();
    EXPECT_EQ(result->prompt, u"Be more aggressive"_s);
}

TEST_F(AddAiCharacterScreenTest, OpenedFromAChatThePageWearsItsThemeAndTheBackArrowSaysBack) {
    new ChatThemeScope(window_.home(), u"chat-1"_s, nullptr);
    std::optional<std::optional<AddAiCharacterResult>> answer;
    async::detach(
        [](QCoro::Task<std::optional<AddAiCharacterResult>> task,
           std::optional<std::optional<AddAiCharacterResult>>* out) -> QCoro::Task<> {
            *out = co_await std::move(task);
        }(AddAiCharacterScreen::open(window_.home(), {u"c1"_s}, *bloc_, nullptr), &answer),
        u"test"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
    auto* screen = window_.topContent()->findChild<AddAiCharacterScreen*>();
    if (!screen) {
        screen = qobject_cast<AddAiCharacterScreen*>(window_.topContent());
    }
    ASSERT_NE(screen, nullptr);
    const ChatThemeScope* marker = ChatThemeScope::markerOf(screen);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->parent(), screen) << "the pushed page carries a scope of its own";
    EXPECT_EQ(marker->chatId(), u"chat-1"_s);
    EXPECT_EQ(screen->backButton()->toolTip(), u"Back"_s);

    // In step 2 the arrow goes back a step; in step 1 it leaves without an answer.
    ASSERT_TRUE(testing::spinUntil([&] { return !screen->candidateIds().isEmpty(); }));
    screen->select(u"c3"_s);
    screen->backButton()->click();
    EXPECT_FALSE(screen->selectedCharacterId());
    EXPECT_FALSE(answer.has_value());
    screen->backButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value());
}

TEST_F(AddAiCharacterScreenTest, OnATallWindowTheChosenCharactersCardKeepsItsOwnHeight) {
    AddAiCharacterScreen* screen = open({});
    window_.window()->resize(900, 1600);
    screen->select(u"c1"_s);  // no personality: the card's shortest form
    QApplication::processEvents();
    auto* card = screen->findChild<QWidget*>(u"add-ai-character-card"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->height(), card->sizeHint().height());
    // The button follows the instructions, not the foot of the window.
    EXPECT_LT(screen->addButton()->geometry().bottom(), 700);
}

// A language picked while the page is open: the all-in-chat notice and the title read the new one.
TEST_F(AddAiCharacterScreenTest, TheNoticeAndTheTitleFollowAChangeOfTheLanguage) {
    AddAiCharacterScreen* screen = open({u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s});
    auto* scope = window_.window()->findChild<LocalizationScope*>();
    ASSERT_NE(scope, nullptr);
    scope->setLanguage(u"fr");
    const std::unique_ptr<AppLocalizations> french = lookupAppLocalizations(u"fr");
    const auto shows = [&](const QString& text) {
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(screen)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(testing::spinUntil([&] { return shows(french->addAiCharacterAllInChat()); }));
    EXPECT_TRUE(shows(french->selectAiCharacter()));
    scope->setLanguage(u"en");
}

TEST_F(AddAiCharacterScreenTest, AllInTheChatShowsItsMessageAndNoList) {
    AddAiCharacterScreen* screen = open({u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s});
    EXPECT_EQ(screen->emptyKind(), u"allInChat"_s);
    EXPECT_TRUE(screen->candidateIds().isEmpty());
}

TEST_F(AddAiCharacterScreenTest, Looks) {
    for (const bool dark : {false, true}) {
        for (const int width : {500, 900}) {
            window_.window()->resize(width, 700);
            theme(dark);
            AddAiCharacterScreen* screen = open({u"c1"_s});
            testing::settleFor(20);
            const QString tail = u"_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
            look(u"add_ai_character_pick"_s + tail);
            screen->select(u"c3"_s);
            testing::settleFor(20);
            look(u"add_ai_character_setup"_s + tail);
            delete screen;
            ThemeScope::install(window_.window(), nullptr);
        }
    }
}

}  // namespace
}  // namespace zt
