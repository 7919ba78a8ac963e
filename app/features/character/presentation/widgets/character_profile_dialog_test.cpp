// The character profile card: who the viewer is (owner, preview, a given viewerId) and which actions
// that shows, as a table; the played-by line hidden for its own writer; the prose placed among the
// sections and blank prose and empty sections taking no room; spoilers behind Reveal; people rows
// resolving their link once (a deleted character becomes a plain row, the preview shows the mark but
// does not open); a border the catalogue does not know dropped; Edit reading the character again from
// the service; the report carrying the owner's id and a note; a failed block keeping the card; the card
// in the profile dialog frame (entrance, tilt, a tap beside it closes it) with the preview's label above.

#include "features/character/presentation/widgets/character_profile_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/cosmetics/cosmetics_catalog.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/toolkit_theme.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/profile_card.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/profile/profile_sections_view.h"
#include "features/character/testing/character_stand_in.h"
#include "features/friends/data/friends_service.h"
#include "testing/fake_service/friends_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// The default owner matches the fixture's signed-in user, so a plain sample() is seen by its
// writer; pass another id for the view of a stranger. The description carries markup on purpose,
// for the check that it is shown as plain text.
Character sample(const QString& owner = u"owner"_s) {
    Character c;
    c.id = u"c1"_s;
    c.name = u"Wren"_s;
    c.createdBy = owner;
    c.description = u"<b>bold</b>"_s;
    return c;
}

// A linked entry makes a people row look its character up; without a link the row stays plain and
// is never resolved.
ProfileEntry entry(const QString& value, std::optional<QString> link = {}) {
    ProfileEntry e;
    e.value = value;
    e.characterId = std::move(link);
    return e;
}

// Holds one set of services that make() copies into every dialog it builds, so a test changes
// services_ before it calls make(); a later change does not reach a dialog already built.
// signedIn_ is the exception: it is read through a callback each time the viewer is asked for.
class CharacterProfileDialogTest : public ::testing::Test {
protected:
    // Only the repository, the catalogue and the user lookup are filled here. A test that needs an
    // edit page or the friends service adds it to services_ itself.
    void SetUp() override {
        services_.repository = world_.repository.get();
        services_.catalog = &catalog_;
        services_.currentUserId = [this]() -> std::optional<QString> { return signedIn_; };
    }

    // Builds the card directly in the window, without the coroutine that opens it and ends when it
    // closes. Any services set in the options are overwritten, and the options are taken by value,
    // so a test can alter and reuse its own copy.
    CharacterProfileDialog* make(Character character, CharacterProfileDialog::Options options = {}) {
        options.services = services_;
        auto* dialog = new CharacterProfileDialog(std::move(character), std::move(options), window_.home());
        window_.add(dialog);
        return dialog;
    }

    testing::CharacterStandIn world_;
    testing::ControlsWindow window_;
    // One known item, and it is a border. That allows two kinds of refusal to be tested: an id the
    // catalogue lacks, and a known id worn in the wrong place.
    CosmeticsCatalog catalog_{{{u"border.gold"_s, CosmeticKind::border, u"Gold"_s, 100}}};
    CharacterProfileServices services_;
    std::optional<QString> signedIn_ = u"owner"_s;
};

