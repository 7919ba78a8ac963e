// Custom emojis in the whole application against the stand-in, in a real window: "My Emojis" opens
// empty, the create button passes the slot gate to the create page, a picked picture with its white
// background removed is uploaded (the stored picture is a PNG with a clear corner) and shows in the
// grid; the card's sheet renames it on the edit page and deletes it after the confirmation.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "core/widgets/floating_label_field.h"
#include "core/widgets/painted_list.h"
#include "features/emojis/presentation/bloc/emoji_bloc.h"
#include "features/emojis/presentation/screens/create_emoji_screen.h"
#include "features/emojis/presentation/screens/edit_emoji_screen.h"
#include "features/emojis/presentation/screens/emoji_grid.h"
#include "features/emojis/presentation/screens/emoji_management_screen.h"
#include "features/home/main_navigation_screen.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/emojis_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class EmojisAppTest : public zt::testing::WholeAppTest {
protected:
    MainNavigationScreen* startSignedIn() {
        signInEarlier();
        startApp();
        view().resize(1100, 800);
        view().show();
        MainNavigationScreen* main = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (main = view().findChild<MainNavigationScreen*>()) != nullptr; }, 10000));
        // Never true, so the event loop runs for a full 300 ms and the start-up work can settle
        // before a page is opened.
        spinUntil([] { return false; }, 300);
        return main;
    }
    template <typename T>
    T* shown(const QString& name = {}) {
        T* found = nullptr;
        // Polls until a visible match turns up. If several are visible the last one found wins,
        // and on a timeout the result is null, so callers check it.
        spinUntil([&] {
            for (T* w : view().findChildren<T*>(name))
                if (w->isVisible())
                    found = w;
            return found != nullptr;
        });
        return found;
    }
    QString writePicture() {
        QImage image(300, 300, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(40, 90, 200));
        // Radius 100 around (150, 150) covers 50 to 250 each way, which leaves the corners white
        // and the centre blue for the pixel checks later.
        painter.drawEllipse(QPointF(150, 150), 100, 100);
        // The painter must let go of the image before it is saved.
        painter.end();
        const QString path = dir_.filePath(u"blue_disc.png"_s);
        image.save(path, "PNG");
        return path;
    }
};

TEST_F(EmojisAppTest, CreateFindRenameAndDeleteAnEmoji) {
    MainNavigationScreen* main = startSignedIn();
    ASSERT_TRUE(main);
    EmojiBloc& bloc = locator::locator().get<EmojiBloc>();
    EmojiManagementScreen::open(main);
    EmojiManagementScreen* page = shown<EmojiManagementScreen>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return page->shown() == EmojiManagementScreen::Shown::empty; }, 5000));

    page->createButton()->click();
    // The page may be deleted when it closes, and a QPointer then turns null instead of dangling;
    // the wait after the upload accepts either a deleted or a hidden page.
    QPointer<CreateEmojiScreen> create = shown<CreateEmojiScreen>();
    ASSERT_TRUE(create) << "the slot gate let the page open";
    zt::testing::await(create->takePicked(PickedFile(writePicture())));
    create->setRemoveBackground(true);
    // Removing the background takes a while, so the upload waits until the processed picture is
    // there.
    ASSERT_TRUE(spinUntil([&] { return create->processedBytes().has_value(); }, 5000));
    create->nameField()->setText(u"blue disc"_s);
    create->uploadButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !create || !create->isVisible(); }, 8000));

    ASSERT_TRUE(
        spinUntil([&] { return page->isVisible() && page->shown() == EmojiManagementScreen::Shown::grid; }));
    ASSERT_EQ(bloc.state().userEmojis.size(), 1);
    const CustomEmoji made = bloc.state().userEmojis.front();
    // The space typed in the name is stored as an underscore.
    EXPECT_EQ(made.name, u"blue_disc"_s);
    EXPECT_EQ(page->grid().model().size(), 1);
    const auto& stored = service_.state<fake::EmojisState>();
    ASSERT_EQ(stored.ownedBy(user_->sub), 1);
    // Only one emoji exists, so the first stored picture is the uploaded one; its data is base64
    // text.
    const QImage picture = QImage::fromData(
        QByteArray::fromBase64(stored.pictures.begin()->second.value("data"_L1).toString().toLatin1()));
    ASSERT_FALSE(picture.isNull());
    // Pixel (0, 0) lies outside the disc and must be clear; (150, 150) is inside it and must stay
    // opaque.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "the white background was removed";
    EXPECT_EQ(qAlpha(picture.pixel(150, 150)), 255);

    // The card in the grid opens its sheet; Edit renames.
    page->list().layoutNow();
    const QRectF first = page->list().rowRect(0);
    // A point 20 pixels in from the row's corner falls on the first card, past its outer edge.
    const std::optional<CustomEmoji> card = page->grid().emojiAt(first.topLeft() + QPointF(20, 20));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->id, made.id);
    page->showOptions(*card);
    QPushButton* edit = shown<QPushButton>(u"emoji-option-edit"_s);
    ASSERT_TRUE(edit);
    edit->click();
    QPointer<EditEmojiScreen> editor = shown<EditEmojiScreen>();
    ASSERT_TRUE(editor);
    editor->nameField()->setText(u"deep blue"_s);
    editor->saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !editor || !editor->isVisible(); }, 5000));
    EXPECT_EQ(bloc.state().userEmojis.front().name, u"deep_blue"_s);

    // Taken from the state again, because the copy made earlier still has the old name.
    page->showOptions(bloc.state().userEmojis.front());
    QPushButton* remove = shown<QPushButton>(u"emoji-option-delete"_s);
    ASSERT_TRUE(remove);
    remove->click();
    QPushButton* confirm = shown<QPushButton>(u"emoji-delete-confirm"_s);
    ASSERT_TRUE(confirm);
    confirm->click();
    ASSERT_TRUE(spinUntil([&] { return page->shown() == EmojiManagementScreen::Shown::empty; }, 5000));
    EXPECT_EQ(service_.state<fake::EmojisState>().ownedBy(user_->sub), 0);
}

}  // namespace
}  // namespace zt
