// The characters in the whole application against the stand-in: once signed in, the user's
// characters load into the root's CharacterBloc, and a "chatCharacterChanged" "edited" event from the
// service makes an open CharacterInfoBloc read the edited character again. The character form in the
// real window: a new character whose people section links one of the user's own characters is saved
// with the link, and the linked character gets the link back; editing it again and going back asks
// before the change is discarded, and nothing is sent. The characters tab lists the account's
// characters; a folder made from its app bar takes a card dragged onto it with the mouse, and the
// folder set reaches the service. A card opens the form, whose avatar picker takes a new picture,
// puts it up by its pre-signed address, and the save sets it: the service holds it and the tab's card
// reads its address.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/widgets/folders/folder_dialogs.h"
#include "core/widgets/folders/folder_parts.h"
#include "core/widgets/painted_list.h"
#include "features/character/data/models/character_model.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/character/presentation/list/characters_list_rows.h"
#include "features/character/presentation/list/characters_list_screen.h"
#include "features/character/presentation/profile/profile_sections_editor.h"
#include "features/character/presentation/screens/character_avatar_picker_screen.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/home/main_navigation_screen.h"
#include "libs/async/detach.h"
#include "root_character_screens.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chat_events.h"
#include "testing/fake_service/folders_state.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

// Drives the started application through its own window and blocs, then compares the outcome with
// the records the fake service holds. A test seeds its characters straight into that service
// before startApp(), so the first load already finds them. After that, asynchronous steps are
// awaited with spinUntil before their result is used, and screens are looked up inside those waits
// because they come and go with navigation. The one bloc built outside the application is kept in
// the fixture, so that it can be released ahead of the base class's teardown.
class CharactersAppTest : public zt::testing::WholeAppTest {
protected:
    void SetUp() override {
        WholeAppTest::SetUp();
        // Has to come before a test body calls startApp(). It does not keep every prompt away,
        // which is why two of the tests still pop routes that stand over the tab.
        answeredFirstRunQuestionsEarlier();
    }

    void TearDown() override {
        // The bloc was built on the repository and registry of the running application, so it goes
        // before the base class's own teardown runs.
        info_.reset();
        WholeAppTest::TearDown();
    }

    // Writes the record directly, with no request and no event, so the application learns of it
    // only by its next read. Seeding an id twice replaces the first record. The tag is the name in
    // lower case: "Wren" gets "wren".
    void seed(const QString& id, const QString& name) {
        // Seeded records share the same two times, so a test that wants one to look newer must
        // raise updated_at itself.
        service_.state<fake::CharactersState>().byId[id] =
            QJsonObject{{"character_id"_L1, id},          {"name"_L1, name},
                        {"tag"_L1, name.toLower()},       {"created_by"_L1, user_->sub},
                        {"created_at"_L1, 1'700'000'000}, {"updated_at"_L1, 1'700'000'000}};
    }

    // Empty except in the test of the edited event. As a member it is also released by TearDown
    // when a failed ASSERT leaves the test body early.
    std::unique_ptr<CharacterInfoBloc> info_;
};

