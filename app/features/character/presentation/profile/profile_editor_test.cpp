// The profile sections editor and its sheets: removal handing on prose positions, presets freed by a
// rename, the 20-section and 50-entry limits, the pinned counter from 90 %, the reorder sheet reporting
// each drop, entry rows for linked characters; the entry sheet per kind (trimmed fields, the mutual-link
// box after a pick, untick and unlink), the period of a picked range, the measurement sheet; the link
// picker's search and friends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/widgets/clamped_text.h"
#include "core/widgets/controls_test_support.h"
#include "features/character/presentation/profile/link_character_picker.h"
#include "features/character/presentation/profile/profile_fields.h"
#include "features/character/presentation/profile/profile_sections_editor.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Entry values run "e0", "e1", "e2" and so on, so a test can tell by value which entry was removed
// or moved. Nothing but the value is set on an entry.
ProfileSection section(const QString& title, ProfileSectionKind kind = ProfileSectionKind::timeline,
                       int entries = 0) {
    ProfileSection s;
    s.title = title;
    s.kind = kind;
    for (int i = 0; i < entries; ++i) {
        ProfileEntry e;
        e.value = u"e%1"_s.arg(i);
        s.entries.append(e);
    }
    return s;
}

// Sets the id, which link lookups compare, and the name, which is shown and sorted by; the other
// fields keep their defaults.
Character own(const QString& id, const QString& name) {
    Character c;
    c.id = id;
    c.name = name;
    return c;
}

// The username is written both on the roster and on each character. _linkTargetFor() reads the
// owner from the roster, while EntrySheet::refreshLink() reads it from a picked FriendCharacter
// that has no roster around it. The user id is derived: "sam" gives "sam-id".
FriendRoster roster(const QString& username, QList<QPair<QString, QString>> characters) {
    FriendRoster r;
    r.userId = username + u"-id"_s;
    r.username = username;
    for (const auto& [id, name] : characters) {
        FriendCharacter c;
        c.characterId = id;
        c.name = name;
        c.username = username;
        r.characters.append(c);
    }
    return r;
}

// The editor over a form-like owner that takes every change back, as the character form does.
class EditorTest : public ::testing::Test {
protected:
    // The text field is made here because show() hands its pointer to the editor as the pinned
    // card's field. The 1000-character limit is put on the field itself, so it holds without the
    // editor.
    void SetUp() override {
        editor_ = new ProfileSectionsEditor(nullptr, window_.home());
        window_.add(editor_);
        personality_ = new QPlainTextEdit(window_.home());
        limitCharacters(personality_, 1000);
    }
    // Stores the state and hands the editor a full new set of inputs. The callbacks installed here
    // call show() again with what the editor reported, so sections_ and positions_ hold the
    // outcome of an edit as soon as the call has ended.
    void show(QList<ProfileSection> sections, ProsePositions positions = {}, bool loaded = true) {
        sections_ = std::move(sections);
        positions_ = positions;
        ProfileSectionsEditor::Inputs in;
        in.sections = sections_;
        in.prosePositions = positions_;
        in.pinned = {PinnedProseField{
            u"Personality"_s, Glyph::psychology, personality_, 1000, nullptr, ProseField::personality, {}}};
        // A change of sections alone keeps the prose positions; the layout callback below replaces
        // both in one go. The two counters tell a test which of the two was used.
        in.onSectionsChanged = [this](QList<ProfileSection> s) {
            ++sectionCalls_;
            show(std::move(s), positions_, true);
        };
        in.onLayoutChanged = [this](QList<ProfileSection> s, ProsePositions p) {
            ++layoutCalls_;
            show(std::move(s), p, true);
        };
        in.ownCharacters = own_;
        in.friendRosters = rosters_;
        in.loaded = loaded;
        editor_->setInputs(std::move(in));
    }
    QStringList titles() const {
        QStringList out;
        for (const ProfileSection& s : sections_) {
            out.append(s.title);
        }
        return out;
    }

    // The widgets below are made with this window's home as their parent, so the fixture keeps
    // plain pointers and deletes nothing itself.
    testing::ControlsWindow window_;
    ProfileSectionsEditor* editor_ = nullptr;
    QPlainTextEdit* personality_ = nullptr;
    QList<ProfileSection> sections_;
    ProsePositions positions_;
    QList<Character> own_;
    // An empty list means the friends are loaded and there are none; nullopt would mean they are
    // still loading.
    std::optional<QList<FriendRoster>> rosters_ = QList<FriendRoster>();
    int sectionCalls_ = 0;
    int layoutCalls_ = 0;
};

