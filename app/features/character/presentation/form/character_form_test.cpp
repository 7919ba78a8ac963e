// The character form against the stand-in: the name rules, the tag and the update's cleared values as
// tables; what a create and an update send; leaving with and without changes; the save listener taking
// only its own outcome (another screen's success leaves the form open); a failed section read leaving
// the sections alone; AI drafts and copies filling empty fields only, with their undo; the draft card
// and suggestion buttons absent without a draft service.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/utils/text_rules.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/duplicate_dialog.h"
#include "core/widgets/floating_label_field.h"
#include "features/character/data/models/character_model.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/character_folders.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/profile/profile_sections_editor.h"
#include "features/character/testing/character_stand_in.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

// The stand-in's answers on a busy machine: a limit only for a wait that would never end.
constexpr int kSectionsWaitMs = 30000;

using namespace Qt::Literals::StringLiterals;

// With no entries given, the section has only a title and a kind. That is enough for the tests
// where a section merely has to occupy a place or block a drafted one.
ProfileSection section(const QString& title, ProfileSectionKind kind, QList<ProfileEntry> entries = {}) {
    ProfileSection s;
    s.title = title;
    s.kind = kind;
    s.entries = std::move(entries);
    return s;
}

// The third argument becomes the entry's characterId, the link to another character. Left out, the
// entry has no link, which is also the state a copied entry must end in.
ProfileEntry entry(const QString& value, std::optional<QString> label = {},
                   std::optional<QString> link = {}) {
    ProfileEntry e;
    e.value = value;
    e.label = std::move(label);
    e.characterId = std::move(link);
    return e;
}

class CharacterFormTest : public ::testing::Test {
protected:
    // sources_ only borrows the bloc and the repository as raw pointers, so both must outlive
    // every form opened with it. The nameStyleOwned answer is fixed to true, so that check never
    // holds up a save here.
    void SetUp() override {
        bloc_ = std::make_unique<CharacterBloc>(*world_.cache, *world_.repository);
        sources_.characters = bloc_.get();
        sources_.repository = world_.repository.get();
        sources_.userId = [] { return u"token-1"_s; };
        sources_.nameStyleOwned = [](QWidget*, QString, const NameStyling&) -> QCoro::Task<bool> {
            co_return true;
        };
    }

    // A save closes the form while the holder may still be reading the list again, and the repository
    // writes its cache after it answered: both end before the stand-in and the repository go.
    void TearDown() override {
        // The result is ignored on purpose: a wait that runs out here does not fail the test, it
        // only ends the waiting.
        testing::spinUntil([&] {
            const CharacterState& s = bloc_->state();
            return s.status != CharacterStatus::loading && !s.isSyncing;
        });
        // The condition is never true, so this simply lets pending work run for 300 ms. The bloc's
        // state does not show the cache write, so there is nothing better to wait on.
        testing::spinUntil([] { return false; }, 300);
    }

    // An ASSERT needs a void function and returns only from this one. If loading fails the test is
    // marked failed, but the calling test still runs on. Records must be seeded before this call
    // to be in the loaded list.
    void loadList() {
        bloc_->add(CharacterLoadRequested{});
        ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().status == CharacterStatus::success; }));
    }

    // Pushes the form as a page and waits until its sections are known (or failed).
    CharacterFormScreen* open(std::optional<Character> character = std::nullopt,
                              std::optional<CharacterSeed> seed = std::nullopt) {
        // The builder below fills this pointer and captures locals by reference. It therefore has
        // to run during the push: the wait afterwards dereferences the pointer, and the captured
        // locals are gone once open returns.
        CharacterFormScreen* made = nullptr;
        // Every call replaces result_, so a test that opens several forms can only read the answer
        // of the last one.
        result_ = window_.navigator()->push(
            std::make_unique<PageRoute>(RouteSettings{u"character_form"_s, {}}, [&] {
                made = new CharacterFormScreen(sources_, character, seed, window_.home());
                return made;
            }));
        // Waited for as long as a loaded machine may take to answer: the callers go on to the sections.
        EXPECT_TRUE(testing::spinUntil([&] { return made->sectionsLoaded() || made->sectionsLoadFailed(); },
                                       kSectionsWaitMs));
        return made;
    }

    Character seeded(const QString& id, const QString& = {}) {
        return characterFromJson(world_.characters().byId[id]);
    }

    // Depth 1 is the home page alone. An open form makes it 2, and a page or question over the
    // form makes it 3.
    bool formClosed() const { return window_.navigator()->depth() == 1; }

    testing::ControlsWindow window_;
    testing::CharacterStandIn world_;
    std::unique_ptr<CharacterBloc> bloc_;
    CharacterFormSources sources_;
    async::SharedResult<QVariant> result_;
};