// Two characters are used so that the effect of the event can be told apart: char_a must take its
// new name while char_b, which the event does not mention, keeps its old one.
TEST_F(CharactersAppTest, SignedInTheCharactersLoadAndAnEditedEventReReadsThem) {
    signInEarlier();
    seed(u"char_a"_s, u"Wren"_s);
    seed(u"char_b"_s, u"Ives"_s);
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(900, 700);
    view().show();

    CharacterBloc& characters = app->characterBloc();
    ASSERT_TRUE(spinUntil([&] { return characters.state().characters.size() == 2; }, 10000));
    EXPECT_EQ(characters.state().status, CharacterStatus::success);
    // Two characters with a success status could also come out of a cache; this shows that the
    // list is the service's answer.
    EXPECT_FALSE(characters.state().isFromCache);

    auto& registry = locator::locator();
    info_ = CharacterInfoBloc::create(registry.get<CharacterRepository>(), registry);
    // The returned values are ignored here, as the calls are made to start the loads. Both ids
    // must be fetched before the event, or a first load could pass for a re-read.
    info_->getCachedOrLoad(u"char_a"_s);
    info_->getCachedOrLoad(u"char_b"_s);
    ASSERT_TRUE(spinUntil([&] { return info_->isFetched(u"char_a"_s) && info_->isFetched(u"char_b"_s); }));
    // A logged connect only shows that a client has come, not that it can already hear events; the
    // announcing loop below covers the rest.
    ASSERT_TRUE(spinUntil([&] { return !service_.log().socketConnects().empty(); }, 10000));

    // The stored record changes before the event goes out. The other way round, the re-read could
    // still find "Wren", and the wait for the new name would run out.
    service_.state<fake::CharactersState>().byId[u"char_a"_s].insert("name"_L1, u"Wren the Bold"_s);
    service_.state<fake::CharactersState>().byId[u"char_a"_s].insert("updated_at"_L1, 1'700'000'100);
    // The condition has a side effect: each poll announces again and gets back the number of
    // clients reached. It stops at the first count above zero.
    ASSERT_TRUE(spinUntil(
        [&] {
            // The socket may still be finishing its handshake: announce until a client heard it.
            return fake::announceCharacterChanged(service_, u"chat1"_s, u"edited"_s, {u"char_a"_s}, u"u2"_s) >
                   0;
        },
        10000));
    ASSERT_TRUE(spinUntil(
        [&] {
            // The re-read finishes some time after the event, so the bloc is asked again on each
            // poll. An empty result or the old name just keeps the wait going.
            const std::optional<Character> a = info_->getCachedOrLoad(u"char_a"_s);
            return a && a->name == u"Wren the Bold"_s;
        },
        10000));
    EXPECT_EQ(info_->state().character->id, u"char_a"_s);
    EXPECT_EQ(info_->getCachedOrLoad(u"char_b"_s)->name, u"Ives"_s);
}

// The editor's two sheets are replaced by coroutines that answer at once, while the form, its save
// and the requests behind it run as they do in the application.
TEST_F(CharactersAppTest, ACharacterLinkingAnOwnOneIsSavedWithTheLinkBackAndAnEditIsDiscarded) {
    signInEarlier();
    seed(u"char_a"_s, u"Wren"_s);
    startApp();
    MyApp* app = this->app();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(1000, 760);
    view().show();
    CharacterBloc& characters = app->characterBloc();
    ASSERT_TRUE(spinUntil([&] { return characters.state().characters.size() == 1; }, 10000));
    // Both form openers below are handed this screen, so it has to exist before they are called.
    ASSERT_TRUE(spinUntil([] { return MainNavigationScreen::globalKey() != nullptr; }, 10000));

    // The new character flow: the slot gate lets the user through, the empty form opens.
    async::detach(
        openNewCharacterForm(MainNavigationScreen::globalKey(), locator::locator(), app->authBloc()),
        u"test"_s);
    // Serves both forms of this test in turn. After the save the first form is gone, and the
    // pointer must not be used until the later wait assigns it again.
    CharacterFormScreen* form = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (form = view().findChild<CharacterFormScreen*>()) && form->isVisible(); }, 10000));
    // The form can be visible before its sections have arrived, so the editor is left alone until
    // they have.
    ASSERT_TRUE(spinUntil([&] { return form->sectionsLoaded(); }));
    form->nameField()->setText(u"Tamsin"_s);

    // A Family section with one entry linking Wren, the mutual-link box ticked.
    ProfileSectionsEditor::Sheets sheets;
    // The presets are taken by value, so the coroutine's frame holds its own list. If no preset of
    // the people kind is offered, the answer is empty and the check for one section fails.
    sheets.addSection = [](QWidget*,
                           QList<SectionPreset> presets) -> QCoro::Task<std::optional<SectionPreset>> {
        for (const SectionPreset& p : presets) {
            if (p.kind == ProfileSectionKind::people) {
                co_return p;
            }
        }
        co_return std::nullopt;
    };
    // A copy, because the lambda stays with the editor while the bloc's list may be replaced by a
    // reload.
    const Character wren = characters.state().characters.first();
    sheets.entry = [wren](QWidget*, EntrySheetInputs in) -> QCoro::Task<std::optional<EntrySheetResult>> {
        // Only Wren is offered, as Tamsin is not saved yet. This must be an EXPECT: the ASSERT
        // macros use a plain return, which a coroutine does not allow.
        EXPECT_EQ(in.ownCharacters.size(), 1);
        ProfileEntry e;
        e.value = wren.name;
        e.label = u"Sister"_s;
        // This id is what makes the entry a link; the value is only the name as text. The checks
        // after the save follow ids both ways: Tamsin's entry must hold char_a, and Wren's must
        // hold Tamsin's id.
        e.characterId = wren.id;
        co_return EntrySheetResult{e, wren, std::nullopt};
    };
    form->editor()->setSheets(sheets);
    // await runs the coroutine to its end, so the section count can be read on the next line
    // without polling.
    await(form->editor()->addSection());
    ASSERT_EQ(form->sections().size(), 1);
    // Section 0 with no entry index asks for a new entry instead of a change to an existing one.
    await(form->editor()->editEntry(0, std::nullopt));
    ASSERT_EQ(form->sections().first().entries.size(), 1);
    form->saveButton()->click();
    // A save is three round trips and a reload; a loaded machine may take a while.
    ASSERT_TRUE(spinUntil([&] { return !view().findChild<CharacterFormScreen*>(); }, 30000))
        << "saved and closed";

    // The stand-in holds the new character with its link, and Wren's link back.
    auto& byId = service_.state<fake::CharactersState>().byId;
    // The test does not choose the new character's id, so it is found by the name typed into the
    // form.
    QString madeId;
    for (const auto& [id, json] : byId) {
        if (json.value("name"_L1).toString() == u"Tamsin"_s) {
            madeId = id;
        }
    }
    // Going on with an empty id would make the subscript below add an empty record to the
    // service's map.
    ASSERT_FALSE(madeId.isEmpty());
    const Character made = characterFromJson(byId[madeId]);
    ASSERT_EQ(made.profileSections.size(), 1);
    EXPECT_EQ(made.profileSections.first().entries.first().characterId, u"char_a"_s);
    ASSERT_TRUE(spinUntil(
        [&] {
            // The link back sits in another character's record and may arrive after the form has
            // closed, hence the wait. With no entry yet, value(0) gives a default one whose id
            // does not match, so the poll simply repeats.
            const Character back = characterFromJson(byId[u"char_a"_s]);
            return !back.profileSections.isEmpty() &&
                   back.profileSections.first().entries.value(0).characterId == madeId;
        },
        10000))
        << "the reciprocal link";

    // Editing: a changed field, then back, then discard; nothing is sent.
    ASSERT_TRUE(spinUntil(
        [&] {
            // The application's own list must hold the new character too, so that the edit starts
            // after the reload that follows the save.
            for (const Character& c : characters.state().characters) {
                if (c.id == madeId) {
                    return true;
                }
            }
            return false;
        },
        10000));
    // A baseline is needed because the saving above may already have written to this address.
    // PATCH and PUT are added together, so a write by either method would show in the later
    // comparison.
    const int writes =
        int(service_.log()
                .requests(u"PATCH"_s, QString(fake::base::character + QLatin1String("/characters/") + madeId))
                .size() +
            service_.log()
                .requests(u"PUT"_s, QString(fake::base::character + QLatin1String("/characters/") + madeId))
                .size());
    // Detached so that the test can go on and drive the form while the opener's coroutine is still
    // running.
    async::detach(openCharacterForm(MainNavigationScreen::globalKey(),
                                    characterFormSourcesFrom(locator::locator(), app->authBloc()), made),
                  u"test"_s);
    ASSERT_TRUE(spinUntil(
        [&] { return (form = view().findChild<CharacterFormScreen*>()) && form->isVisible(); }, 10000));
    ASSERT_TRUE(spinUntil([&] { return form->sectionsLoaded(); }));
    form->descriptionField()->setPlainText(u"Changed my mind"_s);
    // sendEvent delivers the key to the form at once and does not depend on which widget has the
    // focus. It does not take ownership, so the event can live on the stack.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form, &escape);
    QPushButton* discard = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (discard = view().findChild<QPushButton*>(u"discard-confirm"_s)) != nullptr; }));
    EXPECT_TRUE(view().findChild<CharacterFormScreen*>()) << "the question keeps the form";
    discard->click();
    ASSERT_TRUE(spinUntil([&] { return !view().findChild<CharacterFormScreen*>(); }, 10000));
    EXPECT_EQ(
        int(service_.log()
                .requests(u"PATCH"_s, QString(fake::base::character + QLatin1String("/characters/") + madeId))
                .size() +
            service_.log()
                .requests(u"PUT"_s, QString(fake::base::character + QLatin1String("/characters/") + madeId))
                .size()),
        writes);
    // The request count covers two methods at one address; the stored record shows that the text
    // did not arrive by another way either.
    EXPECT_FALSE(characterFromJson(byId[madeId]).description.has_value());
}