TEST_F(EditorTest, RemovingAnEmptySectionHandsOnThePositionsBehindIt) {
    // Three sections and two prose cards fill positions 0 to 4, with the prose cards last at 3 and
    // 4. Taking A away moves both up by one, to 2 and 3.
    show({section(u"A"_s), section(u"B"_s), section(u"C"_s)}, ProsePositions{3, 4});
    testing::await(editor_->removeSection(0));
    EXPECT_EQ(titles(), (QStringList{u"B"_s, u"C"_s}));
    EXPECT_EQ(positions_, (ProsePositions{2, 3}));
    // Sections and positions arrive in a single report, so the owner does not see the shorter list
    // with the old positions.
    EXPECT_EQ(layoutCalls_, 1);

    // One with entries asks first; a no keeps it.
    show({section(u"Full"_s, ProfileSectionKind::facts, 2)});
    bool asked = false;
    bool answer = false;
    ProfileSectionsEditor::Sheets sheets;
    // The lambda refers to the locals asked and answer. Changing answer further down therefore
    // changes the reply without setting the sheets again.
    sheets.confirmDelete = [&](QWidget*, QString) -> QCoro::Task<bool> {
        asked = true;
        co_return answer;
    };
    editor_->setSheets(sheets);
    testing::await(editor_->removeSection(0));
    EXPECT_TRUE(asked);
    EXPECT_EQ(titles(), QStringList{u"Full"_s});
    answer = true;
    testing::await(editor_->removeSection(0));
    EXPECT_TRUE(titles().isEmpty());
}

TEST_F(EditorTest, PresetsInUseAreNotOfferedUntilRenamed) {
    const auto l10n = lookupAppLocalizations(u"en");
    QList<ProfileSection> all;
    // Uses up each preset under its own title, which is the state in which none is left to offer.
    for (const SectionPreset& p : ProfileSectionsEditor::presets(*l10n)) {
        all.append(section(p.title, p.kind));
    }
    EXPECT_TRUE(ProfileSectionsEditor::unusedPresets(all, *l10n).isEmpty());
    show(all);
    ProfileSectionsEditor::Sheets sheets;
    sheets.title = [](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_return u"Kin"_s;
    };
    QList<SectionPreset> offered;
    sheets.addSection = [&](QWidget*,
                            QList<SectionPreset> presets) -> QCoro::Task<std::optional<SectionPreset>> {
        offered = presets;
        // Stands for a dismissed sheet: this test needs the list that was offered, not a new
        // section.
        co_return std::nullopt;
    };
    editor_->setSheets(sheets);
    testing::await(editor_->renameSection(1));  // Family becomes Kin
    EXPECT_EQ(sections_.at(1).title, u"Kin"_s);
    testing::await(editor_->addSection());
    // The other titles are still in use, so the freed one is the whole offer.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().title, u"Family"_s);
    EXPECT_TRUE(ProfileSectionsEditor::unusedPresets({section(u"basics"_s)}, *l10n).size() == 6)
        << "case counts";
}

TEST_F(EditorTest, TwentySectionsAndFiftyEntriesAreTheLimits) {
    QList<ProfileSection> twenty;
    for (int i = 0; i < 20; ++i) {
        // S0 is full with 50 entries and the others have room for one more at 49, which shows that
        // the entry limit is counted per section.
        twenty.append(section(u"S%1"_s.arg(i), ProfileSectionKind::timeline, i == 0 ? 50 : 49));
    }
    show(twenty);
    EXPECT_FALSE(editor_->addSectionButton()->isEnabled());
    EXPECT_FALSE(editor_->addEntryButton(0)->isEnabled());
    EXPECT_TRUE(editor_->addEntryButton(1)->isEnabled());
    // Drops S19 and leaves 19 sections; S0 and S1, which the test looks at, keep their indexes.
    twenty.removeLast();
    show(twenty);
    EXPECT_TRUE(editor_->addSectionButton()->isEnabled());

    // Not loaded: nothing grows.
    show(twenty, {}, false);
    EXPECT_FALSE(editor_->addSectionButton()->isEnabled());
    EXPECT_FALSE(editor_->addEntryButton(1)->isEnabled());
    EXPECT_TRUE(editor_->reorderButton()->isHidden());
}

