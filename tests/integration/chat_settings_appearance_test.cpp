// The appearance group of the chat settings against the stand-in: the section's rights (tiles, hint,
// slider), slider values and their labels, a burst of key steps saving the first value and then the
// last without the answers moving the slider back, the sheets' answers (an index, -1, none, true); the
// background sheet (3 existing allow one pick and use only its first file, 2 existing and 2 new hide Add, the
// removal index table and a removal saved at once (and a save failing with something other than a standard
// exception ending the busy state), clear offered only without waiting pictures, an accepted
// 18+ offer repeating the whole upload with
// {"mature": true}, an upload address refused once); the thumbnail sheet (remove sends ""); the
// backdrop picker (no owned backdrops on a main chat and on a channel, an unknown stored id on each,
// following the main chat sending null and previewing the main backdrop, the tile widths at 296 and
// 520); a channel's photos (removal and reorder keeping the shown photo, following showing the main
// photos dimmed, a failed save restoring the switch and the slider).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "core/images/gallery_picker.h"
#include "core/services/chat_service.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/toggles.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/channels/channel_backgrounds_section.h"
#include "features/chat/presentation/settings/chat_appearance_section.h"
#include "features/chat/presentation/settings/chat_backdrop_picker.h"
#include "features/chat/presentation/settings/chat_settings_rows.h"
#include "features/chat/presentation/settings/chat_settings_tiles.h"
#include "features/chat/presentation/settings/picture_sheets.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "testing/fake_service/chat_appearance_state.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/support/test_support.h"
#include "tests/integration/chat_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::await;
using testing::spinUntil;

// Makes a one-colour picture and passes it through fitAsJpeg, so the fake files have the form the
// real picker's conversion gives them. The source is 40 by 70, well inside the 1080 by 1920 box,
// and therefore keeps its size; GalleryPickerTest counts on that.
QByteArray jpeg(QColor colour) {
    QImage image(40, 70, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    // QImage::save writes only to a device that is already open. The buffer writes straight into
    // png, so the encoded bytes are there as soon as save returns.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return fitAsJpeg(png, QSize(1080, 1920), 85);
}

// Hands out the next files and remembers what was asked.
class FakePicker : public GalleryPicker {
public:
    // The limit in the request is recorded but not applied: the whole of next comes back each
    // time. A sheet that asked for one file can thus be handed two and has to trim them itself,
    // which the test with three existing pictures depends on.
    QCoro::Task<QList<PickedFile>> pickImages(QWidget*, GalleryPick pick) override {
        asked.append(pick);
        co_return next;
    }
    QList<PickedFile> next;
    QList<GalleryPick> asked;
};

class AppearanceTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        ChatServiceFixture::SetUp();
        repository_ = std::make_unique<ChatRepository>(*chats_);
        world().slots.insert("limit"_L1, 1000);
        // Two files are the default answer. With two existing pictures they fill the sheet's four
        // places, with three existing ones the second file is one too many. A test that needs
        // exactly one shortens this list.
        picker_.next = {PickedFile::fromBytes(jpeg(Qt::red), u"a.jpg"_s, u"image/jpeg"_s),
                        PickedFile::fromBytes(jpeg(Qt::blue), u"b.jpg"_s, u"image/jpeg"_s)};
    }
    // The routes are popped and the pending events processed before the base class tears down, so
    // what the closing sheets still have queued runs while the fixture's services are there.
    void TearDown() override {
        window_.navigator()->popUntil({});
        QApplication::processEvents();
        ChatServiceFixture::TearDown();
    }
    Chat fetch(const QString& id) { return await(repository_->getChat(id)); }
    // A chat owned by "owner" with these pictures.
    QString chatWith(const QStringList& images, int selected = 0, bool listed = false) {
        const QString id = newChat();
        QJsonObject& row = world().chats[id];
        row.insert("background_images"_L1, QJsonArray::fromStringList(images));
        row.insert("selected_background_index"_L1, selected);
        if (listed) {
            row.insert("settings"_L1, QJsonObject{{"discoverable"_L1, true}});
        }
        return id;
    }
    // A channel of `mainId` with its own photos (or following the main chat's).
    QString channelOf(const QString& mainId, const QStringList& images, int selected, bool own,
                      std::optional<QString> nameplate = std::nullopt) {
        QJsonObject row = fake::chats::newChat(world(), u"owner"_s, u"Lore"_s, 1000);
        QJsonObject channel{{"parent_id"_L1, mainId}, {"name"_L1, u"lore"_s}, {"access"_L1, u"open"_s}};
        // A channel that follows the main chat has no own_backgrounds key at all, rather than one
        // set to false. The nameplate below is handled alike: no key means that the channel has no
        // backdrop of its own.
        if (own) {
            channel.insert("own_backgrounds"_L1, true);
        }
        if (nameplate) {
            channel.insert("nameplate"_L1, *nameplate);
        }
        row.insert("channel"_L1, channel);
        row.insert("background_images"_L1, QJsonArray::fromStringList(images));
        row.insert("selected_background_index"_L1, selected);
        // The photo tests read this value back: 0.8 is the 80% that the label has to show before a
        // refused save and again after it.
        row.insert("settings"_L1, QJsonObject{{"background_opacity"_L1, 0.8}});
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    int requests(const QString& method, const QString& path) {
        return static_cast<int>(stub_.log().requests(method, chatPath(path)).size());
    }
    // The sheets get plain pointers, so the fixture stays the owner of the repository and the
    // picker. The saver is left as it is by default; the test of a failing save puts its own in
    // its place.
    PictureSheetServices pictures() {
        PictureSheetServices s;
        s.repository = repository_.get();
        s.picker = &picker_;
        return s;
    }
    template <typename Sheet>
    Sheet* waitForSheet() {
        // The sheet is opened by a detached coroutine, so it may not exist yet when this is
        // called. EXPECT is used because ASSERT needs a function returning void; on a timeout the
        // result is null, and callers check it before using it.
        EXPECT_TRUE(spinUntil([&] { return window_.window()->findChild<Sheet*>() != nullptr; }));
        return window_.window()->findChild<Sheet*>();
    }
    QString url(int n) { return stub_.url(u"/files/pictures/p%1.png"_s.arg(n)).toString(); }

    // Members are destroyed in reverse order: the window goes first, then the picker and the
    // repository. Keep the window last, since the widgets shown in it hold pointers to the other
    // two.
    std::unique_ptr<ChatRepository> repository_;
    FakePicker picker_;
    testing::ControlsWindow window_;
};