TEST_F(CharactersAppTest, TheTabListsTheCharactersAndADragFilesOneInANewFolder) {
    signInEarlier();
    seed(u"char_a"_s, u"Wren"_s);
    seed(u"char_b"_s, u"Ives"_s);
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(900, 700);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return app->characterBloc().state().characters.size() == 2; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return MainNavigationScreen::globalKey() != nullptr; }, 10000));
    MainNavigationScreen::globalKey()->switchToTab(int(AppTab::characters));
    CharactersListScreen* list = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            // The order of the conditions matters: the screen is assigned first, and its inner
            // list is asked for only once the screen is found and visible.
            return (list = view().findChild<CharactersListScreen*>()) && list->isVisible() && list->list();
        },
        10000));
    // The order before any folder exists, Ives ahead of Wren. Filing char_a turns it round, which
    // the last check of this test relies on.
    ASSERT_TRUE(spinUntil([&] { return list->shownOrder() == QStringList({u"char_b"_s, u"char_a"_s}); }));
    ASSERT_TRUE(spinUntil([&] { return list->list()->indexOf(u"character-row-char_a"_s) >= 0; }));
    // The condition never holds, so this only runs the event loop for the given time and lets a
    // late prompt appear before the loop below looks for one.
    spinUntil([] { return false; }, 300);
    // A prompt of the start (the notifications question) may stand over the tab.
    while (Navigator* root = rootNavigatorOf(list)) {
        // Pops until a page is on top or one route is left. With a page and one dialog the depth
        // is 2 and the dialog is popped; the next pass finds depth 1 and stops. A prompt left
        // standing would take the clicks meant for the list.
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }

    // A folder from the app bar's button.
    list->newFolderButton()->click();
    FolderNameDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = view().findChild<FolderNameDialog*>()) != nullptr; }, 5000));
    dialog->field()->setText(u"Heroes"_s);
    dialog->confirm();
    QString folderKey;
    ASSERT_TRUE(spinUntil([&] {
        // The new folder's key is not known in advance, so its row is found by kind. This test
        // makes only one folder, so there is nothing to confuse it with.
        for (const PaintedRow& row : list->list()->model()->rows()) {
            if (row.kind == FolderRowCard::kKind) {
                folderKey = row.key;
            }
        }
        return !folderKey.isEmpty();
    }));
    spinUntil([] { return false; }, 300);
    // Unset gives an empty string, and look() then does nothing. When set, the directory must
    // already exist, because save() does not create it.
    const QString looks = qEnvironmentVariable("ZT_LOOK_DIR");
    auto look = [&](const QString& name) {
        if (!looks.isEmpty()) {
            spinUntil([] { return false; }, 300);
            view().grab().save(looks + u"/characters-tab-"_s + name + u".png"_s);
        }
    };
    // The resizing happens with or without pictures. The last width must be 900 again, because the
    // drag below is measured and carried out at the width the loop leaves.
    for (int width : {700, 1300, 900}) {
        view().resize(width, 700);
        look(QString::number(width));
    }

    // Held, moved and dropped on the folder's card with the mouse.
    PaintedList* rows = list->list();
    // The points below are measured once and then used for the whole drag, so they must come from
    // the layout at the final width.
    rows->layoutNow();
    const std::optional<QPointF> from = list->pointOfCard(u"char_a"_s);
    ASSERT_TRUE(from.has_value());
    const QPoint start = from->toPoint();
    const QPoint card = rows->rowRect(rows->indexOf(folderKey)).center().toPoint();
    // The points are in the viewport's coordinates, so the viewport gets the mouse events. The
    // button stays down until the release on the folder's card.
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, start);
    // The hold lasts kHoldMs on the app's clock; a busy machine may take longer to say so.
    ASSERT_TRUE(spinUntil([&] { return list->drag().has_value(); }, 10000)) << "held long enough to drag";
    // Four small steps, 4, 8, 12 and 16 pixels above the press, come before the jump to the
    // folder, so the drag sees a movement begin near its start.
    for (int dy = 4; dy <= 16; dy += 4) {
        QTest::mouseMove(rows->viewport(), start - QPoint(0, dy));
    }
    QTest::mouseMove(rows->viewport(), card);
    look(u"dragging"_s);
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, card);
    auto& folders = service_.state<fake::FoldersState>().of(user_->sub).characters;
    ASSERT_TRUE(spinUntil(
        [&] {
            // Name and member must match in the same folder. The folder may reach the service
            // while still empty, and that earlier state must not end the wait.
            for (const QJsonValue& folder : folders.folders) {
                if (folder.toObject().value("name"_L1).toString() == u"Heroes"_s &&
                    folder.toObject().value("character_ids"_L1).toArray().contains(u"char_a"_s)) {
                    return true;
                }
            }
            return false;
        },
        10000))
        << "the folder synced to the service: " << QJsonDocument(folders.folders).toJson().toStdString()
        << " local: " << list->shownOrder().join(u","_s).toStdString();
    EXPECT_EQ(list->shownOrder(), QStringList({u"char_a"_s, u"char_b"_s})) << "the filed card comes first";
}

