// Choosing a character's picture: the avatar picker on the stand-in (the caption counting the loaded
// history, full in the error colour with Add; which tile carries the check; deleting then reloading;
// an upload through injected picker and PUT answering the new id) and the portrait sheet on a fake
// client (no tier row without a detailed price, a blank note sent as none, a 402 asking for exactly the
// price the button showed, an unreadable answer leaving the painting view).

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/images/instant_image.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/progress_spinner.h"
#include "features/character/presentation/form/portrait_sheet.h"
#include "features/character/presentation/screens/character_avatar_picker_screen.h"
#include "features/character/testing/character_stand_in.h"
#include "testing/fake_service/characters_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/transport_test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

QJsonObject historyEntry(const QString& id) {
    const QString url = u"http://127.0.0.1:1/"_s + id + u".png"_s;
    return QJsonObject{{"image_id", id}, {"cdn_url", url}, {"status", u"active"_s}};
}

class AvatarPickerTest : public ::testing::Test {
protected:
    void SetUp() override { world_.seed(u"c1"_s, u"Wren"_s); }
    // Closes the pages that are still open, down to the home page, while the fixture's members are
    // alive. The condition that follows is never true, so the event loop turns until the limit and
    // work left by the closed pages can end before the members go.
    void TearDown() override {
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->pop();
        }
        testing::spinUntil([] { return false; }, 100);
    }

    // Replaces the whole list, with ids counted from zero: 3 gives img0, img1 and img2. Call it
    // before open(), which returns once the history is on the grid.
    void history(int count) {
        QJsonArray entries;
        for (int i = 0; i < count; ++i) {
            entries.append(historyEntry(u"img"_s + QString::number(i)));
        }
        world_.characters().avatarHistory[u"c1"_s] = entries;
    }

    // Waits for both the grid and the image slots, since they load separately and the caption
    // needs the two together. If the wait runs out, the expectation fails but the function still
    // returns, with null when no page was found, so callers assert on the pointer before using it.
    CharacterAvatarPickerScreen* open(const QString& current) {
        AvatarPickerServices services;
        services.repository = world_.repository.get();
        // Reads picked_ when the page asks for a picture, not when the page opens, so a test may
        // set it after open(). While it is unset this answers none.
        services.pickImage = [this](QWidget*) -> QCoro::Task<std::optional<PickedFile>> {
            const std::optional<PickedFile> file = picked_;
            co_return file;
        };
        // Sends nothing and records the address and the content type with a space between them.
        // The type stands last so that a test can check it by the end of the string.
        services.upload = [this](QString url, PickedFile, QString type) -> QCoro::Task<void> {
            uploads_.append(url + u" "_s + type);
            co_return;
        };
        services.ensureSlot = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        // Started but not awaited: the task ends only when the page is answered, and the test has
        // to act on the page before that.
        answer_ =
            testing::start(openCharacterAvatarPicker(window_.home(), services, u"c1"_s, current, u"Wren"_s));
        CharacterAvatarPickerScreen* page = nullptr;
        EXPECT_TRUE(testing::spinUntil([&] {
            page = window_.window()->findChild<CharacterAvatarPickerScreen*>();
            return page && page->shownPage() == u"grid"_s && page->imageSlots().has_value();
        }));
        return page;
    }

    // A tile without the property yields an invalid variant, which reads as false, so it counts as
    // unselected. The names keep the order of tiles().
    QStringList selectedTiles(CharacterAvatarPickerScreen* page) {
        QStringList names;
        for (QWidget* tile : page->tiles()) {
            if (tile->property("selected").toBool()) {
                names.append(tile->objectName());
            }
        }
        return names;
    }

    // Declared before the window and so destroyed after it: the page's services hold a raw pointer
    // to the repository owned here.
    testing::CharacterStandIn world_;
    testing::ControlsWindow window_;
    std::shared_ptr<testing::Pending<std::optional<AvatarChoice>>> answer_;
    std::optional<PickedFile> picked_;
    QStringList uploads_;
};

TEST_F(AvatarPickerTest, TheCaptionCountsTheHistoryAndTurnsFullAtTheLimit) {
    history(5);
    CharacterAvatarPickerScreen* page = open(u"img2"_s);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->caption()->text(), u"5 of 5 image slots used"_s);
    EXPECT_TRUE(page->captionFull());
    // Asks whether the widget would show if the page did, so the result does not depend on the
    // page being visible on screen.
    EXPECT_TRUE(page->captionAdd()->isVisibleTo(page)) << "not at the maximum";
    EXPECT_EQ(page->caption()->palette().color(QPalette::WindowText), zt(page).colors.danger);
    EXPECT_EQ(page->tiles().size(), 7) << "add, no picture and five entries";
    EXPECT_EQ(selectedTiles(page), QStringList({u"avatar-img2"_s}));
}