// --- The desktop picker's conversion -----------------------------------------------------------------

TEST(GalleryPickerTest, PicturesAreScaledToFitAndWrittenAsJpeg) {
    QImage big(3000, 2000, QImage::Format_ARGB32);
    // The colour is partly transparent (alpha 100 of 255) on purpose. JPEG has no alpha channel,
    // so the conversion is given a picture that it cannot store as it is.
    big.fill(QColor(0, 128, 255, 100));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    // The tighter side decides the scale. For 3000 by 2000 in 1080 by 1920 the factors are 0.36
    // and 0.96, so 0.36 gives 1080 by 720. In 1024 by 1024 the height works out at 682.67, and the
    // expected 682 shows that it is cut off, not rounded.
    struct Case {
        QSize box;
        QSize expected;
    } cases[] = {{QSize(1080, 1920), QSize(1080, 720)}, {QSize(1024, 1024), QSize(1024, 682)}};
    for (const Case& c : cases) {
        const QByteArray out = fitAsJpeg(png, c.box, 85);
        ASSERT_TRUE(out.startsWith("\xFF\xD8")) << "JPEG, whatever came in";
        EXPECT_EQ(QImage::fromData(out).size(), c.expected);
    }
    const QByteArray small = fitAsJpeg(jpeg(Qt::red), QSize(1080, 1920), 85);
    EXPECT_EQ(QImage::fromData(small).size(), QSize(40, 70)) << "never scaled up";
    // Bytes that do not decode must raise an error. An empty result would look like a picked file
    // and fail only later, during the upload.
    EXPECT_THROW(fitAsJpeg("not a picture", QSize(10, 10), 85), std::exception);
}

// --- The section -----------------------------------------------------------------------------------

TEST_F(AppearanceTest, RightsDecideTappableTilesTheHintAndTheSlider) {
    // The slider needs both the backgrounds right and a picture. The first two cases have the
    // picture but lack the right, the last has the right but no picture, so each condition is
    // shown to matter by itself. The hint needs just one of the two rights.
    struct Case {
        const char* name;
        bool info;
        bool backgrounds;
        bool pictures;
        bool slider;
    } cases[] = {
        {"neither right", false, false, true, false},
        {"the thumbnail only", true, false, true, false},
        {"backgrounds with a picture", false, true, true, true},
        {"backgrounds without pictures", true, true, false, false},
    };
    for (const Case& c : cases) {
        Chat chat = fetch(chatWith(c.pictures ? QStringList{url(1)} : QStringList()));
        auto* section = new AppearanceSectionContent(chat, {false, c.info, c.backgrounds}, pictures(), {},
                                                     window_.home());
        EXPECT_EQ(section->thumbnailTile()->tappable(), c.info) << c.name;
        EXPECT_EQ(section->backgroundTile()->tappable(), c.backgrounds) << c.name;
        EXPECT_EQ(section->hint() != nullptr, c.info || c.backgrounds) << c.name;
        EXPECT_EQ(section->slider() != nullptr, c.slider) << c.name;
        if (c.slider) {
            EXPECT_EQ(section->percentLabel()->text(), u"100%"_s) << "no opacity from the service is 100 %";
        }
        // The section is a child of the window's home widget and would otherwise stay there until
        // the window goes, next to the sections of the later cases.
        delete section;
    }
}

