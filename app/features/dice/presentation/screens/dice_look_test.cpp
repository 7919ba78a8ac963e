// The tray, the studio and their sheets as users see them, light and dark, against the stand-in: the
// tray at 420 and 900 px (empty, seeded, 12 dice, a job running), the studio at 600 and 1300 px
// (loading, error, content with sets and the "New" dot, a painting tile), the sheets of a built-in, an
// own, a set and an uploaded theme, the add, description and picture sheets and the ink dialog. With
// ZT_LOOK_DIR set the dice are baked for real and every picture is written there for looking at;
// without it the pages are still built and laid out at every size.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/controls_test_support.h"
#include "features/dice/presentation/dice_stand_in_test.h"
#include "features/dice/presentation/screens/dice_studio_sheets.h"
#include "features/dice/presentation/screens/dice_theme_studio_screen.h"
#include "features/dice/presentation/widgets/dice_color_picker.h"
#include "features/dice/presentation/widgets/dice_tray_parts.h"
#include "features/dice/presentation/widgets/dice_tray_sheet.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class DiceLookTest : public testing::DiceStandInTest {
protected:
    void SetUp() override {
        DiceStandInTest::SetUp();
        fake::DiceState& dice = state();
        dice.custom.append(QJsonObject{{"id"_L1, u"custom:moss"_s},
                                       {"name"_L1, u"Forest Moss"_s},
                                       {"body"_L1, u"#3f6b35"_s},
                                       {"body_alt"_L1, u"#1e3a1a"_s},
                                       {"pip"_L1, u"#eef7df"_s},
                                       {"pattern"_L1, u"wood"_s},
                                       {"custom"_L1, true},
                                       {"prompt"_L1, u"mossy stones"_s}});
        dice.custom.append(QJsonObject{{"id"_L1, u"custom:quilt"_s},
                                       {"name"_L1, u"Grandma's quilt"_s},
                                       {"body"_L1, u"#c8a27a"_s},
                                       {"custom"_L1, true},
                                       {"origin"_L1, u"uploaded"_s}});
        // One set is owned, and the theme of the first set joins the custom themes, because the
        // studio test opens the sheet of custom:set-storm from the catalogue.
        dice.ownedSets = QJsonArray{u"storm"_s};
        dice.custom.append(dice.sets.at(0).toObject().value("theme"_L1));
        if (!folder_.isEmpty()) {
            // Saving a picture does not create missing folders, so the target has to exist before
            // the first shot.
            QDir().mkpath(folder_);
        }
    }
    // Closes the pages while the window and the services they point to still exist.
    void TearDown() override { clear(); }

    // Reads the theme file from the assets, found relative to the test data, and installs it on
    // the window and for the whole application. Null means that the file could not be opened,
    // which the tests check before going on.
    std::shared_ptr<const ToolkitTheme> theme(bool dark) {
        QFile file(testing::testDataDir() + u"/../../assets/themes/"_s +
                   (dark ? u"zantux_dark"_s : u"zantux"_s) + u".json"_s);
        if (!file.open(QIODevice::ReadOnly)) {
            return nullptr;
        }
        auto built =
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object()));
        ThemeScope::install(window_.window(), built);
        ThemeScope::setAppTheme(built);
        return built;
    }
    // Real atlases are baked only when pictures are wanted. The plain run works without any, so
    // that it checks building and layout without the cost of baking.
    DiceAtlasSource atlases() {
        if (!folder_.isEmpty()) {
            return DiceAtlasSource::cache();
        }
        return testing::noDiceAtlases();
    }
    // The services are plain pointers to objects which the fixture owns, so a tray must be closed
    // before the fixture goes; clear() sees to that.
    DiceTrayServices trayServices() {
        DiceTrayServices s;
        s.preferences = prefs_.get();
        s.dice = dice_.get();
        s.purchases = purchases_.get();
        s.atlases = atlases();
        return s;
    }
    DiceStudioServices studioServices() {
        DiceStudioServices s;
        s.dice = dice_.get();
        s.purchases = purchases_.get();
        s.credits = credits_.get();
        s.aiOn = [] { return true; };
        s.atlases = atlases();
        return s;
    }
    // Lets the page settle (and, when looking, the atlases bake).
    void settle() {
        // The condition is never true, so the whole time passes: 30 ms for layout alone, or 1500
        // ms when the dice are baked and have to be in the picture.
        testing::spinUntil([] { return false; }, folder_.isEmpty() ? 30 : 1500);
    }
    // Resizes and settles in every run, so that layout is exercised even when nothing is saved. A
    // saved picture is named after look, brightness and width, for example
    // dice_tray_empty-dark-420.png.
    void shoot(const QString& name, bool dark, int width, int height) {
        window_.window()->resize(width, height);
        settle();
        if (!folder_.isEmpty()) {
            window_.window()->grab().save(folder_ + u"/dice_"_s + name + (dark ? u"-dark-"_s : u"-light-"_s) +
                                          QString::number(width) + u".png"_s);
        }
    }
    void clear() {
        // Routes go from the top down until just the home page, at depth 1, is left.
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->removeRoute(window_.navigator()->top());
        }
        // Widgets released with deleteLater wait for the event loop, so their deletion is forced
        // here. The old pages are then gone before the purchases are reset and the next look
        // opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (purchases_) {
            // Ends a running painting job, which would otherwise show up as busy in the looks that
            // follow.
            purchases_->reset();
        }
    }
    // A plain 400 × 300 PNG in place of a picture the user has chosen, wider than tall so that the
    // preview has to deal with a shape that is not square.
    QByteArray picture() {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor(0xc8, 0x6a, 0x3a));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Read once when the fixture is made, thus before SetUp uses it. Empty means that no pictures
    // are written.
    const QString folder_ = qEnvironmentVariable("ZT_LOOK_DIR");
    testing::ControlsWindow window_;
};