TEST_F(AvatarPickerTest, WhichTileCarriesTheCheck) {
    history(2);
    // An empty current id means the character has no picture, so the check belongs to the tile for
    // none.
    CharacterAvatarPickerScreen* page = open(QString());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(selectedTiles(page), QStringList({u"avatar-none"_s}));
    EXPECT_FALSE(page->captionFull());
    EXPECT_FALSE(page->captionAdd()->isVisibleTo(page));
    page->chooseNone();
    ASSERT_TRUE(testing::spinUntil([&] { return answer_->done; }));
    // Two optionals are nested here: the outer one holds the finished task's result, the inner one
    // is empty when the user went back. Both need a value before the choice can be read.
    ASSERT_TRUE(answer_->value && *answer_->value);
    EXPECT_FALSE((*answer_->value)->file.has_value());
    EXPECT_TRUE((*answer_->value)->imageId.isEmpty());

    // Opening again puts a new pending answer in answer_; the first one has already been read.
    page = open(u"elsewhere"_s);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(selectedTiles(page).isEmpty()) << "an id not in the history checks nothing";
}

TEST_F(AvatarPickerTest, DeletingAsksThenReloadsWithoutTheEntry) {
    history(3);
    CharacterAvatarPickerScreen* page = open(u"img1"_s);
    ASSERT_NE(page, nullptr);
    // Started, not awaited, because the task waits for the confirmation that this same test has to
    // click below.
    auto deleting =
        testing::start(page->confirmAndDelete(MediaObject{u"img1"_s, QString(), MediaStatus::active, {}}));
    QPushButton* yes = nullptr;
    // The question is searched for in the whole window, not under the page, and polled because it
    // may not be there as soon as the task starts.
    ASSERT_TRUE(testing::spinUntil([&] {
        return (yes = window_.window()->findChild<QPushButton*>(u"delete-avatar-image-confirm"_s)) != nullptr;
    }));
    yes->click();
    ASSERT_TRUE(testing::spinUntil([&] { return deleting->done; }));
    // Four tiles are the two remaining entries plus add and none. The reload passes through other
    // views, so the grid must be showing again as well as having the right count.
    ASSERT_TRUE(
        testing::spinUntil([&] { return page->tiles().size() == 4 && page->shownPage() == u"grid"_s; }));
    EXPECT_TRUE(page->deleting().isEmpty());
    EXPECT_TRUE(selectedTiles(page).isEmpty()) << "the selected entry is simply gone";
    // Checks the service's own list too, so hiding the tile on the page alone would not pass.
    EXPECT_EQ(world_.characters().avatarHistory[u"c1"_s].size(), 2);
}

TEST_F(AvatarPickerTest, AnUploadAnswersTheFileAndItsNewId) {
    history(0);
    CharacterAvatarPickerScreen* page = open(QString());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tiles().size(), 2);
    // A real encoded picture instead of arbitrary bytes, since the upload is expected to be typed
    // image/png.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    // The buffer needs no explicit open: QImage's writer opens a closed device for writing.
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    picked_ = PickedFile::fromBytes(png, u"face.png"_s);
    testing::await(page->pickAndCrop());
    ASSERT_TRUE(testing::spinUntil([&] { return answer_->done; }));
    ASSERT_TRUE(answer_->value && *answer_->value);
    EXPECT_TRUE((*answer_->value)->file.has_value());
    EXPECT_FALSE((*answer_->value)->imageId.isEmpty());
    ASSERT_EQ(uploads_.size(), 1);
    EXPECT_TRUE(uploads_.first().endsWith(u" image/png"_s)) << uploads_.first().toStdString();
}

// The client here is a set of functions that record their arguments in the fixture's lists, and
// answer_ selects how a painting ends: 402, garbled, or a portrait for any other text.
class PortraitSheetTest : public ::testing::Test {
protected:
    // Awaits start() before returning, so tests can read the price on the button straight away.
    // The price is captured by value because the client's function may run after this call has
    // returned.
    PortraitSheet* open(PortraitPrice price) {
        PortraitClient client;
        client.price = [price]() -> QCoro::Task<PortraitPrice> { co_return price; };
        // Arguments are recorded before the outcome is chosen, so failed attempts appear in the
        // lists too. answer_ is read on each call, which lets one test change the outcome between
        // two paintings.
        client.create = [this](std::optional<QString> note, PortraitTier tier,
                               int cost) -> QCoro::Task<CharacterPortrait> {
            notes_.append(note);
            tiers_.append(tier);
            costs_.append(cost);
            if (answer_ == u"402"_s) {
                throw PortraitInsufficientCredits(cost);
            }
            if (answer_ == u"garbled"_s) {
                throw std::runtime_error("not a portrait");
            }
            // The last value is the new balance: the sheet passes 70 on to applyBalance and shows
            // it in its balance line.
            co_return CharacterPortrait{u"p1"_s, u"http://127.0.0.1:1/p1.png"_s, cost, 70};
        };
        client.ensureSlot = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        client.consent = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        client.applyBalance = [this](int balance) { balances_.append(balance); };
        client.insufficientCredits = [this](QWidget*, int credits) -> QCoro::Task<void> {
            asked_.append(credits);
            co_return;
        };
        auto* sheet = new PortraitSheet(u"Wren"_s, client, window_.home());
        window_.add(sheet);
        testing::await(sheet->start());
        return sheet;
    }