// These rules are static functions, so the tests need neither the fixture nor a window.
TEST(CharacterFormRules, NamesAreCheckedAsTyped) {
    const auto l10n = lookupAppLocalizations(u"en");
    // One grapheme of ten code points.
    const QString family =
        QString::fromUtf8("\U0001F469\U0001F3FD\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468\U0001F3FF");
    // Together these two lines prove that the sample separates the two ways of counting: 100
    // repeats are 100 graphemes but 1000 code points. Without them the long-name case below could
    // pass for the wrong reason.
    ASSERT_EQ(TextRules::count(family.repeated(100)), 100);
    ASSERT_GT(TextRules::codePoints(family.repeated(100)), 800);
    // An accepted name has neither an error nor a problem. Surrounding spaces do not count, so
    // four spaces are a missing name while "  Al  " has its two characters. The 100 repeated emoji
    // are refused although they are only 100 graphemes, because code points are limited too; two
    // repeats, 20 code points, pass.
    const struct {
        QString name;
        std::optional<QString> error;
        std::optional<NameProblem> problem;
    } cases[] = {
        {u""_s, u"Name is required"_s, NameProblem::other},
        {u"    "_s, u"Name is required"_s, NameProblem::other},
        {u"A"_s, u"At least 2 characters"_s, NameProblem::other},
        {u"  Al  "_s, std::nullopt, std::nullopt},
        {QString(u"x"_s).repeated(100), std::nullopt, std::nullopt},
        {QString(u"x"_s).repeated(101), u"Max 100 characters"_s, NameProblem::tooLong},
        {family.repeated(100), u"Max 100 characters"_s, NameProblem::tooLong},
        {family.repeated(2), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Only the first 20 units of the name go into the failure message, as some cases run to
        // well over a thousand.
        EXPECT_EQ(CharacterFormScreen::nameError(c.name, *l10n), c.error) << c.name.left(20).toStdString();
        EXPECT_EQ(CharacterFormScreen::_nameProblem(c.name), c.problem) << c.name.left(20).toStdString();
    }
}

TEST(CharacterFormRules, TagsAndClearedValues) {
    // A run of spaces gives one hyphen, and hyphens at either end are dropped. An e followed by a
    // combining accent becomes a plain e, and mathematical bold letters become ordinary ones. A
    // name with nothing usable gives an empty tag, not a lone hyphen.
    const struct {
        QString name;
        QString tag;
    } tags[] = {
        {u"Mary  Ann!"_s, u"mary-ann"_s},
        {u"!!! ???"_s, u""_s},
        {u""_s, u""_s},
        {u"--E\u0301mile  Zola--"_s, u"emile-zola"_s},
        {QString::fromUtf8("\U0001D401\U0001D428\U0001D425\U0001D41D 7"), u"bold-7"_s},
    };
    for (const auto& c : tags) {
        EXPECT_EQ(CharacterFormScreen::_slugify(c.name), c.tag) << c.name.toStdString();
    }
    // The result has three meanings: a text to send, an empty string that clears the saved value,
    // and no value when there is nothing to send. A saved text of spaces only counts as empty, so
    // leaving the field empty over it is no change.
    const struct {
        QString text;
        std::optional<QString> saved;
        std::optional<QString> sent;
    } edits[] = {
        {u"  new  "_s, u"old"_s, u"new"_s},
        {u"   "_s, u"old"_s, u""_s},          // cleared: sent as empty to clear it
        {u""_s, std::nullopt, std::nullopt},  // empty before and after: unchanged
        {u""_s, u"  "_s, std::nullopt},
        {u"same"_s, u"same"_s, u"same"_s},
    };
    for (const auto& c : edits) {
        EXPECT_EQ(CharacterFormScreen::_edited(c.text, c.saved), c.sent) << c.text.toStdString();
    }
}

TEST_F(CharacterFormTest, ACreateLeavesOutEmptyTextsAndTheDefaultOrder) {
    CharacterFormScreen* form = open();
    // The name is trimmed at its ends but keeps its inner double space, while the tag made from it
    // has a single hyphen there.
    form->nameField()->setText(u"  Mary  Ann!  "_s);
    testing::await(form->submit());
    // Awaiting submit does not wait for the save to end. The form is still saving here and closes
    // later, when the outcome reaches it through the bloc's state.
    EXPECT_TRUE(form->isSaving());
    ASSERT_TRUE(testing::spinUntil([&] { return formClosed(); }));
    const std::vector<fake::Request> posts =
        world_.stub.log().requests(u"POST"_s, testing::CharacterStandIn::path());
    // This has to be an ASSERT, since front() on an empty vector is undefined behaviour.
    ASSERT_EQ(posts.size(), 1u);
    const QJsonObject body = posts.front().jsonObject().value_or(QJsonObject());
    EXPECT_EQ(body.value("name"_L1).toString(), u"Mary  Ann!"_s);
    EXPECT_EQ(body.value("tag"_L1).toString(), u"mary-ann"_s);
    // The keys must be missing altogether, not present with an empty value: in an update an empty
    // string means clearing a text.
    for (const char* absent : {"description", "personality", "background", "prose_positions"}) {
        EXPECT_FALSE(body.contains(QLatin1String(absent))) << absent;
    }
    ASSERT_TRUE(result_.isReady());
    // The lambda takes the shared result as a parameter and captures nothing, so the coroutine
    // frame owns its copy across the suspension.
    EXPECT_FALSE(testing::await([](async::SharedResult<QVariant> r) -> QCoro::Task<QVariant> {
                     co_return co_await r;
                 }(result_))
                     .toString()
                     .isEmpty())
        << "the route answers the new id";
}

TEST_F(CharacterFormTest, AnUpdateSendsAClearedDescriptionAndNothingForUntouchedOnes) {
    world_.seed(u"c1"_s, u"Wren"_s).insert("description"_L1, u"Saved"_s);
    loadList();
    CharacterFormScreen* form = open(seeded(u"c1"_s, u"Wren"_s));
    // Sections go into the update only if they were read, so the last check of this test depends
    // on this one.
    ASSERT_TRUE(form->sectionsLoaded());
    // Three spaces trim to nothing while "Saved" was stored, so the update has to carry an empty
    // description.
    form->descriptionField()->setPlainText(u"   "_s);
    testing::await(form->submit());
    ASSERT_TRUE(testing::spinUntil([&] { return formClosed(); }));
    // Either verb is accepted for an update; what matters is that exactly one request was sent.
    const auto patches = world_.stub.log().requests(u"PATCH"_s, testing::CharacterStandIn::path(u"/c1"_s));
    const auto puts = world_.stub.log().requests(u"PUT"_s, testing::CharacterStandIn::path(u"/c1"_s));
    const auto& sent = patches.empty() ? puts : patches;
    ASSERT_EQ(sent.size(), 1u);
    const QJsonObject body = sent.front().jsonObject().value_or(QJsonObject());
    // Compared as a QJsonValue because a missing key gives an undefined value, which differs from
    // an empty string. With toString() both would look the same and the check would prove nothing.
    EXPECT_EQ(body.value("description"_L1), QJsonValue(u""_s));
    EXPECT_FALSE(body.contains("personality"_L1));
    EXPECT_TRUE(body.contains("profile_sections"_L1)) << "the sections were read, so they are sent";
}

TEST_F(CharacterFormTest, AFailedSectionReadLeavesTheSectionsAlone) {
    world_.seed(u"c1"_s, u"Wren"_s);
    loadList();
    // Taken before the record is erased: the form opens with a character it was handed, and only
    // its own fresh read fails.
    Character wren = seeded(u"c1"_s, u"Wren"_s);
    world_.characters().byId.erase(u"c1"_s);  // the fresh read finds nothing
    CharacterFormScreen* form = open(wren);
    // open returns on success and on failure alike, so the test has to state which of the two it
    // expects.
    ASSERT_TRUE(form->sectionsLoadFailed());
    EXPECT_FALSE(form->editor()->addSectionButton()->isEnabled());
    EXPECT_FALSE(form->editor()->statusLine()->text().isEmpty());
}

TEST_F(CharacterFormTest, LeavingAsksOnlyWithChanges) {
    // Nothing changed: back closes at once.
    CharacterFormScreen* form = open();
    // leave can be awaited directly here because no question appears. Further down it is detached,
    // since it then waits for an answer that only the test's own click can give.
    testing::await(form->leave());
    EXPECT_TRUE(formClosed());

    // A seed's name is where the form starts: no question either.
    form = open(std::nullopt, CharacterSeed{u"Mara"_s, u"a keeper"_s, {}});
    EXPECT_EQ(form->nameField()->text(), u"Mara"_s);
    // Changes are measured against the values the form opened with, seed included, not against
    // empty fields.
    EXPECT_FALSE(form->_hasPendingChanges());

    // Only a picked picture: it asks; keeping on editing keeps the form.
    form->setPickedFile(PickedFile::fromBytes("png", u"face.png"_s));
    // All texts still equal the seed, so the picture alone makes the difference.
    EXPECT_TRUE(form->_hasPendingChanges());
    async::detach(form->leave(), u"test"_s);
    ASSERT_TRUE(testing::spinUntil(
        [&] { return window_.topContent() && window_.topContent()->objectName() == u"discard-changes"_s; }));
    window_.topContent()->findChild<QPushButton*>(u"discard-keep"_s)->click();
    // Depth 2 is home and form: the question has gone and the form is still there.
    ASSERT_TRUE(testing::spinUntil([&] { return window_.navigator()->depth() == 2; }));
    EXPECT_FALSE(formClosed());
    // Keeping on editing does not use up the question: the next attempt to leave asks again, and
    // this time the changes are discarded.
    async::detach(form->leave(), u"test"_s);
    ASSERT_TRUE(testing::spinUntil(
        [&] { return window_.topContent() && window_.topContent()->objectName() == u"discard-changes"_s; }));
    window_.topContent()->findChild<QPushButton*>(u"discard-confirm"_s)->click();
    EXPECT_TRUE(testing::spinUntil([&] { return formClosed(); }));
}

TEST_F(CharacterFormTest, AnotherScreensSuccessLeavesTheFormOpen) {
    world_.seed(u"c1"_s, u"Wren"_s);
    loadList();
    // A create: the character another screen created before this save is not this save's.
    bloc_->add(CharacterCreateRequested{.name = u"Other"_s, .tag = u"other"_s});
    // From here on the bloc's state carries a created character that is not this form's. A form
    // that closed on any created character would be caught below.
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().createdCharacter.has_value(); }));
    CharacterFormScreen* form = open();
    form->nameField()->setText(u"Tamsin"_s);
    testing::await(form->submit());
    ASSERT_TRUE(form->isSaving());
    // The listener is called by hand with a success made from the current state, so the foreign
    // outcome arrives while this form's own save is still running.
    form->onState(bloc_->state().copyWith({.status = CharacterStatus::success}));
    EXPECT_TRUE(form->isSaving());
    EXPECT_FALSE(formClosed());
    ASSERT_TRUE(testing::spinUntil([&] { return formClosed(); })) << "its own success closes it";

    // An update: a success before the repository announced this update is not its own.
    CharacterFormScreen* edit = open(seeded(u"c1"_s, u"Wren"_s));
    edit->nameField()->setText(u"Wren Two"_s);
    testing::await(edit->submit());
    ASSERT_TRUE(edit->isSaving());
    edit->onState(bloc_->state().copyWith({.status = CharacterStatus::success}));
    EXPECT_TRUE(edit->isSaving());
    ASSERT_TRUE(testing::spinUntil([&] { return formClosed(); }));
    EXPECT_EQ(world_.characters().byId[u"c1"_s].value("name"_L1).toString(), u"Wren Two"_s);
}