TEST_F(DiceLookTest, TheTray) {
    for (const bool dark : {false, true}) {
        ASSERT_NE(theme(dark), nullptr);
        const struct {
            const char* name;
            std::optional<QString> seed;
            // Whether a painting job is already running when the tray opens.
            bool job;
        } looks[] = {{"tray_empty", std::nullopt, false},
                     {"tray_seeded", u"2d6+3 fire bolt"_s, false},
                     {"tray_12_dice", u"4d20+4d6+2d8+2d100-12 volley"_s, false},
                     {"tray_job", u"1d20"_s, true}};
        for (const auto& look : looks) {
            if (look.job) {
                // Started before the tray opens, so the studio tile has to show the job from the
                // start and not only after a later change.
                purchases_->start(u"molten gold"_s);
            }
            // Showing the sheet is not awaited, because the test has to go on while it is open.
            // The sheet is then found as the window's top content. The seed for the largest tray
            // holds 4 + 4 + 2 + 2 = 12 dice.
            async::detach(DiceTraySheet::show(window_.home(), u"c1"_s, look.seed, trayServices()), u"tray"_s);
            ASSERT_TRUE(
                testing::spinUntil([&] { return qobject_cast<DiceTraySheet*>(window_.topContent()); }));
            auto* tray = qobject_cast<DiceTraySheet*>(window_.topContent());
            ASSERT_TRUE(testing::spinUntil([&] { return !tray->loading(); }));
            if (look.job) {
                EXPECT_TRUE(tray->strip()->studioTile()->busy());
            }
            for (const int width : {420, 900}) {
                shoot(QString::fromLatin1(look.name), dark, width, 860);
            }
            // Without this the next look would find the old sheet on top and take it for the new
            // one.
            clear();
        }
    }
}

