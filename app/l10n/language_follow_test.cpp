// Texts that follow the language of their tree: set at once, set again after each change of the
// scope above, never by another tree's scope; a property the widget's own code set since is left to
// it; a slot asked again replaces; an owner made outside the tree takes the scope it is put under;
// what the user typed stays; the texts the app's own widgets draw (a label cut to its width, a
// clamped text, a field's floating label) follow as a label's text does.

#include "l10n/language_follow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "core/widgets/clamped_text.h"
#include "core/widgets/floating_label_field.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/localizations.h"

namespace zt {
namespace {

class LanguageFollowTest : public ::testing::Test {
protected:
    QWidget root_;
    LocalizationScope* scope_ = new LocalizationScope(u"en", &root_);
    const std::unique_ptr<AppLocalizations> ja_ = lookupAppLocalizations(u"ja");
    const std::unique_ptr<AppLocalizations> de_ = lookupAppLocalizations(u"de");
};

TEST_F(LanguageFollowTest, PropertiesFollowTheScopeAboveAndKeepWhatTheUserTyped) {
    auto* label = new QLabel(&root_);
    auto* field = new QLineEdit(&root_);
    auto* button = new QPushButton(&root_);
    auto* action = new QAction(&root_);
    followText(label, &AppLocalizations::otherChats);
    followPlaceholder(field, &AppLocalizations::searchChats);
    followToolTip(button, &AppLocalizations::sortBy);
    followText(button, [](const AppLocalizations& t) -> QString { return u"+ "_qs + t.newChat(); });
    followText(action, &AppLocalizations::refresh);
    followAccessibleName(button, &AppLocalizations::newChat);
    field->setText(u"tav"_qs);
    field->setSelection(1, 2);
    EXPECT_EQ(label->text(), u"Other chats");
    EXPECT_EQ(field->placeholderText(), u"Search chats...");

    int runs = 0;
    followLanguage(
        &root_, [&runs](const AppLocalizations&) { ++runs; }, "rows");
    EXPECT_EQ(runs, 1);

    for (const AppLocalizations* texts : {ja_.get(), de_.get()}) {
        SCOPED_TRACE(texts->localeName().toStdString());
        scope_->setLanguage(texts->localeName());
        EXPECT_EQ(label->text(), texts->otherChats());
        EXPECT_EQ(field->placeholderText(), texts->searchChats());
        EXPECT_EQ(button->toolTip(), texts->sortBy());
        EXPECT_EQ(button->text(), u"+ "_qs + texts->newChat());
        EXPECT_EQ(button->accessibleName(), texts->newChat());
        EXPECT_EQ(action->text(), texts->refresh());
        EXPECT_EQ(field->text(), u"tav");
        EXPECT_EQ(field->selectedText(), u"av");
    }
    EXPECT_EQ(runs, 3);
    scope_->setLanguage(u"de-AT");  // the same language: nothing runs
    EXPECT_EQ(runs, 3);
}

TEST_F(LanguageFollowTest, TheTextsTheAppsOwnWidgetsDrawFollowAndACutLabelKeepsItsWholeText) {
    // Each found in what a helper made, as followMadeText finds them.
    auto* holder = new QWidget(&root_);
    auto* cut = new ElidedLabel(u"Other chats"_qs, 14, QFont::Normal, QColor(), holder);
    auto* clamped = new ClampedText(u"Search chats..."_qs, 2, 14, QFont::Normal, std::nullopt, holder);
    auto* field = new FloatingLabelField(u"Sort by"_qs, holder);
    followMadeText(holder, &AppLocalizations::otherChats);
    followMadeText(holder, &AppLocalizations::searchChats);
    followMadeText(holder, &AppLocalizations::sortBy);
    field->setText(u"typed"_qs);
    cut->resize(400, 20);
    scope_->setLanguage(u"ja");
    EXPECT_EQ(cut->fullText(), ja_->otherChats());
    EXPECT_EQ(clamped->text(), ja_->searchChats());
    EXPECT_EQ(field->label(), ja_->sortBy());
    EXPECT_EQ(field->text(), u"typed");
    // Narrowed, the label cuts the new whole text, not the old one; widened, it shows it whole.
    cut->resize(8, 20);
    cut->resize(400, 20);
    EXPECT_EQ(cut->text(), ja_->otherChats());
    scope_->setLanguage(u"de");
    EXPECT_EQ(cut->fullText(), de_->otherChats());
}

TEST_F(LanguageFollowTest, ALaterStateOfTheWidgetIsLeftToItAndASlotAskedAgainReplaces) {
    auto* status = new QLabel(&root_);
    auto* title = new QLabel(&root_);
    followText(status, &AppLocalizations::pendingInvite);
    followText(title, &AppLocalizations::pendingInvite);
    status->setText(u"42 %"_qs);  // the widget's own code shows a state
    followText(title, &AppLocalizations::otherChats);
    scope_->setLanguage(u"ja");
    EXPECT_EQ(status->text(), u"42 %");
    EXPECT_EQ(title->text(), ja_->otherChats());

    int first = 0;
    int second = 0;
    followLanguage(
        &root_, [&first](const AppLocalizations&) { ++first; }, "rows");
    followLanguage(
        &root_, [&second](const AppLocalizations&) { ++second; }, "rows");
    scope_->setLanguage(u"de");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(LanguageFollowTest, OwnersFollowTheirOwnTreeAndTakeTheScopeTheyArePutUnder) {
    QWidget other;
    auto* otherScope = new LocalizationScope(u"ko", &other);
    auto* there = new QLabel(&other);
    followText(there, &AppLocalizations::otherChats);
    auto* here = new QLabel(&root_);
    followText(here, &AppLocalizations::otherChats);
    scope_->setLanguage(u"ja");
    EXPECT_EQ(there->text(), lookupAppLocalizations(u"ko")->otherChats());
    EXPECT_EQ(here->text(), ja_->otherChats());

    // Made before it has a parent, then laid out in the tree: the tree's language.
    auto* loose = new QLabel;
    followText(loose, &AppLocalizations::newChat);
    auto* column = new QVBoxLayout(&root_);
    column->addWidget(loose);
    EXPECT_EQ(loose->text(), ja_->newChat());

    // Moved to the other tree and shown there.
    here->setParent(&other);
    EXPECT_EQ(here->text(), lookupAppLocalizations(u"ko")->otherChats());
    otherScope->setLanguage(u"de");
    EXPECT_EQ(here->text(), de_->otherChats());
    EXPECT_EQ(loose->text(), ja_->newChat());
}

}  // namespace
}  // namespace zt