TEST_F(AppearanceTest, TheSliderStepsByATenthAndSavesOnlyWhenLetGo) {
    const QString id = chatWith({url(1)});
    auto* section =
        new AppearanceSectionContent(fetch(id), {true, true, true}, pictures(), {}, window_.home());
    QSlider* slider = section->slider();
    ASSERT_NE(slider, nullptr);
    // Nine steps between the ends make ten positions, one for each tenth: position 3 stands for
    // 0.3 and is labelled 30%.
    EXPECT_EQ(slider->maximum() - slider->minimum(), 9) << "ten positions";
    EXPECT_EQ(AppearanceSectionContent::percentText(0.3), u"30%"_s);
    // Marking the slider as held makes the next setValue count as part of a drag. The label and
    // opacity() have to follow the handle during the drag, while the save waits for the release
    // further down.
    slider->setSliderDown(true);
    slider->setValue(3);
    EXPECT_DOUBLE_EQ(section->opacity(), 0.3);
    EXPECT_EQ(section->percentLabel()->text(), u"30%"_s);
    // A request sent by mistake would need a moment to reach the log. Checking the count without
    // this pause could pass although a save was on its way.
    testing::settleFor(30);
    EXPECT_EQ(requests(u"PUT"_s, u"/chats/"_s + id), 0) << "moving sends nothing";
    slider->setSliderDown(false);
    // The request is in the log before its answer has been handled, so the count alone is not
    // enough. Waiting for saving() to end as well keeps the section from being deleted in the
    // middle of a save.
    ASSERT_TRUE(spinUntil([&] { return requests(u"PUT"_s, u"/chats/"_s + id) == 1 && !section->saving(); }));
    EXPECT_DOUBLE_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id))
                         .value("settings"_L1)
                         .toObject()
                         .value("background_opacity"_L1)
                         .toDouble(),
                     0.3);
    delete section;
}

TEST_F(AppearanceTest, ABurstOfStepsSavesTheFirstAndThenTheLastWithoutSnappingBack) {
    const QString id = chatWith({url(1)});
    std::optional<Chat> updated;
    int updates = 0;
    // Declared before the actions because the callback captures it by reference and uses it only
    // later, when the first save reports back. By then the assignment below has filled it in.
    AppearanceSectionContent* section = nullptr;
    AppearanceSectionContent::Actions actions;
    actions.onChatUpdated = [&](const Chat& chat) {
        updated = chat;
        ++updates;
        // Handing the chat back from inside the callback rebuilds the section while it is still
        // reporting the save. This is the harder order for the section to survive, and it replaces
        // the slider.
        section->setChat(chat, {true, true, true});  // the page hands the saved chat back
    };
    section =
        new AppearanceSectionContent(fetch(id), {true, true, true}, pictures(), actions, window_.home());
    QSlider* slider = section->slider();
    ASSERT_NE(slider, nullptr);
    // Three key steps down from 100 %: each one is let go at once.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(slider, Qt::Key_Left);
    }
    // Each key press is a complete change of one step, so 10 goes to 9, 8 and 7. The old pointer
    // is read here for the last time: once events are processed, the saved chat comes back and a
    // new slider takes its place.
    EXPECT_EQ(slider->value(), 7);
    ASSERT_TRUE(spinUntil([&] { return !section->saving(); }));
    // The first step starts a save at once. The two steps that follow arrive while it runs and are
    // merged into one later save, so three presses make two requests and the middle value is not
    // sent by itself.
    EXPECT_EQ(requests(u"PUT"_s, u"/chats/"_s + id), 2) << "the first step, then the last";
    EXPECT_DOUBLE_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id))
                         .value("settings"_L1)
                         .toObject()
                         .value("background_opacity"_L1)
                         .toDouble(),
                     0.7);
    ASSERT_TRUE(updated.has_value());
    // The answer to the first save is not reported, because a newer value was already waiting.
    // Reporting it would call setChat with the older opacity and pull the slider back from 7.
    EXPECT_EQ(updates, 1);
    EXPECT_DOUBLE_EQ(updated->backgroundOpacity, 0.7);
    // The handed-back chat rebuilt the section: its slider is a new one.
    ASSERT_NE(section->slider(), nullptr);
    EXPECT_EQ(section->slider()->value(), 7) << "the answers never moved the slider back";
    EXPECT_DOUBLE_EQ(section->opacity(), 0.7);
    delete section;
}

TEST_F(AppearanceTest, TheSheetsAnswersDecideTheFollowUp) {
    const QString id = chatWith({url(1), url(2)});
    // An index, -1 included, goes to onBackgroundSelected and causes no refresh; no answer and
    // true only refresh. The answer true is the delicate one: QVariant converts it to the number
    // 1, so a plain toInt() would select the second picture after an upload.
    struct Case {
        const char* name;
        QVariant answer;
        std::optional<int> selected;
        bool refreshed;
    } cases[] = {
        {"an index", QVariant(1), 1, false},
        {"cleared", QVariant(-1), -1, false},
        {"closed", QVariant(), std::nullopt, true},
        {"uploaded", QVariant(true), std::nullopt, true},
    };
    for (const Case& c : cases) {
        std::optional<int> selected;
        bool refreshed = false;
        AppearanceSectionContent::Actions actions;
        actions.onBackgroundSelected = [&](int index) { selected = index; };
        actions.onRefresh = [&] { refreshed = true; };
        auto* section =
            new AppearanceSectionContent(fetch(id), {true, true, true}, pictures(), actions, window_.home());
        const QVariant answer = c.answer;
        // The lambda is a coroutine and reads its captured answer through the closure object,
        // which now lives in the section. The await below has to finish before the section is
        // deleted.
        section->sheets.background = [answer](QWidget*, QString, QStringList, int, bool,
                                              PictureSheetServices) -> QCoro::Task<QVariant> {
            co_return answer;
        };
        await(section->showBackgroundModal());
        EXPECT_EQ(selected, c.selected) << c.name;
        EXPECT_EQ(refreshed, c.refreshed) << c.name;
        delete section;
    }
}

// --- The background sheet --------------------------------------------------------------------------