TEST_F(DiceLookTest, TheStudio) {
    for (const bool dark : {false, true}) {
        ASSERT_NE(theme(dark), nullptr);
        // Loading (the answer held back), then the error view.
        stub_.script(u"GET"_s, fake::base::chat + "/dice/themes"_L1, {Step::hang()});
        // With the list request left hanging, the studio stays in its loading state for as long as
        // the shots take.
        async::detach(DiceThemeStudioScreen::open(window_.home(), QString(), studioServices()), u"studio"_s);
        ASSERT_TRUE(
            testing::spinUntil([&] { return qobject_cast<DiceThemeStudioScreen*>(window_.topContent()); }));
        for (const int width : {600, 1300}) {
            shoot(u"studio_loading"_s, dark, width, 900);
        }
        clear();
        // The same request now fails with 500, so loading ends and the error view is what remains.
        // Waiting for loading to end keeps the shots from catching the spinner.
        stub_.script(u"GET"_s, fake::base::chat + "/dice/themes"_L1, {Step::status(500)});
        async::detach(DiceThemeStudioScreen::open(window_.home(), QString(), studioServices()), u"studio"_s);
        ASSERT_TRUE(testing::spinUntil([&] {
            auto* s = qobject_cast<DiceThemeStudioScreen*>(window_.topContent());
            return s && !s->loading();
        }));
        for (const int width : {600, 1300}) {
            shoot(u"studio_error"_s, dark, width, 900);
        }
        clear();

        // The content with the sets (their "New" dot) and a theme being painted.
        DiceStudioServices services = studioServices();
        async::detach(DiceThemeStudioScreen::open(window_.home(), u"custom:moss"_s, services), u"studio"_s);
        ASSERT_TRUE(testing::spinUntil([&] {
            auto* s = qobject_cast<DiceThemeStudioScreen*>(window_.topContent());
            return s && !s->loading();
        }));
        auto* studio = qobject_cast<DiceThemeStudioScreen*>(window_.topContent());
        EXPECT_EQ(studio->view(), DiceThemeStudioScreen::View::content);
        // Started after the content has loaded, so the tile has to appear in a studio that is
        // already open. The job goes on through the sheets below until clear() ends it.
        purchases_->start(u"deep ocean"_s);
        ASSERT_TRUE(testing::spinUntil([&] { return studio->paintingNewSet(); }));
        for (const int width : {600, 1300}) {
            shoot(u"studio_content"_s, dark, width, 1100);
        }

        // The die sheets of a built-in, an own, a set and an uploaded theme.
        for (const QString& id : {u"ruby"_s, u"custom:moss"_s, u"custom:set-storm"_s, u"custom:quilt"_s}) {
            for (const DiceThemeSpec& t : studio->catalog().all()) {
                if (t.id == id) {
                    async::detach(studio->openDie(t), u"sheet"_s);
                }
            }
            // An id that the catalogue lacks opens nothing, so the studio stays on top and the
            // test fails here instead of taking a picture of the wrong page.
            ASSERT_TRUE(testing::spinUntil([&] { return window_.topContent() != studio; }));
            // A colon is not allowed in file names on Windows, so custom:moss becomes
            // sheet_custom-moss. The id is copied first because replace changes the string in
            // place.
            shoot(u"sheet_"_s + QString(id).replace(u':', u'-'), dark, 700, 900);
            window_.navigator()->pop();
            // Gives the closed sheet time to leave. Were it still on top, the wait in the next
            // round would end at once on the old sheet.
            settle();
        }
        // The add, description and picture sheets and the ink dialog.
        async::detach(showDiceAddSheet(studio, 25, 10, true), u"add"_s);
        shoot(u"add_sheet"_s, dark, 700, 700);
        window_.navigator()->pop();
        async::detach(showDiceGenerateSheet(studio, 25), u"generate"_s);
        shoot(u"generate_sheet"_s, dark, 700, 700);
        window_.navigator()->pop();
        async::detach(showDiceUploadPreviewSheet(studio, picture(), 10, atlases()), u"upload"_s);
        shoot(u"upload_sheet"_s, dark, 700, 800);
        window_.navigator()->pop();
        async::detach(showDiceInkPicker(studio, QColor(0xE6, 0xB4, 0x22)), u"ink"_s);
        shoot(u"ink_dialog"_s, dark, 700, 700);
        // Takes away the ink dialog together with the studio, and ends the painting job, so that
        // the second round begins with the home page alone.
        clear();
    }
}

}  // namespace
}  // namespace zt