// Each row sets who is signed in and which viewer the opener names, then checks all the actions
// together. In the fourth row "owner" is signed in but viewerId is "someone", so the card must
// treat the viewer as a stranger and offer Report and Block. With no viewer at all neither group
// shows.
TEST_F(CharacterProfileDialogTest, TheViewerDecidesTheActions) {
    const struct {
        const char* name;
        std::optional<QString> signedIn;
        std::optional<QString> viewerId;
        bool preview;
        bool ownerActions;
        bool reportAndBlock;
    } cases[] = {
        {"owner", u"owner"_s, std::nullopt, false, true, false},
        {"other", u"someone"_s, std::nullopt, false, false, true},
        {"preview", u"owner"_s, std::nullopt, true, false, false},
        {"viewerId over the signed-in owner", u"owner"_s, u"someone"_s, false, false, true},
        {"viewerId of the owner", u"someone"_s, u"owner"_s, false, true, false},
        {"nobody signed in", std::nullopt, std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        // Set before make(), since the buttons are already checked right after the dialog is
        // built.
        signedIn_ = c.signedIn;
        CharacterProfileDialog::Options options;
        options.viewerId = c.viewerId;
        options.preview = c.preview;
        CharacterProfileDialog* dialog = make(sample(), options);
        EXPECT_EQ(dialog->ownerActions(), c.ownerActions) << c.name;
        // The two actions are Edit and Style; zero means that neither is handed to the card.
        EXPECT_EQ(dialog->card()->parts().actions.size(), c.ownerActions ? 2 : 0) << c.name;
        EXPECT_EQ(dialog->reportButton() != nullptr, c.reportAndBlock) << c.name;
        EXPECT_EQ(dialog->blockButton() != nullptr, c.reportAndBlock) << c.name;
        EXPECT_EQ(dialog->previewPill() != nullptr, c.preview) << c.name;
        // Deleted at once, so that no card of an earlier case is left in the window for the next
        // one.
        delete dialog;
    }
}

// Checks containment and exact size together: a picture shrunk to fit would pass the first check
// alone, and one cut off by its ring would pass the second.
TEST_F(CharacterProfileDialogTest, TheAvatarFitsInsideItsRing) {
    Character pictured = sample();
    pictured.avatarImageId = u"img1"_s;
    CharacterProfileDialog* dialog = make(pictured);
    auto* avatar = dialog->findChild<QWidget*>(u"character-card-avatar"_s);
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(avatar->parentWidget(), nullptr);
    // Nothing of the picture is cut off by the ring holding it.
    EXPECT_TRUE(avatar->parentWidget()->rect().contains(avatar->geometry()))
        << avatar->geometry().width() << " in " << avatar->parentWidget()->width();
    EXPECT_EQ(avatar->width(), int(2 * ProfileCard::kFaceRadius));
}

// The same options are changed step by step, and the signed-in user stays "owner" throughout.
// Player "owner" hides the line, player "ann" shows it, and naming "ann" as the viewer hides it
// again.
TEST_F(CharacterProfileDialogTest, PlayedByShowsOnlyForSomeoneElse) {
    CharacterProfileDialog::Options options;
    options.player = CharacterProfileDialog::Player{u"Ann"_s, std::nullopt, u"owner"_s};
    EXPECT_EQ(make(sample(), options)->playedByRow(), nullptr) << "the viewer wrote it";
    options.player->userId = u"ann"_s;
    EXPECT_NE(make(sample(), options)->playedByRow(), nullptr);
    options.viewerId = u"ann"_s;
    EXPECT_EQ(make(sample(), options)->playedByRow(), nullptr) << "a given viewer counts";
}

TEST_F(CharacterProfileDialogTest, ProseSitsAmongTheSectionsAndBlanksTakeNoRoom) {
    Character c = sample();
    c.personality = u"  brave  "_s;
    c.background = u"   "_s;
    // The personality gets slot 1 and the background slot 0, counted in the full list: background,
    // personality, Facts, Nothing. The background is only spaces and drops out, which moves the
    // personality to the front.
    c.prosePositions = ProsePositions{1, 0};
    ProfileSection facts;
    facts.title = u"Facts"_s;
    facts.kind = ProfileSectionKind::facts;
    facts.entries = {entry(u"tall"_s)};
    ProfileSection empty;
    empty.title = u"Nothing"_s;
    c.profileSections = {facts, empty};
    // sectionsOf is static and gets its titles as arguments, so the order can be checked without a
    // dialog.
    const QList<ProfileSection> list =
        CharacterProfileDialog::sectionsOf(c, u"Personality"_s, u"Background"_s);
    QStringList titles;
    for (const ProfileSection& s : list) {
        titles.append(s.title);
    }
    // The section without entries is still in this list; leaving it out is the work of the
    // sections view, checked below.
    EXPECT_EQ(titles, QStringList({u"Personality"_s, u"Facts"_s, u"Nothing"_s}))
        << "the blank background (first) is left out, the personality comes second";
    // The spaces around the prose are trimmed.
    EXPECT_EQ(list.at(0).entries.first().value, u"brave"_s);
    CharacterProfileDialog* dialog = make(c);
    // Three sections go in and two are drawn: Personality and Facts.
    EXPECT_EQ(dialog->sectionsView()->shownSections().size(), 2) << "the empty section is not drawn";
    EXPECT_EQ(dialog->findChild<QLabel*>(u"character-card-description"_s)->textFormat(), Qt::PlainText);

    // With nothing to draw the view still exists, but it reports itself empty and has no height,
    // so it leaves no gap in the card.
    Character bare = sample();
    bare.profileSections = {empty};
    EXPECT_TRUE(make(bare)->sectionsView()->isEmpty());
    EXPECT_EQ(make(bare)->sectionsView()->height(), 0);
}

// Goes through the whole round: hidden at first, shown after Reveal, hidden again after Hide.
TEST_F(CharacterProfileDialogTest, SpoilersWaitForReveal) {
    ProfileSection secret;
    secret.title = u"Secret"_s;
    secret.kind = ProfileSectionKind::text;
    secret.spoiler = true;
    secret.entries = {entry(u"a twist"_s)};
    Character c = sample();
    c.profileSections = {secret};
    CharacterProfileDialog* dialog = make(c);
    // Searches for the labels anew on each call, because revealing may create them. Visibility is
    // asked relative to the dialog, so the result does not depend on the window being on screen.
    auto paragraphs = [&] {
        int shown = 0;
        for (QLabel* label : dialog->findChildren<QLabel*>(u"profile-paragraph"_s)) {
            shown += label->isVisibleTo(dialog) ? 1 : 0;
        }
        return shown;
    };
    EXPECT_EQ(paragraphs(), 0);
    QPushButton* reveal = dialog->findChild<QPushButton*>(u"profile-section-reveal"_s);
    ASSERT_NE(reveal, nullptr);
    reveal->click();
    ASSERT_TRUE(testing::spinUntil([&] { return paragraphs() == 1; }));
    // The button is looked up again on every pass and must also be visible, as it may not exist
    // until the reveal has gone through.
    QPushButton* hide = nullptr;
    ASSERT_TRUE(testing::spinUntil([&] {
        return (hide = dialog->findChild<QPushButton*>(u"profile-section-hide"_s)) &&
               hide->isVisibleTo(dialog);
    }));
    hide->click();
    EXPECT_TRUE(testing::spinUntil([&] { return paragraphs() == 0; }));
}

// The three entries cover the three outcomes: "c2" is seeded and will be found, "gone" was never
// seeded and will be missing, and the last has no link to check.
TEST_F(CharacterProfileDialogTest, PeopleRowsResolveTheirLinkOnce) {
    world_.seed(u"c2"_s, u"Ives"_s);
    ProfileSection people;
    people.title = u"Family"_s;
    people.kind = ProfileSectionKind::people;
    people.entries = {entry(u"Sister"_s, u"c2"_s), entry(u"Gone one"_s, u"gone"_s), entry(u"Plain"_s)};
    Character c = sample();
    c.profileSections = {people};
    auto rowsOf = [](CharacterProfileDialog* d) { return d->findChildren<ProfilePersonRow*>(); };
    CharacterProfileDialog* dialog = make(c);
    QList<ProfilePersonRow*> rows = rowsOf(dialog);
    ASSERT_EQ(rows.size(), 3);
    // Read before the event loop runs again, so the lookup cannot have finished yet.
    EXPECT_EQ(rows.at(0)->status(), ProfilePersonRow::LinkStatus::resolving);
    EXPECT_TRUE(rows.at(0)->followable()) << "followable while it resolves";
    EXPECT_EQ(rows.at(2)->status(), ProfilePersonRow::LinkStatus::unchecked);
    EXPECT_FALSE(rows.at(2)->looksLinked());
    ASSERT_TRUE(testing::spinUntil([&] {
        return rows.at(0)->status() == ProfilePersonRow::LinkStatus::found &&
               rows.at(1)->status() == ProfilePersonRow::LinkStatus::missing;
    }));
    // A found row shows the character's own name, "Ives", instead of the entry's text "Sister"; a
    // missing one, below, keeps the text of its entry.
    EXPECT_EQ(rows.at(0)->displayName(), u"Ives"_s);
    EXPECT_FALSE(rows.at(1)->followable()) << "a deleted character opens nothing";
    EXPECT_FALSE(rows.at(1)->looksLinked());
    EXPECT_EQ(rows.at(1)->displayName(), u"Gone one"_s);
    // Building the card and resolving the row together cost a single read of the linked character.
    EXPECT_EQ(world_.reads(u"c2"_s), 1);

    CharacterProfileDialog::Options preview;
    preview.preview = true;
    QList<ProfilePersonRow*> previewRows = rowsOf(make(c, preview));
    // Waits for the link to be found first, so that the refusal to open is tested on a resolved
    // link and not on one still under way.
    ASSERT_TRUE(testing::spinUntil(
        [&] { return previewRows.at(0)->status() == ProfilePersonRow::LinkStatus::found; }));
    EXPECT_TRUE(previewRows.at(0)->looksLinked());
    EXPECT_FALSE(previewRows.at(0)->followable()) << "the preview leads nowhere";
}

// showById takes its services from defaults(), which is shared by the whole process, so the test
// fills it here and empties it again at the end.
TEST_F(CharacterProfileDialogTest, ShowByIdOfAGoneCharacterOpensNothing) {
    CharacterProfileDialog::defaults().repository = world_.repository.get();
    EXPECT_FALSE(testing::await(CharacterProfileDialog::showById(window_.home(), u"nobody"_s)));
    EXPECT_EQ(window_.topContent(), nullptr);
    world_.seed(u"c2"_s, u"Ives"_s);
    EXPECT_TRUE(testing::await(CharacterProfileDialog::showById(window_.home(), u"c2"_s, u"someone"_s)));
    // showById can answer true before the card is in the window, so its arrival is waited for
    // separately.
    ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
    // The top content may be a holder around the dialog or the dialog itself; both are accepted.
    auto* shown = window_.topContent()->findChild<CharacterProfileDialog*>();
    if (!shown) {
        shown = qobject_cast<CharacterProfileDialog*>(window_.topContent());
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->character().id, u"c2"_s);
    EXPECT_EQ(shown->viewer(), u"someone"_s);
    // The card is popped while the default services are still set, then they are cleared for the
    // tests that follow.
    window_.navigator()->pop();
    CharacterProfileDialog::defaults() = CharacterProfileServices{};
}

// An id must be in the catalogue and of the right kind for its place. The gold border passes as a
// border, the unknown one is dropped, and the gold border set as a card frame is dropped too.
TEST_F(CharacterProfileDialogTest, OnlyKnownCosmeticsAreWorn) {
    Character c = sample();
    c.border = u"border.gold"_s;
    EXPECT_EQ(make(c)->card()->parts().borderId, u"border.gold"_s);
    c.border = u"border.nowhere"_s;
    c.cardFrame = u"border.gold"_s;  // known, but not as a card frame
    CharacterProfileDialog* dialog = make(c);
    EXPECT_FALSE(dialog->card()->parts().borderId.has_value());
    EXPECT_FALSE(dialog->card()->parts().cardFrameId.has_value());
}

TEST_F(CharacterProfileDialogTest, EditReadsTheCharacterAgainFromTheService) {
    world_.seed(u"c1"_s, u"Wren"_s, 1700000000, u"owner"_s);
    int edits = 0;
    // Stands in for the form and changes only the record in the service, not the character on the
    // card. The new name can therefore reach the card only through a fresh read.
    services_.edit = [&](QWidget*, Character) -> QCoro::Task<void> {
        ++edits;
        world_.characters().byId[u"c1"_s].insert("name", u"Wren the Bold"_s);
        co_return;
    };
    CharacterProfileDialog* dialog = make(sample());
    // Taken after the card is built, so that reads made while building do not count.
    const int before = world_.reads(u"c1"_s);
    testing::await(dialog->edit());
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(world_.reads(u"c1"_s), before + 1) << "a forced read";
    EXPECT_EQ(dialog->character().name, u"Wren the Bold"_s);
}

TEST_F(CharacterProfileDialogTest, TheCardOpensInTheProfileFrameWithThePreviewLabelAboveIt) {
    CharacterProfileDialog::Options options;
    options.services = services_;
    options.preview = true;
    // Starts the opening coroutine without waiting for it: it ends only when the card closes, and
    // shown->done is how the test sees that.
    auto shown = testing::start(showCharacterProfileDialog(window_.home(), sample(), options));
    CharacterProfileDialog* dialog = nullptr;
    ASSERT_TRUE(testing::spinUntil(
        [&] { return (dialog = window_.window()->findChild<CharacterProfileDialog*>()) != nullptr; }));
    EXPECT_TRUE(dialog->drawnAsImage()) << "it pops in";
    // The positions below are compared only after the entrance, once the live widgets are back in
    // place of the picture.
    ASSERT_TRUE(testing::spinUntil([&] { return !dialog->drawnAsImage(); }, 5000));

    // The label stands centred above the card, the gap between them.
    QWidget* pill = dialog->previewPill();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->geometry(), dialog->aboveBox());
    EXPECT_EQ(dialog->card()->geometry(), dialog->cardBox());
    // QRect::bottom() is the last row inside the box, hence the extra one. If the label ends at
    // row 9 and the card starts at row 17, the gap is 17 - 9 - 1 = 7 rows.
    EXPECT_EQ(dialog->cardBox().top() - dialog->aboveBox().bottom() - 1, qRound(dialog->pillGap()));
    EXPECT_EQ(dialog->aboveBox().center().x(), dialog->cardBox().center().x());
    EXPECT_LE(pill->width(), 340);
    const GlyphIcon* eye = pill->findChild<GlyphIcon*>();
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->glyph(), Glyph::visibility) << "the open eye: this is what others see";

    // A drag tilts the card and the label with it; letting go stands them up again.
    dialog->dragBy(QPointF(30, -10));
    // The sideways 30 comes out as 20, while -10 passes unchanged.
    EXPECT_EQ(dialog->tilt(), QPointF(20, -10));
    EXPECT_TRUE(dialog->drawnAsImage());
    // During the tilt the real label is moved out beyond the left edge, so it is not seen twice.
    EXPECT_LT(pill->geometry().right(), 0) << "the label is drawn with the card's picture";
    dialog->endDrag();
    EXPECT_EQ(pill->geometry(), dialog->aboveBox());

    // Taps on the label or the card keep it; a tap beside them closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->aboveBox().center());
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->cardBox().center());
    // Lets a close that a tap might have caused take effect before the check that the card is
    // still open.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown->done);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, dialog->height() - 4));
    EXPECT_TRUE(testing::spinUntil([&] { return shown->done; }, 5000));
}