// A question or sheet opened over the form while it saved must not keep the saved form open: it
// leaves, with the new character's id, as soon as it is on top again.
TEST_F(CharacterFormTest, ASaveFinishedUnderACoverClosesTheFormOnceTheCoverGoes) {
    loadList();
    CharacterFormScreen* form = open();
    form->nameField()->setText(u"Tamsin"_s);
    // The cover's result is kept in its own variable. Assigning it to result_ would lose the
    // form's answer, which is read at the end.
    const async::SharedResult<QVariant> cover = window_.navigator()->push(std::make_unique<PageRoute>(
        RouteSettings{u"cover"_s, {}}, [&] { return new QLabel(u"cover"_s, window_.home()); }));
    testing::await(form->submit());
    ASSERT_TRUE(testing::spinUntil([&] { return !form->isSaving(); })) << "the save ends under the cover";
    // A wrong close could come a moment after the save ends. Without this wait the depth check
    // could pass before it had a chance to happen.
    testing::spinUntil([] { return false; }, 200);
    EXPECT_EQ(window_.navigator()->depth(), 3) << "the cover stays where the user put it";

    window_.navigator()->pop();
    ASSERT_TRUE(testing::spinUntil([&] { return formClosed(); })) << "the saved form leaves once on top";
    // The answer must be there once the form has closed; checking first keeps the next line from
    // waiting on a result that never comes.
    ASSERT_TRUE(result_.isReady());
    const QVariant id = testing::await(result_.task());
    ASSERT_TRUE(bloc_->state().createdCharacter.has_value());
    EXPECT_EQ(id.toString(), bloc_->state().createdCharacter->id);
}