TEST_F(AppearanceTest, TheRemovalIndexFollowsTheActivePicture) {
    // Traced for three pictures: with index 2 active and removed, two remain and the last one is
    // 1. With 2 active and 0 removed, the same picture moves down to 1. With 0 active and removed,
    // 0 stays and now means the former second picture. An empty list gives 0, while -1 stays -1.
    struct Case {
        const char* name;
        int count;
        int selected;
        int removed;
        int expected;
    } cases[] = {
        {"the active last one: the new last", 3, 2, 2, 1}, {"the active first one: the next", 3, 0, 0, 0},
        {"the only one: an empty list at 0", 1, 0, 0, 0},  {"one before the active: moves down", 3, 2, 0, 1},
        {"one after the active: unchanged", 3, 0, 2, 0},   {"none active stays none", 3, -1, 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackgroundModalSheet::indexAfterRemoval(c.count, c.selected, c.removed), c.expected)
            << c.name;
    }
}

TEST_F(AppearanceTest, ThreeExistingPicturesAllowOnePickAndUseOnlyItsFirstFile) {
    const QString id = chatWith({url(1), url(2), url(3)});
    // The sheet is a local object although it has a parent. It is destroyed at the end of the
    // test, before the window, and takes itself off its parent's list, so it is not deleted twice.
    BackgroundModalSheet sheet(id, fetch(id).backgroundImages, 0, false, pictures(), window_.home());
    await(sheet.pickImages());
    ASSERT_EQ(picker_.asked.size(), 1);
    // A chat holds four pictures at most, so three existing ones leave a limit of 1. The picker
    // still returns two files, and the count of new images below shows that the second was
    // dropped.
    EXPECT_EQ(picker_.asked[0].limit, 1);
    EXPECT_EQ(picker_.asked[0].maxWidth, 1080);
    EXPECT_EQ(picker_.asked[0].maxHeight, 1920);
    EXPECT_EQ(picker_.asked[0].quality, 85);
    EXPECT_EQ(sheet.newImages().size(), 1);
    EXPECT_EQ(sheet.addButton(), nullptr);
    EXPECT_NE(sheet.uploadButton(), nullptr);
    EXPECT_EQ(sheet.hint()->text(), AppLocalizations::of(&sheet).imagesReadyToUpload(1));
    // While new pictures wait, a tap on an existing one answers nothing.
    sheet.choose(0);
    EXPECT_EQ(sheet.existingImages().size(), 3);
}

TEST_F(AppearanceTest, TwoExistingAndTwoNewHideAddAndShowFourTiles) {
    const QString id = chatWith({url(1), url(2)});
    BackgroundModalSheet sheet(id, fetch(id).backgroundImages, 0, false, pictures(), window_.home());
    EXPECT_NE(sheet.addButton(), nullptr);
    ASSERT_NE(sheet.clearButton(), nullptr) << "clear is offered with pictures, an index and nothing waiting";
    await(sheet.pickImages());
    EXPECT_EQ(picker_.asked.at(0).limit, 2);
    EXPECT_EQ(sheet.availableSlots(), 0);
    EXPECT_EQ(sheet.addButton(), nullptr);
    EXPECT_EQ(sheet.grid()->tiles().size(), 4);
    // With pictures waiting, the clear button is another one under another name: it throws away
    // the waiting pictures and leaves the chat's background as it is. Before the pick, the button
    // in this place was the offer to clear the background.
    EXPECT_EQ(sheet.clearButton()->objectName(), u"background-sheet-clear-new"_s);
    sheet.removeSelectedImage(1);
    EXPECT_EQ(sheet.grid()->tiles().size(), 3);
    // Two existing pictures and one waiting leave a fourth place free, yet Add stays away. What
    // decides is whether anything is waiting, not only the number of free places; clearing the
    // last waiting picture brings the button back.
    EXPECT_EQ(sheet.addButton(), nullptr) << "adding waits until the new pictures are uploaded or cleared";
    sheet.clearButton()->click();
    EXPECT_TRUE(sheet.newImages().isEmpty());
    EXPECT_NE(sheet.addButton(), nullptr);
}

TEST_F(AppearanceTest, ARemovalIsSavedAtOnceWithTheNewIndex) {
    const QString id = chatWith({url(1), url(2), url(3)}, 2);
    BackgroundModalSheet sheet(id, fetch(id).backgroundImages, 2, false, pictures(), window_.home());
    // No button has to be pressed after a removal: it sends the whole remaining list together with
    // the index from indexAfterRemoval(3, 2, 2), which is 1. Sending both in one request keeps the
    // stored index from pointing past the end of the shorter list.
    await(sheet.removeExistingImage(2));
    const QJsonObject body = lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id));
    EXPECT_EQ(body.value("background_images"_L1).toArray(), QJsonArray::fromStringList({url(1), url(2)}));
    EXPECT_EQ(body.value("selected_background_index"_L1).toInt(), 1);
    EXPECT_EQ(sheet.existingImages(), (QStringList{url(1), url(2)}));
    EXPECT_EQ(sheet.selectedIndex(), 1);
    EXPECT_FALSE(sheet.busy());
}

