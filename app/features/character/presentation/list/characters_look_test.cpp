// The characters pages as pictures, for looking at by eye, in the light and the dark theme at 700 and
// 1300 px: the characters tab with two folders (one open, one closed; members with and without
// pictures), the selection page with two ticked, the profile card of the owner, of someone else and
// as a preview, and the avatar picker with a history. With ZT_LOOK_DIR set the pictures are written
// there; each must have painted something.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/services/testing/quiet_chat_apis.h"
#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/theme/theme_spec.h"
#include "core/widgets/controls_test_support.h"
#include "features/character/data/services/character_services.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/list/characters_list_screen.h"
#include "features/character/presentation/screens/character_avatar_picker_screen.h"
#include "features/character/presentation/screens/character_selection_screen.h"
#include "features/character/presentation/widgets/character_profile_dialog.h"
#include "features/character/testing/character_stand_in.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// One picture setting. `theme` is the base name of a JSON file in the themes folder and `width`
// the window width in pixels; both end up in the test's name and in the picture's file name.
struct Look {
    const char* theme;
    int width;
};

class CharactersLookTest : public ::testing::TestWithParam<Look> {
protected:
    // The theme goes on the window before any page is put in it. A failed ASSERT here ends the
    // set-up and the test body does not run, so a missing theme file is reported with its path.
    void SetUp() override {
        QFile file(testing::testDataDir() + u"/../../assets/themes/"_s + QLatin1String(GetParam().theme) +
                   u".json"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ThemeScope::install(
            window_.window(),
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(file.readAll()).object())));
        window_.window()->resize(GetParam().width, 760);
        ASSERT_TRUE(dir_.isValid());
        // c3, c5 and c6 are seeded without a description, so that rows with and without that text
        // come into the same picture.
        world_.seed(u"c1"_s, u"Ada Quill"_s).insert("description", u"Cartographer of the drowned coast."_s);
        world_.seed(u"c2"_s, u"Bram"_s).insert("description", u"A bard who owes everyone a song."_s);
        world_.seed(u"c3"_s, u"Cleo Vance"_s);
        world_.seed(u"c4"_s, u"Dov"_s).insert("description", u"Keeps the lighthouse, and its secrets."_s);
        world_.seed(u"c5"_s, u"Elspeth"_s);
        world_.seed(u"c6"_s, u"7th Son"_s);
        bloc_ = std::make_unique<CharacterBloc>(*world_.cache, *world_.repository);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"folders.json"_s));
        folders_ =
            std::make_unique<CharacterFoldersService>(std::make_unique<testing::QuietFoldersApi>(), *prefs_);
        // The folders are loaded before a test creates its own, so the load cannot finish in the
        // middle of a test.
        testing::await(folders_->load(u"token-1"_s));
    }
    // Pops the pages and dialogs a test left open until only the bottom route remains, then lets a
    // running load of the bloc end. This happens while the bloc and the repository still exist, as
    // the members are destroyed only afterwards.
    void TearDown() override {
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->pop();
        }
        testing::spinUntil([&] { return bloc_->state().status != CharacterStatus::loading; });
        // The condition never holds, so this simply runs the event loop for the full 150, giving
        // work that was put off during the pops its turn.
        testing::spinUntil([] { return false; }, 150);
    }

    // Lets the page settle, grabs the whole window with any overlay on it, and writes the picture
    // only if ZT_LOOK_DIR is set. The colour check runs either way, so the test also means
    // something without the folder.
    void keep(const QString& name) {
        testing::spinUntil([] { return false; }, 150);
        const QImage image = window_.window()->grab().toImage();
        const QString dir = qEnvironmentVariable("ZT_LOOK_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + u"/characters_"_s + name + u"_"_s + QLatin1String(GetParam().theme) + u"_"_s +
                       QString::number(GetParam().width) + u".png"_s);
        }
        // Every third pixel in both directions is enough to tell a painted page from a blank one.
        // At a pixel ratio of 1, a window of 700 by 760 gives 234 * 254 = 59436 samples.
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                seen.insert(image.pixel(x, y));
            }
        }
        // At least six different colours are needed. As an EXPECT it lets the test go on to its
        // other pictures.
        EXPECT_GT(seen.size(), 5) << name.toStdString();
    }

    testing::CharacterStandIn world_;
    QTemporaryDir dir_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<CharacterBloc> bloc_;
    std::unique_ptr<CharacterFoldersService> folders_;
    testing::ControlsWindow window_;
};

// Only f2 is toggled, which makes it the closed folder, and c2 and c6 stay outside both folders.
TEST_P(CharactersLookTest, TheTabWithTwoFolders) {
    testing::await(folders_->create(u"f1"_s, u"Lighthouse crew"_s));
    testing::await(folders_->addChats(u"f1"_s, {u"c4"_s, u"c1"_s, u"c3"_s}, u"sheet"_s));
    testing::await(folders_->create(u"f2"_s, u"Retired"_s));
    testing::await(folders_->addChats(u"f2"_s, {u"c5"_s}, u"sheet"_s));
    folders_->toggleCollapsed(u"f2"_s);
    CharactersListServices services;
    services.characters = bloc_.get();
    services.folders = folders_.get();
    services.form.characters = bloc_.get();
    auto* screen = new CharactersListScreen(std::move(services));
    // The cast relies on the window's home widget having a QVBoxLayout. The stretch of 1 gives the
    // screen the free height.
    static_cast<QVBoxLayout*>(window_.home()->layout())->insertWidget(0, screen, 1);
    // The list page must be up before the first grab, or the picture would show an earlier state
    // of the screen.
    ASSERT_TRUE(testing::spinUntil([&] { return screen->shownPage() == u"list"_s; }, 10000));
    keep(u"tab"_s);
    screen->setQuery(u"a"_s);
    keep(u"tab_search"_s);
    // The screen was put straight into the home layout and not pushed on the navigator, so the
    // pops in TearDown would not remove it.
    delete screen;
}