// The description is a field like the name's, its label "Description" inside the box, one line high
// while empty and three at most as it fills.
TEST_F(CharacterFormTest, TheDescriptionIsAFieldLikeTheNameOneToThreeLinesHigh) {
    CharacterFormScreen* form = open();
    // The height under test is that of the surrounding box, not of the text editor inside it, so
    // the parent is what gets measured.
    auto* box = qobject_cast<FloatingLabelField*>(form->descriptionField()->parentWidget());
    ASSERT_NE(box, nullptr) << "the description is a plain box";
    EXPECT_EQ(box->label(), u"Description"_s);
    const int empty = box->height();
    form->descriptionField()->setPlainText(u"One\nTwo\nThree"_s);
    // Pending events are run first so that the box can take its new height before it is read.
    QCoreApplication::processEvents();
    const int three = box->height();
    EXPECT_GT(three, empty);
    // Five lines must give the same height as three; any text beyond that no longer makes the box
    // grow.
    form->descriptionField()->setPlainText(u"1\n2\n3\n4\n5"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->height(), three) << "three lines at most";
}

TEST_F(CharacterFormTest, AFailureReportedWhileOpenIsShownEvenWithoutASave) {
    CharacterFormScreen* form = open();
    // No submit came before this, so the form is not saving. A success would not concern it, but a
    // failure still has to reach the user.
    form->onState(bloc_->state().copyWith({.status = CharacterStatus::failure, .error = u"Boom"_s}));
    ASSERT_TRUE(testing::spinUntil([&] { return !window_.said().isEmpty(); }));
    EXPECT_EQ(window_.said().last(), u"Boom"_s);
}