TEST_F(EditorTest, TheCounterShowsFromNinetyPercent) {
    // Both sides of the threshold: 899 of 1000 is just under 90 % and gives no text, 900 is
    // exactly 90 % and does.
    EXPECT_EQ(ProfileSectionsEditor::counterText(899, 1000), std::nullopt);
    EXPECT_EQ(ProfileSectionsEditor::counterText(900, 1000), u"900/1000"_s);
    show({});
    // The editor gets no new inputs between these texts, so the counter has to follow the field's
    // own changes.
    personality_->setPlainText(QString(u"a"_s).repeated(899));
    EXPECT_TRUE(editor_->pinnedCounter(ProseField::personality)->isHidden());
    personality_->setPlainText(QString(u"a"_s).repeated(900));
    EXPECT_EQ(editor_->pinnedCounter(ProseField::personality)->text(), u"900/1000"_s);
    EXPECT_FALSE(editor_->pinnedCounter(ProseField::personality)->isHidden());
    // 200 characters too many go in at once and the text is held at 1000, by the limit set on the
    // field in SetUp().
    personality_->setPlainText(QString(u"a"_s).repeated(1200));
    EXPECT_EQ(personality_->toPlainText().size(), 1000) << "typing past the limit is refused";
}

TEST_F(EditorTest, MovesAndTheReorderButton) {
    show({section(u"A"_s)});
    EXPECT_FALSE(editor_->reorderButton()->isHidden()) << "two cards: the prose card and A";
    // Card indexes count prose and section cards together: personality is card 0 and A is card 1.
    // One step down swaps them, so personality ends at position 1.
    editor_->moveCard(0, +1);  // personality after A
    EXPECT_EQ(positions_.personalityPosition, 1);
    // The background has no pinned card here: its slot sits where readProfileSlots leaves it.
    ProfileSectionsEditor::Inputs in = editor_->inputs();
    in.pinned.clear();
    editor_->setInputs(in);
    EXPECT_TRUE(editor_->reorderButton()->isHidden()) << "one card";
}

// The head's title stands on the line of the reorder button beside it, not at the row's top, when the
// button is taller than the title's line (as the app's style makes it).
TEST_F(EditorTest, TheHeadTitleIsCentredOnItsButton) {
    show({section(u"A"_s)});
    QPushButton* reorder = editor_->reorderButton();
    // Makes the button taller than one line of text without the app's style; at equal heights a
    // title at the top of the row would pass too.
    reorder->setMinimumHeight(48);
    // Applies the new minimum height now. Without it the positions below would be those of the
    // former layout.
    editor_->layout()->activate();
    const ClampedText* title = nullptr;
    // The title is picked out by its accessible name, since the editor may hold several clamped
    // texts.
    for (const ClampedText* text : editor_->findChildren<ClampedText*>()) {
        if (text->accessibleName() == u"Profile details"_s) {
            title = text;
        }
    }
    ASSERT_NE(title, nullptr);
    // Takes half the height the text needs at its width, not half the widget's height. A title
    // widget stretched to the row with its text at the top would otherwise pass as centred.
    const int titleMiddle = title->mapTo(editor_, QPoint()).y() + title->heightForWidth(title->width()) / 2;
    // Two pixels of slack cover rounding when odd heights are halved.
    EXPECT_NEAR(titleMiddle, reorder->mapTo(editor_, reorder->rect().center()).y(), 2);
}

TEST_F(EditorTest, ReorderSheetReportsEachDrop) {
    show({section(u"A"_s), section(u"B"_s)});
    QList<ReorderSheet::Row> rows;
    // Gives three rows with the default positions: the personality card, A and B.
    for (const ProfileSlot& slot :
         ProfileSectionsEditor::shownSlots(2, positions_, editor_->inputs().pinned)) {
        rows.append({slot, QString(), Glyph::event});
    }
    int reports = 0;
    ProsePositions last;
    QList<ProfileSection> order;
    // The callback writes into locals and does not hand the order back, so the second drop below
    // builds on the order the sheet keeps for itself.
    auto* sheet = new ReorderSheet(
        rows, sections_,
        [&](QList<ProfileSection> s, ProsePositions p) {
            ++reports;
            order = s;
            last = p;
        },
        window_.home());
    window_.add(sheet);
    sheet->drop(2, 0);  // B to the top
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(order.first().title, u"B"_s);
    // The order is now B, personality, A, which puts the prose card at position 1.
    EXPECT_EQ(last.personalityPosition, 1);
    // The second number is the row's place after the move: B goes from the top to the end, giving
    // personality, A, B, and A is the first section again.
    sheet->drop(0, 2);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(order.first().title, u"A"_s);
}

