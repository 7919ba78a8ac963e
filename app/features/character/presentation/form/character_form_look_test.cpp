// The character form and its sheets as pictures, for looking at by eye: the form creating and editing
// at 720 and 1300 px, the entry sheet of each kind, the reorder sheet and the link picker with
// friends. With ZT_LOOK_DIR set the pictures are written there; each must have painted something.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSet>

#include "core/widgets/controls_test_support.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/profile/link_character_picker.h"
#include "features/character/presentation/profile/profile_sections_editor.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// Without ZT_LOOK_DIR nothing is written, so an ordinary test run leaves no files behind.
void keep(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + u"/"_s + name + u".png"_s);
    }
}

// Counts the distinct colours on every third pixel in both directions, which is enough to tell a
// painted screen from an empty one. A picture of a single colour gives 1, well under the 10 that
// the tests require to be exceeded.
int colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            seen.insert(image.pixel(x, y));
        }
    }
    return int(seen.size());
}

ProfileEntry entry(std::optional<QString> label, QString value, std::optional<QString> period = {},
                   std::optional<QString> notes = {}, std::optional<QString> link = {}) {
    ProfileEntry e;
    e.label = std::move(label);
    e.value = std::move(value);
    e.period = std::move(period);
    e.notes = std::move(notes);
    e.characterId = std::move(link);
    return e;
}

// A character with three kinds of section: facts, people with a spoiler and a link, and a timeline
// entry without a label. `createdBy` matches the user id given in SetUp, so the form is editing
// the user's own character.
Character wren() {
    Character c;
    c.id = u"c1"_s;
    c.name = u"Wren Halloway"_s;
    c.createdBy = u"me"_s;
    c.description = u"A lighthouse keeper who collects shipwreck stories."_s;
    c.personality = u"Calm, dry humour, keeps her promises."_s;
    ProfileSection basics;
    basics.title = u"Basics"_s;
    basics.kind = ProfileSectionKind::facts;
    basics.entries = {entry(u"Age"_s, u"34"_s), entry(u"Height"_s, u"5 ft 7 in (170 cm)"_s)};
    ProfileSection family;
    family.title = u"Family"_s;
    family.kind = ProfileSectionKind::people;
    family.spoiler = true;
    family.entries = {entry(u"Sister"_s, u"Olive"_s, {}, u"Runs the ferry"_s, u"c2"_s)};
    ProfileSection places;
    places.title = u"Places lived"_s;
    places.kind = ProfileSectionKind::timeline;
    places.entries = {entry({}, u"Port Ellis"_s, u"2010–2015"_s)};
    c.profileSections = {basics, family, places};
    return c;
}