TEST_F(CharacterFormTest, ADraftFillsOnlyEmptyFieldsAndItsUndoIsOneStep) {
    CharacterFormScreen* form = open();
    form->nameField()->setText(u"Mine"_s);
    form->descriptionField()->setPlainText(u"Written"_s);
    // The odd spaces, the capitals and the timeline kind are deliberate: the title must match the
    // drafted appearance regardless of case and outer spaces, and even when the kind differs.
    form->takeSections({section(u" APPEARANCE "_s, ProfileSectionKind::timeline)});
    const QList<ProfileSection> before = form->sections();
    CharacterDraft draft;
    draft.name = u"Drafted"_s;
    draft.description = u"Drafted too"_s;
    draft.personality = u"Calm"_s;
    draft.background = u"From the coast"_s;
    draft.appearance = u"Tall"_s;
    draft.basics = {DraftFact{u"Age"_s, u"34"_s}};
    draft.people = {DraftPerson{u"Ada"_s, u"Sister"_s, u""_s}};
    // _applyDraft fills the form at once and returns the function that takes the whole draft back,
    // texts and sections together.
    std::function<void()> undo = form->_applyDraft(draft);
    EXPECT_EQ(form->nameField()->text(), u"Mine"_s);
    EXPECT_EQ(form->descriptionField()->toPlainText(), u"Written"_s);
    EXPECT_EQ(form->personalityField()->toPlainText(), u"Calm"_s);
    QStringList titles;
    for (const ProfileSection& s : form->sections()) {
        titles.append(s.title);
    }
    // The existing section stays first and untouched, and the drafted ones are appended after it.
    EXPECT_EQ(titles, (QStringList{u" APPEARANCE "_s, u"Basics"_s, u"People"_s})) << "no second appearance";
    undo();
    EXPECT_TRUE(form->personalityField()->toPlainText().isEmpty());
    ASSERT_EQ(form->sections().size(), before.size());
    EXPECT_TRUE(form->sections().first().isSame(before.first())) << "the list as it was";
    // After the undo no section may still be marked as drafted, or a later step would treat the
    // user's list as the draft's.
    EXPECT_TRUE(form->draftSections().isEmpty());
}