TEST_F(EditorTest, EntryRowsShowLinkedCharacters) {
    const auto l10n = lookupAppLocalizations(u"en");
    // Has to be set before show(), which copies the rosters into the editor's inputs.
    rosters_ = QList<FriendRoster>{roster(u"sam"_s, {{u"f1"_s, u"Finn"_s}})};
    ProfileEntry friendEntry;
    friendEntry.value = u"Finn"_s;
    friendEntry.label = u"Cousin"_s;
    friendEntry.characterId = u"f1"_s;
    // The friend's name, as owner of the character, comes first and the entry's own label follows.
    // With the id in own_ there would be no owner to name.
    EXPECT_EQ(
        ProfileSectionsEditor::entrySubtitle(ProfileSectionKind::people, friendEntry, *l10n, own_, rosters_),
        u"sam's · Cousin"_s);
    // Keeps a character id that neither the own characters nor the rosters contain, as when a
    // linked character can't be found any more.
    ProfileEntry unknown = friendEntry;
    unknown.characterId = u"gone"_s;
    unknown.label.reset();
    ProfileSection people = section(u"People"_s, ProfileSectionKind::people);
    people.entries = {friendEntry, unknown};
    show({people});
    QWidget* card = editor_->sectionCard(0);
    ASSERT_NE(card, nullptr);
    // Both entries carry a character id but just one of them can be found. One avatar and one link
    // mark over two rows show that the two cases are not drawn alike.
    EXPECT_EQ(card->findChildren<QWidget*>(u"entry-avatar"_s).size(), 1);
    EXPECT_EQ(card->findChildren<QWidget*>(u"entry-link-mark"_s).size(), 1);
}

TEST_F(EditorTest, EntryEditsReplaceTheSectionAndDeleteWithoutAsking) {
    show({section(u"T"_s, ProfileSectionKind::timeline, 3)});
    ProfileSectionsEditor::Sheets sheets;
    // Three answers have to be told apart: a result without an entry deletes, a result with an
    // entry replaces, and nullopt means the sheet was dismissed and changes nothing.
    std::optional<EntrySheetResult> answer = EntrySheetResult{};  // delete
    sheets.entry = [&](QWidget*, EntrySheetInputs) -> QCoro::Task<std::optional<EntrySheetResult>> {
        co_return answer;
    };
    editor_->setSheets(sheets);
    testing::await(editor_->editEntry(0, 1));
    ASSERT_EQ(sections_.first().entries.size(), 2);
    // e1 is gone, so e2 has moved up to index 1.
    EXPECT_EQ(sections_.first().entries.at(1).value, u"e2"_s);
    answer.reset();  // dismissed
    testing::await(editor_->editEntry(0, 0));
    EXPECT_EQ(sections_.first().entries.size(), 2);
    editor_->moveEntry(0, 0, 1);
    // The list was e0, e2; moving the first entry to index 1 gives e2, e0.
    EXPECT_EQ(sections_.first().entries.at(0).value, u"e2"_s);
}

class EntrySheetTest : public ::testing::Test {
protected:
    // Opens a sheet that knows one own character (o1, Olive) and one friend's character (f1, Finn
    // of sam). Leaving out the entry means adding. The last saved result is kept in result_, so a
    // later sheet overwrites the one before.
    EntrySheet* sheet(ProfileSectionKind kind, std::optional<ProfileEntry> entry = std::nullopt) {
        EntrySheetInputs in{kind,
                            std::move(entry),
                            {own(u"o1"_s, u"Olive"_s)},
                            QList<FriendRoster>{roster(u"sam"_s, {{u"f1"_s, u"Finn"_s}})},
                            false,
                            nullptr};
        auto* s = new EntrySheet(
            in, [this](EntrySheetResult r) { result_ = std::move(r); }, window_.home());
        window_.add(s);
        return s;
    }
    testing::ControlsWindow window_;
    std::optional<EntrySheetResult> result_;
};