TEST_F(AppearanceTest, ASaveFailingWithAnyThrownObjectEndsTheBusyState) {
    const QString id = chatWith({url(1), url(2)}, 0);
    PictureSheetServices services = pictures();
    // The co_return after the throw is never reached, but it makes this lambda a coroutine.
    // Without it the exception would leave the call itself instead of being carried by the task
    // that the sheet awaits. An int is thrown because a handler for std::exception does not catch
    // it.
    services.saver = [](QWidget*, bool, ListedSave) -> QCoro::Task<std::optional<Chat>> {
        throw 42;  // not a standard exception
        co_return std::nullopt;
    };
    BackgroundModalSheet sheet(id, fetch(id).backgroundImages, 0, false, services, window_.home());
    await(sheet.removeExistingImage(1));
    EXPECT_FALSE(sheet.busy());
    // The list is unchanged, so a picture disappears from the sheet only when its removal has
    // really been saved.
    EXPECT_EQ(sheet.existingImages(), (QStringList{url(1), url(2)}));
    ASSERT_FALSE(window_.said().isEmpty());
    EXPECT_EQ(window_.said().last(), AppLocalizations::of(&sheet).failedToUpdateBackground());
}

TEST_F(AppearanceTest, AnAccepted18PlusOfferRepeatsTheWholeUploadWithMature) {
    const QString id = chatWith({url(1)}, 0, /*listed=*/true);
    stub_.state<fake::ChatAppearanceState>().picturesNeedMature = true;
    std::optional<QVariant> answer;
    // The sheet answers only after the clicks below, so awaiting it here would block the test. The
    // lambda takes everything as parameters, which are copied into the coroutine's frame; captures
    // would be lost with the temporary closure. The answer lives in the test, which waits for it
    // before leaving.
    async::detach(
        [](QWidget* at, QString id, QStringList images, PictureSheetServices s,
           std::optional<QVariant>* out) -> QCoro::Task<> {
            *out = co_await showBackgroundSheet(at, id, images, 0, true, s);
        }(window_.home(), id, {url(1)}, pictures(), &answer),
        u"Sheet"_s);
    auto* sheet = waitForSheet<BackgroundModalSheet>();
    ASSERT_NE(sheet, nullptr);
    // With a single file, two requests for an upload address can only come from two rounds of
    // uploading. The final list of two is then the old picture followed by the new one.
    picker_.next = picker_.next.mid(0, 1);
    await(sheet->pickImages());
    sheet->uploadButton()->click();
    ASSERT_TRUE(spinUntil(
        [&] { return window_.window()->findChild<AppAlertDialog*>(u"listing-refusal"_s) != nullptr; }));
    auto* dialog = window_.window()->findChild<AppAlertDialog*>(u"listing-refusal"_s);
    ASSERT_EQ(dialog->actions().size(), 2) << "the creator of a listed chat is offered 18+";
    // The second action accepts the offer. The sheet then starts again from the upload address
    // instead of just repeating the refused save.
    dialog->actions()[1]->click();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QVariant(true));
    EXPECT_EQ(requests(u"POST"_s, u"/chats/"_s + id + u"/images/upload-url"_s), 2)
        << "the upload is repeated";
    const QJsonObject body = lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id));
    // The settings carry nothing but the new mark, so accepting the offer does not overwrite other
    // settings of the chat.
    EXPECT_EQ(body.value("settings"_L1).toObject(), (QJsonObject{{"mature"_L1, true}}));
    ASSERT_EQ(body.value("background_images"_L1).toArray().size(), 2);
    EXPECT_EQ(body.value("background_images"_L1).toArray()[0].toString(), url(1));
    EXPECT_EQ(fetch(id).backgroundImages.size(), 2);
}

TEST_F(AppearanceTest, ARefusedUploadAddressKeepsThePicturesWaiting) {
    const QString id = chatWith({});
    // A single address request is refused although two pictures wait. Neither may be dropped from
    // the sheet and the chat may not receive half of the upload, so that the user can simply try
    // again.
    stub_.state<fake::ChatAppearanceState>().failUploadUrls = 1;
    BackgroundModalSheet sheet(id, {}, 0, false, pictures(), window_.home());
    await(sheet.pickImages());
    ASSERT_EQ(sheet.newImages().size(), 2);
    await(sheet.uploadImages());
    EXPECT_EQ(sheet.newImages().size(), 2);
    EXPECT_FALSE(sheet.busy());
    EXPECT_TRUE(window_.said().contains(AppLocalizations::of(&sheet).failedToUploadBackgrounds()));
    EXPECT_TRUE(fetch(id).backgroundImages.isEmpty());
}

TEST_F(AppearanceTest, RemovingTheThumbnailSendsTheEmptyText) {
    const QString id = chatWith({});
    world().chats[id].insert("thumbnail"_L1, url(7));
    std::optional<bool> answer;
    async::detach(
        [](QWidget* at, QString id, QString thumb, PictureSheetServices s,
           std::optional<bool>* out) -> QCoro::Task<> {
            *out = co_await showThumbnailSheet(at, id, thumb, false, s);
        }(window_.home(), id, url(7), pictures(), &answer),
        u"Sheet"_s);
    auto* sheet = waitForSheet<ThumbnailModalSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->removeButton(), nullptr);
    EXPECT_EQ(sheet->pickButton()->text(), AppLocalizations::of(sheet).changeThumbnail());
    await(sheet->pickImage());
    EXPECT_EQ(sheet->removeButton(), nullptr) << "never while a new file is picked";
    EXPECT_EQ(picker_.asked.at(0).maxWidth, 1024);
    // Dropping the picked file brings the remove button back. It was null a moment ago, so it has
    // to be asked for again and an earlier pointer must not be kept.
    sheet->clearSelection();
    sheet->removeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    // The comparison tells three things apart: a missing key would be undefined and a null would
    // be null, and neither equals the empty text that is expected.
    EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id)).value("thumbnail"_L1), QJsonValue(u""_s));
}