    testing::ControlsWindow window_;
    QString answer_;
    QList<std::optional<QString>> notes_;
    QList<PortraitTier> tiers_;
    QList<int> costs_;
    QList<int> balances_;
    QList<int> asked_;
};

TEST_F(PortraitSheetTest, WithoutADetailedPriceThereIsNoTierRow) {
    PortraitSheet* sheet = open(PortraitPrice{12, std::nullopt, std::nullopt});
    EXPECT_FALSE(sheet->tierSelector()->isVisibleTo(sheet));
    // No balance came with the price, so the line stays hidden; the balance checked at the end of
    // this test comes from the painting's answer.
    EXPECT_FALSE(sheet->balanceLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->paintButton()->text(), u"Paint it · 12 credits"_s);
    sheet->noteField()->setPlainText(u"   "_s);
    testing::await(sheet->paint());
    ASSERT_EQ(notes_.size(), 1);
    EXPECT_FALSE(notes_.first().has_value()) << "a note of spaces is no note";
    EXPECT_EQ(tiers_.first(), PortraitTier::standard);
    EXPECT_EQ(sheet->shownPage(), u"result"_s);
    EXPECT_EQ(balances_, QList<int>({70}));
    EXPECT_EQ(sheet->balanceLabel()->text(), u"Your balance: 70 credits"_s);
}

TEST_F(PortraitSheetTest, A402AsksForThePriceTheButtonShowed) {
    PortraitSheet* sheet = open(PortraitPrice{10, 25, 5});
    EXPECT_TRUE(sheet->tierSelector()->isVisibleTo(sheet));
    // Choosing the tier must change the price on the button from 10 to 25 before anything is
    // painted.
    sheet->setTier(PortraitTier::detailed);
    EXPECT_EQ(sheet->paintButton()->text(), u"Paint it · 25 credits"_s);
    answer_ = u"402"_s;
    testing::await(sheet->paint());
    // The request is for 25, the chosen tier's price, and not for the standard 10.
    EXPECT_EQ(asked_, QList<int>({25}));
    EXPECT_EQ(tiers_.last(), PortraitTier::detailed);
    EXPECT_EQ(sheet->shownPage(), u"form"_s);

    // An ordinary exception this time, not the one for credits, so it takes the sheet's general
    // failure path. The sheet must come back to the form from there as well.
    answer_ = u"garbled"_s;
    testing::await(sheet->paint());
    EXPECT_EQ(sheet->shownPage(), u"form"_s) << "an unreadable answer leaves the painting view";
    EXPECT_FALSE(sheet->isPainting());
}

// The painted portrait stands as a square of at most 320 with a ring while it loads and the broken
// picture once it cannot load (not the character's initial).
TEST_F(PortraitSheetTest, ThePortraitIsASquarePictureThatTellsAFailedLoad) {
    PortraitSheet* sheet = open(PortraitPrice{12, std::nullopt, std::nullopt});
    // Wider than 320, so the limit on the picture's size is put to the test and not just the
    // window's width.
    window_.window()->resize(480, 900);
    testing::await(sheet->paint());
    ASSERT_EQ(sheet->shownPage(), u"result"_s);
    // Lets pending layout work run; the widths read below would otherwise be those from before the
    // resize and the page change.
    QApplication::processEvents();
    auto* picture = sheet->findChild<QWidget*>(u"portrait-image-p1"_s);
    ASSERT_NE(picture, nullptr);
    auto* image = picture->findChild<InstantImage*>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->parentWidget(), picture) << "the portrait is a picture view, not an avatar";
    EXPECT_LE(image->width(), 320);
    EXPECT_GT(image->width(), 0);
    EXPECT_EQ(image->width(), image->height());
    auto* ring = picture->findChild<ProgressSpinner*>();
    ASSERT_NE(ring, nullptr);
    // Nothing is expected to answer at the portrait's local address, so the load ends in failure,
    // which is the state this test needs.
    ASSERT_TRUE(testing::spinUntil([&] { return image->failed(); }));
    EXPECT_FALSE(ring->isVisibleTo(picture)) << "no ring once the picture failed";
}

}  // namespace
}  // namespace zt