TEST_F(EntrySheetTest, EachKindKeepsOnlyItsFieldsTrimmed) {
    EntrySheet* facts = sheet(ProfileSectionKind::facts);
    facts->labelField()->setText(u"  Age "_s);
    facts->valueField()->setText(u" 34  "_s);
    ASSERT_TRUE(facts->save());
    // Checks both optionals first: the result may be absent, and a result without an entry means
    // delete.
    ASSERT_TRUE(result_ && result_->entry);
    EXPECT_EQ(result_->entry->label, u"Age"_s);
    EXPECT_EQ(result_->entry->value, u"34"_s);
    EXPECT_FALSE(result_->entry->period || result_->entry->notes || result_->entry->characterId);

    // Fills in fields that a text entry doesn't use. Comparing the saved entry as a whole with one
    // that has just a value shows that they were all dropped.
    ProfileEntry full;
    full.label = u"L"_s;
    full.value = u"Some text"_s;
    full.period = u"P"_s;
    full.notes = u"N"_s;
    full.characterId = u"o1"_s;
    EntrySheet* text = sheet(ProfileSectionKind::text, full);
    ASSERT_TRUE(text->save());
    ProfileEntry plain;
    plain.value = u"Some text"_s;
    EXPECT_EQ(*result_->entry, plain);

    EntrySheet* people = sheet(ProfileSectionKind::people);
    people->valueField()->setText(u"Ada"_s);
    // Blanks trim to nothing, and the entry then holds no notes at all instead of an empty string.
    people->notesField()->setText(u"    "_s);
    ASSERT_TRUE(people->save());
    EXPECT_FALSE(result_->entry->label.has_value());
    EXPECT_FALSE(result_->entry->notes.has_value());

    EntrySheet* blank = sheet(ProfileSectionKind::timeline);
    blank->valueField()->setText(u"   "_s);
    // result_ still holds the people entry saved above; without the reset, the check that nothing
    // was reported would fail.
    result_.reset();
    EXPECT_FALSE(blank->save());
    EXPECT_FALSE(result_.has_value());
    EXPECT_EQ(blank->valueField()->errorText(), u"Required"_s);
    EXPECT_EQ(blank->deleteButton(), nullptr) << "adding: no delete";
}

TEST_F(EntrySheetTest, TheMutualLinkBoxFollowsAPickInThisOpening) {
    EntrySheet* s = sheet(ProfileSectionKind::people);
    EXPECT_TRUE(s->reciprocalBox()->isHidden());
    FriendCharacter finn;
    finn.characterId = u"f1"_s;
    finn.name = u"Finn"_s;
    finn.username = u"sam"_s;
    // Does what a choice in the character picker does, without opening the picker.
    s->applyLink(LinkChoice{std::nullopt, finn});
    EXPECT_EQ(s->valueField()->text(), u"Finn"_s);
    EXPECT_FALSE(s->reciprocalBox()->isHidden());
    EXPECT_EQ(s->reciprocalBox()->text(), u"Ask sam to add this character to Finn's family"_s);
    EXPECT_EQ(s->linkChipText()->text(), u"Finn · sam's"_s);
    s->reciprocalBox()->setChecked(true);
    ASSERT_TRUE(s->save());
    EXPECT_EQ(result_->entry->characterId, u"f1"_s);
    // A friend's character is reported as a request to the friend; an own character would be
    // reported in linkOwn.
    ASSERT_TRUE(result_->askFriend.has_value());

    EntrySheet* unticked = sheet(ProfileSectionKind::people);
    unticked->applyLink(LinkChoice{own(u"o1"_s, u"Olive"_s), std::nullopt});
    unticked->reciprocalBox()->setChecked(true);
    // Unticking takes back the mutual link, while the entry's own link to Olive stays.
    unticked->reciprocalBox()->setChecked(false);
    ASSERT_TRUE(unticked->save());
    EXPECT_FALSE(result_->linkOwn.has_value());
    EXPECT_EQ(result_->entry->characterId, u"o1"_s);

    EntrySheet* unlinked = sheet(ProfileSectionKind::people);
    unlinked->applyLink(LinkChoice{own(u"o1"_s, u"Olive"_s), std::nullopt});
    unlinked->reciprocalBox()->setChecked(true);
    // Unlinking also clears the tick, so neither the link nor the mutual request reaches the
    // result.
    unlinked->unlink();
    ASSERT_TRUE(unlinked->save());
    EXPECT_FALSE(result_->entry->characterId.has_value());
    EXPECT_FALSE(result_->linkOwn.has_value());
    EXPECT_EQ(result_->entry->value, u"Olive"_s) << "the name stays";

    ProfileEntry linked;
    linked.value = u"Olive"_s;
    linked.characterId = u"o1"_s;
    // The link comes from the entry and not from a pick in this opening, so the link row shows but
    // there is no picked character to offer the box for.
    EntrySheet* existing = sheet(ProfileSectionKind::people, linked);
    EXPECT_FALSE(existing->linkRow()->isHidden());
    EXPECT_TRUE(existing->reciprocalBox()->isHidden()) << "a link the entry had offers no box";
}

