// The create-chat form without the service: validation only on submit (a blank title, 200 graphemes
// over 1,600 code points), the settings keys left out for "Any" and an empty discovery message and
// kept while "Show in World" is off, copying from an own chat into blank fields and its undo, an AI
// draft that leaves typed text alone and whose undo keeps a genre the user changed, and the chat
// context of character drafts cut at 1,000 graphemes.

#include "features/chat_list/presentation/create_chat_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/theme/zt_style.h"
#include "core/utils/text_rules.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/toggles.h"
#include "testing/support/test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

class CreateChatScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        sources_.userId = [] { return u"me"_s; };
        screen_ = new CreateChatScreen(sources_, window_.home());
        window_.add(screen_);
    }
    QStringList keys() const { return screen_->settings().keys(); }

    testing::ControlsWindow window_;
    CreateChatSources sources_;
    CreateChatScreen* screen_ = nullptr;
};

TEST_F(CreateChatScreenTest, TheTitleIsCheckedOnlyOnSubmit) {
    screen_->titleField()->setText(u"   "_s);
    EXPECT_TRUE(screen_->titleError()->isHidden()) << "typing validates nothing";
    EXPECT_FALSE(screen_->submit());
    EXPECT_EQ(screen_->titleError()->text(), u"Title is required"_s);

    // 200 graphemes, each a long emoji sequence: within the count, past 8 × 200 code points.
    const QString kiss =
        QString::fromUtf8("\U0001F469\U0001F3FD\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468\U0001F3FF");
    const QString title = kiss.repeated(200);
    ASSERT_EQ(TextRules::count(title), 200);
    ASSERT_GT(TextRules::codePoints(title), 1600);
    screen_->titleField()->setText(title);
    EXPECT_FALSE(screen_->submit());
    EXPECT_EQ(screen_->titleError()->text(), u"Title must be 200 characters or less"_s);
    screen_->descriptionField()->setPlainText(QString(u"x"_s).repeated(2001));
    EXPECT_FALSE(screen_->submit());
    EXPECT_EQ(screen_->descriptionError()->text(), u"Description must be 2000 characters or less"_s);
    EXPECT_FALSE(screen_->isSubmitting());
}

TEST_F(CreateChatScreenTest, SettingsKeysFollowTheForm) {
    EXPECT_EQ(keys(), (QStringList{u"allow_ai_characters"_s, u"allow_spectators"_s, u"discoverable"_s,
                                   u"is_public"_s, u"mature"_s, u"turn_based"_s}));
    screen_->discoverableSwitch()->setChecked(true);
    screen_->setGenre(u"mystery"_s);
    screen_->setLanguage(u"fr"_s);
    screen_->taglineField()->setPlainText(u"  Looking for sleuths  "_s);
    screen_->matureSwitch()->setChecked(true);
    // Turned off again: the hidden controls still send what they hold.
    screen_->discoverableSwitch()->setChecked(false);
    const QJsonObject s = screen_->settings();
    EXPECT_FALSE(s.value("discoverable"_L1).toBool());
    EXPECT_EQ(s.value("genre"_L1).toString(), u"mystery"_s);
    EXPECT_EQ(s.value("language"_L1).toString(), u"fr"_s);
    EXPECT_EQ(s.value("tagline"_L1).toString(), u"Looking for sleuths"_s);
    EXPECT_TRUE(s.value("mature"_L1).toBool());
    EXPECT_TRUE(s.value("is_public"_L1).toBool());
    EXPECT_FALSE(s.value("allow_spectators"_L1).toBool());
    EXPECT_FALSE(s.value("turn_based"_L1).toBool());
}

TEST_F(CreateChatScreenTest, AIFeaturesOffNeverAllowAICharacters) {
    bool on = true;
    sources_.aiFeaturesOn = [&on] { return on; };
    auto* screen = new CreateChatScreen(sources_, window_.home());
    window_.add(screen);
    screen->allowAiSwitch()->setChecked(true);
    EXPECT_TRUE(screen->settings().value("allow_ai_characters"_L1).toBool());
    on = false;
    EXPECT_FALSE(screen->settings().value("allow_ai_characters"_L1).toBool());
}