TEST_F(CharacterFormTest, AnEditedDraftedSectionSurvivesTheUndoAndNineteenSectionsTakeBasicsOnly) {
    CharacterFormScreen* form = open();
    // Nineteen sections leave one place free out of twenty. The draft offers three, so only the
    // first of them, Basics, may come.
    QList<ProfileSection> nineteen;
    for (int i = 0; i < 19; ++i) {
        nineteen.append(section(u"S%1"_s.arg(i), ProfileSectionKind::timeline));
    }
    form->takeSections(nineteen);
    CharacterDraft draft;
    draft.appearance = u"Tall"_s;
    draft.basics = {DraftFact{u"Age"_s, u"34"_s}};
    draft.people = {DraftPerson{u"Ada"_s, u"Sister"_s, u""_s}};
    ASSERT_EQ(form->_sectionsFor(draft).size(), 1);
    EXPECT_EQ(form->_sectionsFor(draft).first().title, u"Basics"_s);

    // Emptying the list makes room for all three drafted sections, which arrive as Basics,
    // appearance and People; hence index 1 below.
    form->takeSections({});
    std::function<void()> undo = form->_applyDraft(draft);
    ASSERT_EQ(form->sections().size(), 3);
    QList<ProfileSection> edited = form->sections();
    edited[1] = edited[1].copyWith(QList<ProfileEntry>{entry(u"My own words"_s)});  // the appearance, edited
    form->takeSections(edited);
    // The undo removes only sections that are still as drafted. Of the three, Basics and People
    // go, and the edited one stays with the user's words.
    undo();
    ASSERT_EQ(form->sections().size(), 1);
    EXPECT_EQ(form->sections().first().entries.first().value, u"My own words"_s);
}

TEST_F(CharacterFormTest, DraftRoom) {
    CharacterFormScreen* form = open();
    EXPECT_TRUE(form->_draftHasRoom()) << "empty fields";
    form->nameField()->setText(u"Name"_s);
    form->descriptionField()->setPlainText(u"D"_s);
    form->personalityField()->setPlainText(u"P"_s);
    form->backgroundField()->setPlainText(u"B"_s);
    // All four texts are written now, so any room left can only come from the sections.
    EXPECT_TRUE(form->_draftHasRoom()) << "no sections yet";
    form->takeSections({section(u"Basics"_s, ProfileSectionKind::facts),
                        section(u"Appearance"_s, ProfileSectionKind::text)});
    EXPECT_TRUE(form->_draftHasRoom()) << "People could still come";
    form->takeSections({section(u"Basics"_s, ProfileSectionKind::facts),
                        section(u"Appearance"_s, ProfileSectionKind::text),
                        section(u"Family"_s, ProfileSectionKind::people)});
    // The section titled Family takes the place of People because of its kind, so a draft has
    // nothing left to add.
    EXPECT_FALSE(form->_draftHasRoom());
}