TEST_F(CharacterProfileDialogTest, BlockingTheOwnerClosesTheCardAndAFailureKeepsIt) {
    FriendsService friends(FriendsService::UsernameLookup{}, *world_.http,
                           world_.stub.url(fake::base::friends).toString(),
                           world_.stub.url(fake::base::profile).toString());
    services_.friends = &friends;
    // The viewer and the character's owner must differ, otherwise the card would count as the
    // owner's own.
    signedIn_ = u"token-1"_s;
    CharacterProfileDialog::Options options;
    options.services = services_;
    auto shown = testing::start(showCharacterProfileDialog(window_.home(), sample(u"token-2"_s), options));
    CharacterProfileDialog* dialog = nullptr;
    ASSERT_TRUE(testing::spinUntil(
        [&] { return (dialog = window_.window()->findChild<CharacterProfileDialog*>()) != nullptr; }));
    // Answers the question that block() asks. Call it after block() has been started, since the
    // button exists only while the question is open.
    auto confirm = [&] {
        QPushButton* yes = nullptr;
        EXPECT_TRUE(testing::spinUntil([&] {
            return (yes = window_.window()->findChild<QPushButton*>(u"character-block-yes"_s)) != nullptr;
        }));
        if (yes) {
            yes->click();
        }
    };
    // Makes the stub answer the block request with a server error; setting it to 0 further down
    // lets the next request succeed.
    world_.stub.state<fake::FriendsState>().blockStatus = 500;
    auto failing = testing::start(dialog->block());
    confirm();
    ASSERT_TRUE(testing::spinUntil([&] { return failing->done; }, 10000));
    EXPECT_TRUE(window_.said().contains(u"Failed to block user"_s))
        << window_.said().join(u"|"_s).toStdString();
    EXPECT_FALSE(shown->done) << "a failed block keeps the card";

    world_.stub.state<fake::FriendsState>().blockStatus = 0;
    auto blocking = testing::start(dialog->block());
    confirm();
    // Two coroutines have to end: the block itself and the one that opened the card, which shows
    // that the card closed.
    ASSERT_TRUE(testing::spinUntil([&] { return blocking->done && shown->done; }, 10000));
    EXPECT_TRUE(window_.said().contains(u"Wren has been blocked"_s));
    // Only the second attempt was recorded.
    EXPECT_EQ(world_.stub.state<fake::FriendsState>().blocks.size(), 1);
}