TEST_F(CharactersAppTest, ANewAvatarPickedInTheAvatarPickerIsUploadedAndSet) {
    signInEarlier();
    seed(u"char_a"_s, u"Wren"_s);
    startApp();
    MyApp* app = this->app();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(900, 760);
    view().show();
    ASSERT_TRUE(spinUntil([&] { return app->characterBloc().state().characters.size() == 1; }, 10000));
    ASSERT_TRUE(spinUntil([] { return MainNavigationScreen::globalKey() != nullptr; }, 10000));

    // The system file dialog cannot be driven here: the picker hands over a picture as it would.
    QImage square(64, 64, QImage::Format_RGB32);
    // One flat colour is enough, as the test compares the encoded bytes and never looks at the
    // pixels.
    square.fill(QColor(0x2a, 0x7a, 0xc0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    // The function replaced here is shared by the whole process. It gets its own copy of the
    // bytes, which the upload is later compared with.
    characterPicturePicker() = [png](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
        co_return PickedFile::fromBytes(png, u"face.png"_s, u"image/png"_s);
    };
    // Its destructor also runs when an ASSERT returns early, so a later test in the same process
    // does not inherit this picture.
    struct Unset {
        ~Unset() { characterPicturePicker() = nullptr; }
    } unset;

    MainNavigationScreen::globalKey()->switchToTab(int(AppTab::characters));
    CharactersListScreen* list = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            return (list = view().findChild<CharactersListScreen*>()) && list->isVisible() && list->list() &&
                   list->list()->indexOf(u"character-row-char_a"_s) >= 0;
        },
        10000));
    // The same pause and clearing as in the drag test: a prompt over the tab would catch the click
    // on the card.
    spinUntil([] { return false; }, 300);
    while (Navigator* root = rootNavigatorOf(list)) {
        if (root->depth() <= 1 || root->top()->kind() == Route::Kind::page) {
            break;
        }
        root->pop();
    }

    // The card opens the form; its picture badge opens the avatar picker.
    PaintedList* rows = list->list();
    rows->layoutNow();
    const std::optional<QPointF> at = list->pointOfCard(u"char_a"_s);
    ASSERT_TRUE(at.has_value());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at->toPoint());
    CharacterFormScreen* form = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (form = view().findChild<CharacterFormScreen*>()) && form->isVisible(); }, 10000));
    // Tells the form of the existing character from an empty one, which is the same class of
    // screen.
    ASSERT_TRUE(form->isEditing());
    ASSERT_TRUE(spinUntil([&] { return form->sectionsLoaded(); }));
    auto* camera = form->findChild<QToolButton*>(u"character-card-camera"_s);
    ASSERT_NE(camera, nullptr);
    camera->click();
    CharacterAvatarPickerScreen* picker = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            // The picker has named pages, and the tile clicked next is looked up only once the
            // grid is the one shown.
            return (picker = view().findChild<CharacterAvatarPickerScreen*>()) && picker->isVisible() &&
                   picker->shownPage() == u"grid"_s;
        },
        10000));
    QWidget* add = picker->findChild<QWidget*>(u"avatar-add"_s);
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());

    // Up by the pre-signed PUT; the page closes with the new picture, the save sets it.
    auto& uploads = service_.state<fake::UploadStore>().objects;
    ASSERT_TRUE(spinUntil([&] { return !view().findChild<CharacterAvatarPickerScreen*>(); }, 15000))
        << "the upload ends the page";
    // Must hold before firstKey() and first() are called, as neither may be used on an empty map.
    // With exactly one upload, both speak of the same object.
    ASSERT_EQ(uploads.size(), 1);
    const QString imageId = uploads.firstKey();
    // Equal bytes show that the picture goes up as it was picked, without being encoded again.
    EXPECT_EQ(uploads.first().body, png);
    EXPECT_EQ(uploads.first().contentType, u"image/png"_s);
    EXPECT_TRUE(uploads.first().authorization.isEmpty()) << "a pre-signed address takes no credentials";
    EXPECT_FALSE(service_.state<fake::CharactersState>().byId[u"char_a"_s].contains("avatar_image_id"_L1))
        << "nothing is set before the save";
    form->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !view().findChild<CharacterFormScreen*>(); }, 30000))
        << "saved and closed";
    ASSERT_TRUE(spinUntil(
        [&] {
            return service_.state<fake::CharactersState>()
                       .byId[u"char_a"_s]
                       .value("avatar_image_id"_L1)
                       .toString() == imageId;
        },
        10000));

    // The tab's card shows it.
    ASSERT_TRUE(spinUntil(
        [&] {
            // The row may be missing for a moment while the list reloads. A negative index must
            // not reach at(), so the poll reports false and tries again.
            const qsizetype index = rows->model()->indexOf(u"character-row-char_a"_s);
            if (index < 0) {
                return false;
            }
            const auto& card = dataAs<CharacterCardsRowData>(rows->model()->at(index)).cards.first();
            // Only the image id is looked for, so the test does not depend on the rest of the
            // address.
            return card.avatarUrl.has_value() && card.avatarUrl->contains(imageId);
        },
        10000))
        << "the list reads the new picture's address";
    EXPECT_EQ(app->characterBloc().state().characters.first().avatarImageId, imageId);
}

}  // namespace
}  // namespace zt