TEST_F(CharacterFormTest, ACopyDropsLinksAndFillsOnlyEmptyFields) {
    QJsonObject& source = world_.seed(u"c1"_s, u"Wren"_s);
    source.insert("description"_L1, u"A sailor"_s);
    source.insert("profile_sections"_L1,
                  ProfileSection::listToJson({section(u"Family"_s, ProfileSectionKind::people,
                                                      {entry(u"Ada"_s, u"Sister"_s, u"c9"_s)})}));
    loadList();
    CharacterFormScreen* form = open();
    form->personalityField()->setPlainText(u"My own"_s);
    // The copy returns its undo, or no value when nothing was filled, so a caller can tell whether
    // there is anything to offer an undo for.
    const std::optional<std::function<void()>> undo = testing::await(form->_applyCopy(u"c1"_s));
    ASSERT_TRUE(undo.has_value());
    EXPECT_EQ(form->nameField()->text(), u"Wren (copy)"_s);
    EXPECT_EQ(form->descriptionField()->toPlainText(), u"A sailor"_s);
    EXPECT_EQ(form->personalityField()->toPlainText(), u"My own"_s);
    ASSERT_EQ(form->sections().size(), 1);
    EXPECT_EQ(form->sections().first().entries.first().value, u"Ada"_s);
    // The entry keeps its text but loses the link to c9: a copy must not claim the source's
    // connections.
    EXPECT_FALSE(form->sections().first().entries.first().characterId.has_value());
    (*undo)();
    EXPECT_TRUE(form->sections().isEmpty());
    EXPECT_TRUE(form->nameField()->text().isEmpty());

    // With sections of its own and every field written, nothing is copied.
    form->nameField()->setText(u"N"_s);
    form->descriptionField()->setPlainText(u"D"_s);
    form->backgroundField()->setPlainText(u"B"_s);
    form->takeSections({section(u"Mine"_s, ProfileSectionKind::text)});
    // The sections already present block the source's own, even though the titles Mine and Family
    // differ.
    EXPECT_FALSE(testing::await(form->_applyCopy(u"c1"_s)).has_value());
}

TEST_F(CharacterFormTest, WithoutADraftServiceThereIsNoDraftCardNorSuggestions) {
    CharacterFormScreen* form = open();
    // The fixture's sources name no draft service, so the card is never built, rather than built
    // and hidden.
    EXPECT_EQ(form->draftCard(), nullptr);
    EXPECT_TRUE(form->suggestButtons().isEmpty());
}

TEST_F(CharacterFormTest, OnlyTheOwnersEditHasTheMenu) {
    world_.seed(u"c1"_s, u"Wren"_s);
    world_.seed(u"c2"_s, u"Other"_s, 1700000000, u"someone-else"_s);
    // The forms are not closed in between, so each one opens on top of the last. Each check uses
    // the pointer open returned, so the pile does not matter.
    EXPECT_NE(open(seeded(u"c1"_s, u"Wren"_s))->menuButton(), nullptr);
    EXPECT_EQ(open(seeded(u"c2"_s, u"Other"_s))->menuButton(), nullptr);
    EXPECT_EQ(open()->menuButton(), nullptr);
}