TEST(EntrySheetTexts, PeriodsAndDates) {
    // A range that starts and ends on the same day is written as one date, without a dash.
    EXPECT_EQ(EntrySheet::periodText({QDate(2000, 1, 1), QDate(2000, 1, 1)}, u"en"_s), u"Jan 1, 2000"_s);
    EXPECT_EQ(EntrySheet::periodText({QDate(2010, 3, 4), QDate(2015, 6, 7)}, u"en"_s),
              u"Mar 4, 2010 – Jun 7, 2015"_s);
    EXPECT_EQ(EntrySheet::dateText(QDate(2000, 1, 1), u"en"_s), u"January 1, 2000"_s);
}

TEST_F(EntrySheetTest, TheMeasurementSheet) {
    auto* m = new MeasurementSheet([](QString) {}, window_.home());
    window_.add(m);
    EXPECT_EQ(m->kind(), MeasurementKind::length);
    EXPECT_FALSE(m->metric());
    m->mainField()->setText(u"5"_s);
    // 5 ft is 152.4 cm, shown rounded to 152.
    EXPECT_EQ(m->line()->text(), u"5 ft (152 cm)"_s);
    EXPECT_TRUE(m->saveButton()->isEnabled());
    m->mainField()->setText(u"13"_s);
    EXPECT_EQ(m->line()->text(), u"That value looks out of range"_s);
    EXPECT_FALSE(m->saveButton()->isEnabled());
    // Zero counts as nothing entered yet, so the line shows a dash and not the range warning that
    // 13 ft gave.
    m->mainField()->setText(u"0"_s);
    EXPECT_EQ(m->line()->text(), u"—"_s);
    // Fills the field again, so that the check for an empty one shows that switching the kind
    // clears it.
    m->mainField()->setText(u"5"_s);
    m->setKind(MeasurementKind::weight);
    EXPECT_TRUE(m->mainField()->text().isEmpty());
    EXPECT_FALSE(m->saveButton()->isEnabled());
    // The box around the inches field is what gets hidden. isVisibleTo() takes the parents up to
    // the sheet into account, while isHidden() on the field would miss it.
    EXPECT_FALSE(m->inchesField()->isVisibleTo(m));
}

// Qt draws a style-sheet radius over half a button's height as square corners, so the 18 px pills of
// the editor and its sheets must come out at least 36 px tall.
TEST_F(EntrySheetTest, PillButtonsAreTallEnoughForTheirRoundCorners) {
    EntrySheet* entry = sheet(ProfileSectionKind::people);
    auto* measurement = new MeasurementSheet([](QString) {}, window_.home());
    window_.add(measurement);
    auto* editor = new ProfileSectionsEditor(nullptr, window_.home());
    window_.add(editor);
    ProfileSectionsEditor::Inputs in;
    in.sections = {section(u"A"_s)};
    in.loaded = true;
    editor->setInputs(in);
    auto* reorder = new ReorderSheet(
        {}, {}, [](QList<ProfileSection>, ProsePositions) {}, window_.home());
    window_.add(reorder);
    // Lets pending layout and style work run, so that height() gives the height the button really
    // gets.
    QApplication::processEvents();
    const QList<QPair<const char*, QPushButton*>> pills{{"entry save", entry->saveButton()},
                                                        {"measurement save", measurement->saveButton()},
                                                        {"add section", editor->addSectionButton()},
                                                        {"reorder done", reorder->doneButton()}};
    for (const auto& [name, button] : pills) {
        ASSERT_NE(button, nullptr) << name;
        EXPECT_GE(button->height(), 36) << name;
    }
}