// --- The backdrop picker -----------------------------------------------------------------------------

class BackdropTest : public AppearanceTest {
protected:
    // The catalogue and the owned set are handed over as functions, so the picker reads the
    // fixture's current values on each call. A test can change owned_ after the picker was built
    // and then announce the change.
    BackdropServices services() {
        BackdropServices s;
        s.repository = repository_.get();
        s.chatService = chats_.get();
        s.backdrops = [this] { return catalogue_; };
        s.owned = [this] { return owned_; };
        s.watchOwned = [this](QObject* context, std::function<void()> changed) {
            // A plain QObject's name change serves as the signal, which spares a signal class of
            // its own. Qt emits it only when the name really differs, so announcing two changes
            // takes two different names. The connection ends when the context object is destroyed.
            QObject::connect(&ownedChanged_, &QObject::objectNameChanged, context, [changed] { changed(); });
        };
        return s;
    }
    ChatBackdropPicker* picker(const Chat& chat, std::optional<QString> main = std::nullopt,
                               int width = 520) {
        auto* p = new ChatBackdropPicker(
            chat, main, services(), [this](const Chat& c) { changed_ = c; }, window_.home());
        // The width is set before the picker is shown and the events are processed afterwards, so
        // the tiles are laid out for that width when the test reads them.
        p->resize(width, 400);
        p->show();
        QApplication::processEvents();
        return p;
    }
    QStringList tileKeys(ChatBackdropPicker* p) {
        QStringList keys;
        for (BackdropTile* t : p->tiles()) {
            keys.append(t->objectName());
        }
        return keys;
    }
    QList<CosmeticItem> catalogue_{{u"nameplate.aurora"_s, CosmeticKind::nameplate, u"Aurora"_s, 10},
                                   {u"nameplate.meadow"_s, CosmeticKind::nameplate, u"Meadow"_s, 10}};
    QSet<QString> owned_;
    QObject ownedChanged_;
    std::optional<Chat> changed_;
};

TEST_F(BackdropTest, WithoutOwnedBackdropsAMainChatOffersNoneOfThemAndAChannelItsTwoChoices) {
    const QString main = chatWith({});
    ChatBackdropPicker* onMain = picker(fetch(main));
    EXPECT_NE(onMain->noneOwned(), nullptr);
    EXPECT_TRUE(onMain->tiles().isEmpty()) << "no None tile either";
    EXPECT_NE(onMain->findChild<QPushButton*>(u"chat-backdrop-get-more"_s), nullptr);
    EXPECT_FALSE(onMain->preview()->backdropId().has_value());

    ChatBackdropPicker* onChannel = picker(fetch(channelOf(main, {}, 0, false)));
    EXPECT_EQ(onChannel->noneOwned(), nullptr);
    EXPECT_EQ(tileKeys(onChannel), (QStringList{u"chat-backdrop-follow-main"_s, u"chat-backdrop-none"_s}));
    EXPECT_TRUE(onChannel->tiles()[0]->selected()) << "a channel without its own follows the main chat";

    // A backdrop bought meanwhile is listed at once.
    owned_ = {u"nameplate.meadow"_s};
    // The set has to be changed before the signal: the connection is direct, so the picker reads
    // owned_ during this very call. That is also why the tiles can be checked on the next line
    // without waiting.
    ownedChanged_.setObjectName(u"bought"_s);
    EXPECT_EQ(tileKeys(onMain), (QStringList{u"chat-backdrop-none"_s, u"chat-backdrop-nameplate.meadow"_s}));
}

TEST_F(BackdropTest, AnUnknownStoredIdCountsAsNoneOnAMainChatAndStaysOnAChannel) {
    const QString main = chatWith({});
    world().chats[main].insert("settings"_L1, QJsonObject{{"nameplate"_L1, u"nameplate.gone"_s}});
    owned_ = {u"nameplate.aurora"_s};
    ChatBackdropPicker* onMain = picker(fetch(main));
    EXPECT_EQ(onMain->choice(), QString());
    ASSERT_EQ(tileKeys(onMain).first(), u"chat-backdrop-none"_s);
    EXPECT_TRUE(onMain->tiles().first()->selected());
    // The chat still stores the unknown id, but the picker compares with the choice it shows. None
    // is already chosen there, so nothing is sent and the stored id stays as it was.
    await(onMain->pick(QString()));
    EXPECT_EQ(requests(u"PUT"_s, u"/chats/"_s + main), 0) << "tapping the chosen None does nothing";

    ChatBackdropPicker* onChannel = picker(fetch(channelOf(main, {}, 0, false, u"nameplate.gone"_s)));
    EXPECT_EQ(onChannel->choice(), u"nameplate.gone"_s);
    // The unknown id remains the channel's choice, so neither the follow tile nor None may look
    // chosen. Marking one of them would tell the user something the channel does not have.
    for (BackdropTile* tile : onChannel->tiles()) {
        EXPECT_FALSE(tile->selected()) << tile->objectName().toStdString();
    }
}

