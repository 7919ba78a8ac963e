// The mention picker's keys and tabs: the highlight crossing from the last person to the first
// character and back, Enter and Tab picking, Enter on an empty tab going on to the composer, the tab
// with matches shown until the user chooses one, and the rows on the painted list.

#include "features/chat/presentation/mentions/mention_picker.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/composer_keys.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

MentionCandidate candidate(MentionKind kind, const QString& id, const QString& name) {
    MentionCandidate c;
    c.mention = {kind, id, name, std::nullopt};
    return c;
}

MentionCandidates both() {
    MentionCandidates c;
    c.people = {candidate(MentionKind::user, u"u1"_s, u"Ann"_s),
                candidate(MentionKind::user, u"u2"_s, u"Bo"_s)};
    c.characters = {candidate(MentionKind::character, u"c1"_s, u"Cyd"_s)};
    return c;
}

class MentionPickerTest : public ::testing::Test {
protected:
    MentionPicker* make(const QString& query, MentionCandidates candidates) {
        picker_ = new MentionPicker(
            query, std::move(candidates), [this](const Mention& m) { picked_.append(m.name); }, 320, clock_,
            &host_);
        host_.resize(420, 320);
        picker_->resize(420, 320);
        host_.show();
        return picker_;
    }
    bool press(int key, KeyPhase phase = KeyPhase::down) {
        return picker_->handleKey({key, phase}, [this] { ++closed_; });
    }

    async::FakeClock clock_;
    QWidget host_;
    LocalizationScope* scope_ = new LocalizationScope(u"en", &host_);
    MentionPicker* picker_ = nullptr;
    QStringList picked_;
    int closed_ = 0;
};

TEST_F(MentionPickerTest, TheHighlightCrossesBetweenTheTabs) {
    make(QString(), both());
    EXPECT_EQ(picker_->tab(), MentionPicker::people);
    EXPECT_TRUE(press(Qt::Key_Up));  // the first person stays
    EXPECT_EQ(picker_->highlighted(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down, KeyPhase::repeat);  // a held arrow moves on
    EXPECT_EQ(picker_->tab(), MentionPicker::characters);
    EXPECT_EQ(picker_->highlighted(), 0);
    EXPECT_TRUE(picker_->tabChosen());
    press(Qt::Key_Down);  // no wrapping past the last character
    EXPECT_EQ(picker_->highlighted(), 0);
    press(Qt::Key_Up);
    EXPECT_EQ(picker_->tab(), MentionPicker::people);
    EXPECT_EQ(picker_->highlighted(), 1);
    EXPECT_TRUE(press(Qt::Key_Tab));
    EXPECT_FALSE(press(Qt::Key_Return, KeyPhase::repeat));
    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_EQ(picked_, QStringList{u"Bo"_s});
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(picker_->rowsView()->model()->size(), 2);
    EXPECT_EQ(picker_->rowsView()->keyAt(1), u"mention_user_u2"_s);
}

TEST_F(MentionPickerTest, TheTabWithMatchesShowsUntilTheUserChooses) {
    MentionCandidates onlyCharacters;
    onlyCharacters.characters = both().characters;
    make(u"c"_s, onlyCharacters);
    EXPECT_EQ(picker_->tab(), MentionPicker::characters);
    picker_->chooseTab(MentionPicker::people);
    // Nobody under People: Enter goes on to the composer, and the line says why.
    EXPECT_FALSE(press(Qt::Key_Return));
    EXPECT_TRUE(picker_->emptyLine()->isVisibleTo(picker_));
    EXPECT_EQ(picker_->emptyLine()->text(), u"No one here by that name"_s);
    picker_->setInputs(u"cy"_s, onlyCharacters);
    EXPECT_EQ(picker_->tab(), MentionPicker::people);  // chosen: no switching by itself

    make(QString(), {});
    EXPECT_EQ(picker_->emptyLine()->text(), u"No one else is in this chat yet"_s);
    picker_->chooseTab(MentionPicker::characters);
    EXPECT_EQ(picker_->emptyLine()->text(), u"No characters in this chat yet"_s);
}

TEST_F(MentionPickerTest, ANewQueryPutsTheHighlightBackOnTheFirstRow) {
    make(QString(), both());
    press(Qt::Key_Down);
    EXPECT_EQ(picker_->highlighted(), 1);
    picker_->setInputs(QString(), both());
    EXPECT_EQ(picker_->highlighted(), 1);
    picker_->setInputs(u"a"_s, both());
    EXPECT_EQ(picker_->highlighted(), 0);
}

}  // namespace
}  // namespace zt