TEST_F(EntrySheetTest, TheAddSectionSheetsCustomCaptionStandsInLikeItsRows) {
    // The task ends when the sheet closes, so awaiting it here would block. It is started and left
    // pending until the route is popped at the end.
    auto adding = testing::start(
        showAddSectionSheet(window_.home(), {SectionPreset{u"Likes"_s, ProfileSectionKind::facts}}));
    QWidget* sheet = window_.topContent();
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    auto* caption = sheet->findChild<QWidget*>(u"add-section-custom-caption"_s);
    ASSERT_NE(caption, nullptr);
    // The rows' icons stand 4 in from the sheet's 16; the caption with them, 10 below the divider.
    EXPECT_EQ(caption->x(), 20);
    auto* divider = sheet->findChild<QWidget*>(u"add-section-divider"_s);
    ASSERT_NE(divider, nullptr);
    // QRect::bottom() is the last row inside the rectangle, so the 1 leads to the first free row
    // and the 10 is the gap.
    EXPECT_EQ(caption->y(), divider->geometry().bottom() + 1 + 10);
    // Closing the route lets the pending task finish; the events processed next give it the chance
    // to do so before the window goes away.
    window_.navigator()->pop();
    QApplication::processEvents();
}

TEST(CharacterPicker, SearchFriendsAndOrder) {
    testing::ControlsWindow window;
    auto make = [&](QList<Character> mine, std::optional<QList<FriendRoster>> rosters, bool failed = false) {
        auto* p = new CharacterPickerSheet(
            mine, rosters, failed, nullptr, [](LinkChoice) {}, window.home());
        window.add(p);
        return p;
    };
    const QList<FriendRoster> rosters{roster(u"sam"_s, {{u"f1"_s, u"Finn"_s}, {u"f2"_s, u"Gale"_s}}),
                                      roster(u"kim"_s, {{u"f3"_s, u"Wren"_s}})};
    // Two own and three friends' characters make five, the largest total without a search field;
    // the next picker has one more and gets it.
    CharacterPickerSheet* five = make({own(u"a"_s, u"Zed"_s), own(u"b"_s, u"adam"_s)}, rosters);
    EXPECT_EQ(five->total(), 5);
    EXPECT_EQ(five->searchField(), nullptr);
    // Plain code-point order would put "Zed" first, as capitals come before small letters.
    EXPECT_EQ(five->mine().first().name, u"adam"_s) << "by sort key";

    CharacterPickerSheet* six =
        make({own(u"a"_s, u"Zed"_s), own(u"b"_s, u"adam"_s), own(u"c"_s, u"Émile"_s)}, rosters);
    ASSERT_NE(six->searchField(), nullptr);
    // The query matches although it has blanks around it and differs in case from "sam".
    six->setQuery(u"  SAM "_s);
    ASSERT_EQ(six->friends().size(), 1);
    EXPECT_EQ(six->friends().first().second.size(), 2) << "a username match lists every character";
    // Matches the name Gale and no username, so sam's group shrinks to one character and kim's
    // drops out.
    six->setQuery(u"gal"_s);
    ASSERT_EQ(six->friends().size(), 1);
    EXPECT_EQ(six->friends().first().second.size(), 1);
    six->setQuery(u"nothing"_s);
    EXPECT_EQ(six->mineNote(), u"No characters found"_s);
    EXPECT_EQ(six->friendsNote(), u"No characters found"_s);

    // With nullopt for the rosters the friends' part is loading, which differs from the empty list
    // below, where it suggests adding friends.
    CharacterPickerSheet* none = make({}, std::nullopt);
    EXPECT_EQ(none->mineNote(), u"No other characters yet"_s);
    EXPECT_TRUE(none->friendsLoading());
    EXPECT_EQ(make({}, rosters, true)->friendsNote(), u"Couldn't load your friends' characters"_s);
    EXPECT_EQ(make({}, QList<FriendRoster>())->friendsNote(), u"Add friends to link their characters"_s);
}

}  // namespace
}  // namespace zt