TEST_F(CharacterFormTest, DuplicatingPastASlotLimitBuysASlotAndRetriesWithTheSameRequestId) {
    world_.seed(u"c1"_s, u"Wren"_s);
    // One character is seeded against a limit of 2, so a slot is free when the dialog opens. Only
    // the seed further down uses it up, which makes the refusal come from the service.
    world_.characters().characterSlotLimit = 2;
    // The balance belongs to the same id that sources_.userId returns; it is what pays for the
    // extra slot.
    world_.stub.state<fake::CosmeticsState>().balances[u"token-1"_s] = 1000;
    loadList();
    // Detached because the call runs through the dialog, the purchase and the retry, all of which
    // wait for clicks made below.
    async::detach(duplicateCharacter(window_.home(), seeded(u"c1"_s), u"list"_s, sources_), u"test"_s);
    DuplicateDialog* dialog = nullptr;
    // The assignment inside the condition is intended: the cast gives null until the dialog is on
    // top, and the last check leaves the pointer set.
    ASSERT_TRUE(
        testing::spinUntil([&] { return (dialog = qobject_cast<DuplicateDialog*>(window_.topContent())); }));
    world_.seed(u"c2"_s, u"Ives"_s);  // the last free slot goes meanwhile: the service answers 409
    dialog->confirmButton()->click();
    ASSERT_TRUE(testing::spinUntil([&] {
        return window_.topContent() && window_.topContent()->objectName() == u"slot-purchase-sheet"_s;
    }));
    window_.topContent()->findChild<QPushButton*>(u"slots-confirm"_s)->click();
    ASSERT_TRUE(
        testing::spinUntil([&] { return window_.window()->findChild<CharacterFormScreen*>() != nullptr; }));
    const auto posts =
        world_.stub.log().requests(u"POST"_s, testing::CharacterStandIn::path(u"/c1/duplicate"_s));
    // One post was refused and one was repeated after the purchase. More would mean that the retry
    // ran again.
    ASSERT_EQ(posts.size(), 2u);
    // The id must first be shown not to be empty, as two missing ids would also compare equal.
    // Reusing it lets a service recognise the second post as the same request instead of a new
    // one.
    const QJsonValue first = posts.at(0).jsonObject().value_or(QJsonObject()).value("request_id"_L1);
    EXPECT_FALSE(first.toString().isEmpty());
    EXPECT_EQ(posts.at(1).jsonObject().value_or(QJsonObject()).value("request_id"_L1), first);
    EXPECT_EQ(posts.at(1).jsonObject().value_or(QJsonObject()).value("name"_L1).toString(), u"Wren (copy)"_s);
    CharacterFormScreen* copyForm = window_.window()->findChild<CharacterFormScreen*>();
    EXPECT_EQ(copyForm->nameField()->text(), u"Wren (copy)"_s);
    // The list catches up on its own time after the form has opened, so the copy is waited for
    // rather than checked at once.
    EXPECT_TRUE(testing::spinUntil([&] {
        return std::any_of(bloc_->state().characters.cbegin(), bloc_->state().characters.cend(),
                           [](const Character& c) { return c.name == u"Wren (copy)"_s; });
    }));
}

TEST_F(CharacterFormTest, DismissingTheDuplicateDialogMakesNothing) {
    world_.seed(u"c1"_s, u"Wren"_s);
    loadList();
    bool ended = false;
    // The wrapper sets a flag once duplicateCharacter returns, which a detached task would not
    // show otherwise. The character and the sources are passed as parameters, so they live in the
    // coroutine's frame.
    async::detach(
        [](QWidget* at, Character wren, CharacterFormSources sources, bool* done) -> QCoro::Task<> {
            QCoro::Task<> running = duplicateCharacter(at, std::move(wren), u"list"_s, std::move(sources));
            co_await std::move(running);
            *done = true;
        }(window_.home(), seeded(u"c1"_s), sources_, &ended),
        u"test"_s);
    ASSERT_TRUE(
        testing::spinUntil([&] { return qobject_cast<DuplicateDialog*>(window_.topContent()) != nullptr; }));
    // Popping the page dismisses the dialog without pressing any of its buttons.
    window_.navigator()->pop();
    // Dismissal has to end the coroutine, not leave it waiting. Only once it has ended is the
    // count of zero posts below final.
    ASSERT_TRUE(testing::spinUntil([&] { return ended; }));
    EXPECT_EQ(world_.stub.log().count(u"POST"_s, testing::CharacterStandIn::path(u"/c1/duplicate"_s)), 0);
    EXPECT_EQ(window_.window()->findChild<CharacterFormScreen*>(), nullptr);
}

}  // namespace
}  // namespace zt