TEST_F(BackdropTest, FollowingTheMainChatSendsNullAndPreviewsTheMainBackdrop) {
    const QString main = chatWith({});
    const QString channel = channelOf(main, {}, 0, false, u"nameplate.aurora"_s);
    owned_ = {u"nameplate.aurora"_s};
    ChatBackdropPicker* p = picker(fetch(channel), u"nameplate.meadow"_s);
    EXPECT_EQ(p->preview()->backdropId(), u"nameplate.aurora"_s);
    await(p->pick(ChatBackdropPicker::followMain()));
    const QJsonObject body = lastBody(u"PUT"_s, chatPath(u"/chats/"_s + main + u"/channels/"_s + channel));
    // The key must be present and hold null. A missing key would read as undefined, which is not
    // the same as giving up the channel's own backdrop.
    ASSERT_TRUE(body.contains("nameplate"_L1));
    EXPECT_TRUE(body.value("nameplate"_L1).isNull());
    ASSERT_TRUE(changed_.has_value());
    // The chat handed on already shows the main chat's backdrop as its nameplate, while the
    // channel's own value is empty. Both have to change together, otherwise the old backdrop would
    // still be drawn after following was switched on.
    EXPECT_EQ(changed_->nameplate, u"nameplate.meadow"_s);
    EXPECT_FALSE(changed_->channel->nameplate.has_value());
    EXPECT_EQ(p->preview()->backdropId(), u"nameplate.meadow"_s);
    EXPECT_EQ(p->choice(), ChatBackdropPicker::followMain());

    // A main chat saves its settings' nameplate; the empty text takes it off.
    ChatBackdropPicker* onMain = picker(fetch(main));
    await(onMain->pick(u"nameplate.aurora"_s));
    EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + main)),
              (QJsonObject{{"settings"_L1, QJsonObject{{"nameplate"_L1, u"nameplate.aurora"_s}}}}));
}

TEST_F(BackdropTest, TilesFillTheirRuns) {
    // The gaps between tiles are 8 wide. At 296, three tiles and two gaps leave 280 to share,
    // about 93.3 each; at 520, five tiles and four gaps leave 488, which is 97.6 each. The sample
    // inside is 12 narrower than its tile, hence 85.6.
    const ChatBackdropPicker::TileLayout narrow = ChatBackdropPicker::tileLayout(296);
    EXPECT_EQ(narrow.perRun, 3);
    EXPECT_DOUBLE_EQ(narrow.tileWidth, (296.0 - 16) / 3);
    const ChatBackdropPicker::TileLayout wide = ChatBackdropPicker::tileLayout(520);
    EXPECT_EQ(wide.perRun, 5);
    EXPECT_NEAR(wide.tileWidth, 97.6, 1e-9);
    EXPECT_NEAR(wide.sampleWidth, 85.6, 1e-9);
}

// --- A channel's photos --------------------------------------------------------------------------------

class ChannelPhotosTest : public AppearanceTest {
protected:
    ChannelBackgroundsSection* section(const QString& channel,
                                       std::optional<ChannelBackgrounds> main = std::nullopt) {
        ChannelBackgroundsSection::Services s;
        s.chatService = chats_.get();
        s.picker = &picker_;
        // Counts the refusals instead of showing a dialog, so a test can tell a refused picture
        // from a save that failed for another reason.
        s.pictureNotAllowed = [this](QWidget*) -> QCoro::Task<void> {
            ++refusals_;
            co_return;
        };
        auto* made = new ChannelBackgroundsSection(
            fetch(channel), main, s, [this](const Chat& c) { saved_ = c; }, window_.home());
        made->resize(500, 400);
        made->show();
        return made;
    }
    std::optional<Chat> saved_;
    int refusals_ = 0;
};

TEST_F(ChannelPhotosTest, RemovalAndReorderKeepTheShownPhoto) {
    const QString main = chatWith({});
    const QString a = url(1), b = url(2), c = url(3);
    ChannelBackgroundsSection* photos = section(channelOf(main, {a, b, c}, 1, true));
    // b is shown at index 1. Removing a moves it to 0, moving it behind c makes it 1 again, and
    // removing it leaves c alone at 0. The index follows the photo and not the position, until the
    // shown photo itself goes.
    await(photos->remove(0));
    EXPECT_EQ(photos->current().images, (QStringList{b, c}));
    EXPECT_EQ(photos->current().selected, 0) << "b is still shown";
    await(photos->reorder(0, 1));
    EXPECT_EQ(photos->current().images, (QStringList{c, b}));
    EXPECT_EQ(photos->current().selected, 1);
    await(photos->remove(1));
    EXPECT_EQ(photos->current().images, (QStringList{c}));
    EXPECT_EQ(photos->current().selected, 0) << "removing the shown last photo shows the new last one";
    ASSERT_TRUE(saved_.has_value());
    EXPECT_TRUE(saved_->channel->ownBackgrounds);
    // One photo has nothing to be sorted against, so the hint goes, but it still has an opacity
    // and keeps its slider.
    EXPECT_EQ(photos->reorderHint(), nullptr);
    EXPECT_NE(photos->slider(), nullptr);
}