// The personality block of the card wears the psychology icon.
TEST_F(CharacterProfileDialogTest, ThePersonalityBlockWearsThePsychologyIcon) {
    Character c = sample();
    c.personality = u"Brave and loud"_s;
    CharacterProfileDialog* dialog = make(c);
    QApplication::processEvents();
    QWidget* header = nullptr;
    // The title is drawn in capitals, so it is matched as "PERSONALITY". The icon is then sought
    // under the title's own parent, so an icon in another part of the card cannot pass.
    for (QLabel* title : dialog->findChildren<QLabel*>(u"profile-section-title"_s)) {
        if (title->text() == u"PERSONALITY"_s) {
            header = title->parentWidget();
        }
    }
    ASSERT_NE(header, nullptr);
    auto* icon = header->findChild<GlyphIcon*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->glyph(), Glyph::psychology);
}

// The personality prompt: a card in the scheme's secondary container at 55 %.
TEST_F(CharacterProfileDialogTest, ThePersonalityPromptWearsTheSecondaryContainer) {
    auto* host = new QWidget(window_.home());
    QFile file(testing::testDataDir() + u"/../../assets/themes/zantux.json"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The theme goes onto the host before the prompt is made, and the prompt finds its colours
    // through that host.
    ThemeScope::install(
        host, ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
    window_.add(host);
    auto* prompt = new PersonalityPrompt(u"Wren"_s, {}, host, host);
    prompt->resize(360, prompt->sizeHint().height());
    QImage image(prompt->size(), QImage::Format_ARGB32_Premultiplied);
    // Starts from a transparent picture, so the alpha read back is the prompt's own.
    image.fill(Qt::transparent);
    // Empty flags leave out the children and the window background; only what the prompt paints
    // itself ends up in the picture.
    prompt->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QColor expected = ThemeScope::of(prompt)->scheme.secondaryContainer;
    ASSERT_TRUE(expected.isValid());
    expected.setAlphaF(0.55);
    const QColor got = image.pixelColor(4, image.height() / 2);
    // The allowance is the sum over all four channels. At 55 % the alpha is about 140 of 255, and
    // premultiplied storage then rounds each colour channel slightly.
    EXPECT_LE(std::abs(got.red() - expected.red()) + std::abs(got.green() - expected.green()) +
                  std::abs(got.blue() - expected.blue()) + std::abs(got.alpha() - expected.alpha()),
              8)
        << got.name(QColor::HexArgb).toStdString();
}

}  // namespace
}  // namespace zt