TEST_P(CharactersLookTest, TheSelectionPage) {
    CharacterFormSources sources;
    sources.characters = bloc_.get();
    sources.repository = world_.repository.get();
    // Started and not awaited, because the picture has to be taken while the page is still open.
    // TearDown pops the page.
    auto answer = testing::start(showCharacterSelection(window_.home(), sources, {u"c2"_s, u"c4"_s}));
    CharacterSelectionScreen* page = nullptr;
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            // Looked up again on each turn, since the page may not exist yet when the first one
            // runs.
            page = window_.window()->findChild<CharacterSelectionScreen*>();
            return page && page->shownPage() == u"list"_s;
        },
        10000));
    keep(u"selection"_s);
}

// The character's `createdBy` and `currentUserId` are both "owner". The three cards differ only in
// the viewer handed in and in the preview flag.
TEST_P(CharactersLookTest, TheProfileCardOfTheOwnerSomeoneElseAndAPreview) {
    Character c;
    c.id = u"c1"_s;
    c.name = u"Ada Quill"_s;
    c.createdBy = u"owner"_s;
    c.description = u"Cartographer of the drowned coast."_s;
    c.personality = u"Patient, exact, allergic to guesswork."_s;
    ProfileSection basics;
    basics.title = u"Basics"_s;
    ProfileEntry age;
    age.label = u"Age"_s;
    age.value = u"34"_s;
    basics.entries = {age};
    c.profileSections = {basics};
    CharacterProfileServices services;
    services.repository = world_.repository.get();
    services.currentUserId = []() -> std::optional<QString> { return u"owner"_s; };
    const struct {
        const char* name;
        std::optional<QString> viewer;
        bool preview;
    } cards[] = {
        {"owner", std::nullopt, false}, {"other", u"someone"_s, false}, {"preview", std::nullopt, true}};
    for (const auto& card : cards) {
        CharacterProfileDialog::Options options;
        options.services = services;
        options.viewerId = card.viewer;
        options.preview = card.preview;
        // In its dialog frame over the screen, once it has popped in.
        auto shown = testing::start(showCharacterProfileDialog(window_.home(), c, std::move(options)));
        CharacterProfileDialog* dialog = nullptr;
        // The dialog can be found while it is still drawn as an image, so finding it is not enough
        // for the grab.
        ASSERT_TRUE(testing::spinUntil([&] {
            dialog = window_.window()->findChild<CharacterProfileDialog*>();
            return dialog && !dialog->drawnAsImage();
        }));
        keep(u"profile_"_s + QLatin1String(card.name));
        // Each card is closed, and its coroutine finished, before the next opens. Otherwise
        // `findChild` could return the previous dialog and the picture would show the wrong card.
        window_.navigator()->pop();
        ASSERT_TRUE(testing::spinUntil([&] { return shown->done; }, 5000));
    }
}

// The history holds img0, img1 and img2, and img1 is passed as the current picture, so the marked
// one stands between two others.
TEST_P(CharactersLookTest, TheAvatarPicker) {
    QJsonArray history;
    for (int i = 0; i < 3; ++i) {
        history.append(
            QJsonObject{{"image_id", QString(u"img"_s + QString::number(i))},
                        {"cdn_url", QString(u"http://127.0.0.1:1/img"_s + QString::number(i) + u".png"_s)},
                        {"status", u"active"_s}});
    }
    world_.characters().avatarHistory[u"c1"_s] = history;
    AvatarPickerServices services;
    services.repository = world_.repository.get();
    // Answers yes at once, so no dialog about slots comes between the test and the picture.
    services.ensureSlot = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
    auto answer = testing::start(
        openCharacterAvatarPicker(window_.home(), services, u"c1"_s, u"img1"_s, u"Ada Quill"_s));
    CharacterAvatarPickerScreen* page = nullptr;
    ASSERT_TRUE(testing::spinUntil(
        [&] {
            page = window_.window()->findChild<CharacterAvatarPickerScreen*>();
            // The grid alone is not enough: the slot count must have arrived too, so that the
            // picture doesn't depend on which of them came first.
            return page && page->shownPage() == u"grid"_s && page->imageSlots().has_value();
        },
        10000));
    keep(u"avatar_picker"_s);
}

// Four settings for each of the four tests make sixteen runs.
INSTANTIATE_TEST_SUITE_P(Looks, CharactersLookTest,
                         ::testing::Values(Look{"zantux", 700}, Look{"zantux", 1300},
                                           Look{"zantux_dark", 700}, Look{"zantux_dark", 1300}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             // Gives names such as "zantux_dark_700". GoogleTest accepts only
                             // letters, digits and underscores here, and the names must be unique.
                             return std::string(info.param.theme) + "_" + std::to_string(info.param.width);
                         });

}  // namespace
}  // namespace zt