TEST_F(ChannelPhotosTest, FollowingShowsTheMainPhotosDimmedAndReadOnly) {
    const QString main = chatWith({});
    const ChannelBackgrounds mainPhotos = ChannelBackgrounds::of({url(8), url(9)}, 1, 1.0);
    const QString channel = channelOf(main, {url(1)}, 0, true);
    ChannelBackgroundsSection* photos = section(channel, mainPhotos);
    EXPECT_FALSE(photos->following());
    // Started without waiting for its end, so the switch can be checked while the save is still
    // running. Awaiting it would show only the final state.
    auto run = testing::start(photos->followMain(true));
    EXPECT_TRUE(photos->following()) << "shown at once, while the save runs";
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    const QJsonObject body = lastBody(u"PUT"_s, chatPath(u"/chats/"_s + main + u"/channels/"_s + channel));
    ASSERT_TRUE(body.contains("backgrounds"_L1));
    EXPECT_TRUE(body.value("backgrounds"_L1).isNull());
    EXPECT_TRUE(photos->following());
    EXPECT_EQ(photos->shownPhotos(), mainPhotos);
    ASSERT_EQ(photos->photoTiles().size(), 2);
    for (QWidget* tile : photos->photoTiles()) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(tile->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        // The main photos come with an opacity of 1.0, so the 0.7 on the tiles is the dimming of a
        // read-only list and not their background opacity.
        EXPECT_DOUBLE_EQ(effect->opacity(), 0.7);
        EXPECT_TRUE(tile->findChildren<QToolButton*>().isEmpty()) << "no remove button";
    }
    EXPECT_EQ(photos->addTile(), nullptr);
    EXPECT_EQ(photos->slider(), nullptr);
    EXPECT_EQ(photos->reorderHint(), nullptr);
    ASSERT_TRUE(saved_.has_value());
    EXPECT_FALSE(saved_->channel->ownBackgrounds);
    EXPECT_EQ(saved_->backgroundImages, mainPhotos.images);
}

TEST_F(ChannelPhotosTest, AFailedSaveRestoresTheSwitchAndTheSlider) {
    const QString main = chatWith({});
    const QString channel = channelOf(main, {url(1), u"https://cdn.example/refused.png"_s}, 0, true);
    ChannelBackgroundsSection* photos = section(channel);
    ASSERT_NE(photos->slider(), nullptr);
    EXPECT_EQ(photos->slider()->maximum() - photos->slider()->minimum(), 18) << "19 positions";
    EXPECT_EQ(photos->percentLabel()->text(), u"80%"_s);
    photos->moveSlider(0.35);
    // The refusal count and the end of the busy state are awaited together, because the old value
    // may be put back only when the failed save has finished.
    ASSERT_TRUE(spinUntil([&] { return !photos->busy() && refusals_ == 1; })) << "the picture is refused";
    EXPECT_DOUBLE_EQ(photos->opacity(), 0.8);
    EXPECT_EQ(photos->percentLabel()->text(), u"80%"_s);

    // With the channel gone, the next save fails for a reason that has nothing to do with a
    // picture. It has to end in the general message, and the switch must return to its earlier
    // position.
    world().chats.erase(channel);
    auto run = testing::start(photos->followMain(true));
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    EXPECT_FALSE(photos->following());
    EXPECT_FALSE(photos->followRow()->toggle()->isChecked());
    EXPECT_TRUE(window_.said().contains(AppLocalizations::of(photos).failedToUpdateBackground()));
}

// Pictures of the background sheet with new pictures waiting and of the backdrop picker at 296 and
// 520 px (by eye).
TEST_F(BackdropTest, LookAtTheSheetAndThePicker) {
    const QString folder = qEnvironmentVariable("ZT_LOOK_DIR");
    // This test checks nothing by itself; it writes pictures to be looked at and is skipped unless
    // a folder is named. The folder has to exist, since saving a picture does not create one.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ZT_LOOK_DIR not set";
    }
    const QString id = chatWith({url(1)});
    auto* sheet =
        new BackgroundModalSheet(id, fetch(id).backgroundImages, 0, false, pictures(), window_.home());
    sheet->resize(600, 700);
    sheet->show();
    await(sheet->pickImages());
    QTest::qWait(400);
    sheet->grab().save(folder + u"/background-sheet-waiting.png"_s);
    delete sheet;

    const QString main = chatWith({});
    world().chats[main].insert("description"_L1, u"A harbour inn where stories start."_s);
    owned_ = {u"nameplate.aurora"_s, u"nameplate.meadow"_s};
    for (int width : {296, 520}) {
        ChatBackdropPicker* onChannel =
            picker(fetch(channelOf(main, {}, 0, false)), u"nameplate.aurora"_s, width);
        ChatBackdropPicker* onMain = picker(fetch(main), std::nullopt, width);
        QTest::qWait(300);
        // The height is taken from the size hint only after the tiles have been laid out at this
        // width, so the saved picture covers the whole picker and not just the 400 pixels it
        // started with.
        onChannel->resize(width, onChannel->sizeHint().height());
        onMain->resize(width, onMain->sizeHint().height());
        QTest::qWait(100);
        onChannel->grab().save(folder + u"/backdrop-channel-%1.png"_s.arg(width));
        onMain->grab().save(folder + u"/backdrop-main-%1.png"_s.arg(width));
        delete onChannel;
        delete onMain;
    }
}

}  // namespace
}  // namespace zt