TEST_F(CreateChatScreenTest, AnAIDraftFillsBlankFieldsAndItsUndoKeepsTheUsersGenre) {
    screen_->titleField()->setText(u"My own title"_s);
    ChatDraft draft;
    draft.title = u"Drafted title"_s;
    draft.description = u"  A drafted scene  "_s;
    draft.tagline = u"Come along"_s;
    draft.genre = u"horror"_s;
    draft.suggestedCharacters = {DraftCharacterIdea{u"Mara"_s, u"a lighthouse keeper"_s}};
    std::function<void()> undo = screen_->applyDraft(draft);
    EXPECT_EQ(screen_->titleField()->text(), u"My own title"_s);
    EXPECT_EQ(screen_->descriptionField()->toPlainText(), u"A drafted scene"_s);
    EXPECT_EQ(screen_->genre(), u"horror"_s);
    ASSERT_TRUE(screen_->heldDraft().has_value());
    screen_->setGenre(u"comedy"_s);
    undo();
    EXPECT_EQ(screen_->genre(), u"comedy"_s);
    EXPECT_TRUE(screen_->descriptionField()->toPlainText().isEmpty());
    EXPECT_FALSE(screen_->heldDraft().has_value());

    // A draft without suggestions holds nothing.
    draft.suggestedCharacters.clear();
    screen_->applyDraft(draft);
    EXPECT_FALSE(screen_->heldDraft().has_value());
}

TEST_F(CreateChatScreenTest, TheDraftContextIsCutAtAThousandGraphemes) {
    screen_->titleField()->setText(u"  Harbour  "_s);
    screen_->descriptionField()->setPlainText(QString(u"d"_s).repeated(800));
    screen_->backgroundField()->setPlainText(QString(u"b"_s).repeated(800));
    const DraftChatContext context = screen_->draftChatContext();
    EXPECT_EQ(context.title, u"Harbour"_s);
    EXPECT_EQ(TextRules::count(context.description), 1000);
    EXPECT_TRUE(context.description.startsWith(QString(u"d"_s).repeated(800) + u"\n\n"_s));
    EXPECT_FALSE(context.genre.has_value());
}

// The characters button is outlined, so that its icon (drawn in the primary colour) shows, and it
// names the selection once characters are picked.
TEST_F(CreateChatScreenTest, TheCharactersButtonIsOutlinedAndNamesTheSelection) {
    sources_.pickCharacters = [](QWidget*, QStringList) -> QCoro::Task<std::optional<QStringList>> {
        co_return QStringList{u"c1"_s, u"c2"_s};
    };
    auto* screen = new CreateChatScreen(sources_, window_.home());
    window_.add(screen);
    auto* button = screen->findChild<QPushButton*>(u"create-chat-characters"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property(ZtStyle::kButtonKind).toString(), u"outlined"_s);
    EXPECT_EQ(button->text(), u"Select Characters"_s);
    EXPECT_FALSE(button->icon().isNull());
    button->click();
    ASSERT_TRUE(testing::spinUntil([&] { return screen->selectedCharacters().size() == 2; }));
    EXPECT_EQ(button->text(), u"2 characters selected"_s);
    EXPECT_EQ(button->property(ZtStyle::kButtonKind).toString(), u"outlined"_s);
    EXPECT_FALSE(button->icon().isNull());
}

TEST_F(CreateChatScreenTest, NoOwnChatsNoCopy) {
    EXPECT_TRUE(screen_->ownChats().isEmpty());
    EXPECT_FALSE(screen_->applyCopy(u"anything"_s).has_value());
}

// A suggested character made in the form joins the chat, and the notice names it as it was saved,
// not as it was suggested.
TEST_F(CreateChatScreenTest, AMadeSuggestionIsSelectedAndNamedAsSaved) {
    QList<CharacterSeed> seeds;
    sources_.createCharacter = [&seeds](QWidget*,
                                        CharacterSeed seed) -> QCoro::Task<std::optional<MadeCharacter>> {
        seeds.append(seed);
        co_return MadeCharacter{u"c9"_s, u"Marabel"_s};
    };
    auto* screen = new CreateChatScreen(sources_, window_.home());
    window_.add(screen);
    testing::await(screen->createSuggestedCharacter(DraftCharacterIdea{u"Mara"_s, u"a lighthouse keeper"_s}));
    ASSERT_EQ(seeds.size(), 1);
    EXPECT_EQ(seeds.first().name, u"Mara"_s);
    EXPECT_EQ(screen->selectedCharacters(), QStringList{u"c9"_s});
    QWidget* notice = Flash::current();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->accessibleName().startsWith(u"Marabel "_s)) << notice->accessibleName().toStdString();
}

}  // namespace
}  // namespace zt