class CharacterFormLook : public ::testing::Test {
protected:
    QImage shot() {
        // The condition is never true, so spinUntil uses up its whole time and lets transitions
        // and late painting finish before the grab.
        testing::spinUntil([] { return false; }, 450);
        // RGB32 has no alpha channel, so the colour count isn't raised by pixels that differ only
        // in transparency.
        return window_.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    CharacterFormScreen* open(std::optional<Character> c) {
        CharacterFormScreen* made = nullptr;
        // The builder writes to the local `made` through a reference, so it has to run before push
        // returns. That is why this route type is used; a later build would write to a variable
        // that no longer exists.
        window_.navigator()->push(std::make_unique<ShownAtOncePageRoute>(RouteSettings{u"form"_s, {}}, [&] {
            made = new CharacterFormScreen(sources_, c, std::nullopt, window_.home());
            return made;
        }));
        return made;
    }
    testing::ControlsWindow window_;
    void SetUp() override {
        sources_.userId = [] { return u"me"_s; };
    }
    CharacterFormSources sources_;
};

TEST_F(CharacterFormLook, FormCreatingAndEditing) {
    for (const int width : {720, 1300}) {
        window_.window()->resize(width, 900);
        open(std::nullopt);
        QImage image = shot();
        keep(image, u"form_create_%1"_s.arg(width));
        EXPECT_GT(colours(image), 10);
        // The form is popped and the wait repeated, so the next picture doesn't show a route that
        // is still leaving.
        window_.navigator()->pop();
        testing::spinUntil([] { return false; }, 450);
        CharacterFormScreen* form = open(wren());
        image = shot();
        keep(image, u"form_edit_%1"_s.arg(width));
        EXPECT_GT(colours(image), 10);
        // The bar's title stands on one line with the back button, not at the bar's top.
        const auto* title = form->findChild<QWidget*>(u"character-form-title"_s);
        const auto* back = form->findChild<QWidget*>(u"character-form-back"_s);
        // Stops the test here if either widget is missing, before the pointers are used below.
        ASSERT_TRUE(title && back);
        // The app's style makes the bar's buttons taller than the title's line: so here.
        title->parentWidget()->setFixedHeight(60);
        // A layout normally applies a new height when a later event arrives. Activating it now
        // makes the positions measured below current.
        title->parentWidget()->layout()->activate();
        // The title paints its line from its top: the middle of its text, not of its box.
        const int titleMiddle = title->mapTo(form, QPoint()).y() + title->heightForWidth(title->width()) / 2;
        // A title at y 16 with a text height of 28, for example, has its middle at 30. The back
        // button's middle may differ from the title's by 2 px at most.
        EXPECT_NEAR(titleMiddle, back->mapTo(form, back->rect().center()).y(), 2) << width;
        window_.navigator()->pop();
        testing::spinUntil([] { return false; }, 450);
    }
}

TEST_F(CharacterFormLook, SheetsOfEachKindReorderAndPicker) {
    window_.window()->resize(900, 900);
    const QList<FriendRoster> rosters{FriendRoster{
        u"u2"_s, u"sam"_s, {}, {FriendCharacter{u"f1"_s, u"Finn"_s, {}, {}, u"u2"_s, u"sam"_s, {}}}}};
    for (const ProfileSectionKind kind : {ProfileSectionKind::facts, ProfileSectionKind::people,
                                          ProfileSectionKind::timeline, ProfileSectionKind::text}) {
        // The sheet's task is detached because it ends when the sheet closes, which the test
        // itself brings about further down by popping the route.
        async::detach(showEntrySheet(window_.home(), {kind, std::nullopt, {}, rosters, false, nullptr}),
                      u"look"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
        const QImage image = shot();
        keep(image, u"entry_sheet_"_s + nameOf(kind));
        EXPECT_GT(colours(image), 10);
        window_.navigator()->pop();
        // Waiting here also matters for the next round: the sheet that was just popped must not be
        // taken for the new one by the topContent test.
        testing::spinUntil([] { return false; }, 450);
    }
    Character olive;
    olive.id = u"c2"_s;
    olive.name = u"Olive"_s;
    async::detach(showCharacterPicker(window_.home(), {olive}, rosters, false, nullptr), u"look"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
    QImage image = shot();
    keep(image, u"link_picker"_s);
    EXPECT_GT(colours(image), 10);
    window_.navigator()->pop();
    testing::spinUntil([] { return false; }, 450);

    CharacterFormScreen* form = open(wren());
    ASSERT_TRUE(testing::spinUntil([&] { return form->isVisible(); }));
    // The fixture's sources set nothing but the user id, so the sections are handed to the form
    // directly.
    form->takeSections(wren().profileSections);
    ProfileSectionsEditor::Inputs in = form->editor()->inputs();
    // The editor is marked as loaded by hand for the same reason, before the reorder sheet is
    // opened over the three sections.
    in.loaded = true;
    form->editor()->setInputs(in);
    async::detach(form->editor()->openReorder(), u"look"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != nullptr; }));
    image = shot();
    keep(image, u"reorder_sheet"_s);
    EXPECT_GT(colours(image), 10);
}

}  // namespace
}  // namespace zt
