// The emoji picker in the whole application against the stand-in, in a real window, with a fake
// composer host: the GIFs tab of a panel built from the registered services shows the stand-in's
// trending GIFs (the GIF service read its base and key from the environment file), "cat" shows its
// results and a tap reaches the host as a GifResult; the reaction picker opens the panel without
// GIFs in a sheet and answers the emoji picked from its search.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/widgets/painted_list.h"
#include "features/chat/presentation/widgets/emoji_picker_panel.h"
#include "features/chat/presentation/widgets/message_hold_menu.h"
#include "features/chat/presentation/widgets/picker/picker_parts.h"
#include "features/home/main_navigation_screen.h"
#include "libs/async/detach.h"
#include "testing/fake_service/gifs_state.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

class PickerAppTest : public zt::testing::WholeAppTest {
protected:
    MainNavigationScreen* startSignedIn() {
        signInEarlier();
        startApp();
        view().resize(900, 760);
        view().show();
        MainNavigationScreen* main = nullptr;
        EXPECT_TRUE(
            spinUntil([&] { return (main = view().findChild<MainNavigationScreen*>()) != nullptr; }, 10000));
        spinUntil([] { return false; }, 300);
        return main;
    }
};

TEST_F(PickerAppTest, GifsReachTheHostAndReactionsComeBackFromTheSheet) {
    MainNavigationScreen* main = startSignedIn();
    ASSERT_TRUE(main);
    QList<GifResult> sent;
    EmojiPickerPanel::Callbacks host;
    host.onEmojiSelected = [](const QString&) {};
    host.onGifSelected = [&sent](const GifResult& gif) { sent.append(gif); };
    auto* panel = new EmojiPickerPanel(host, {320, false, false}, PickerServices::fromLocator(), main);
    panel->setGeometry(0, main->height() - 320, main->width(), 320);
    panel->show();
    panel->raise();
    GifsTab* gifs = panel->gifsTab();
    ASSERT_TRUE(gifs);
    ASSERT_TRUE(spinUntil([&] { return gifs->shownView() == u"grid"_s; }, 8000))
        << gifs->shownView().toStdString();
    EXPECT_EQ(gifs->grid().cells().size(), qsizetype(service_.state<fake::GifsState>().catalogue.size()));

    panel->setCurrentTab(2);
    gifs->searchField()->edit()->setText(u"cat"_s);
    ASSERT_TRUE(spinUntil([&] { return gifs->grid().cells().size() == 4; }, 5000));
    Q_EMIT gifs->grid().cellClicked(gifs->grid().cells().at(1));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().id, u"cat-nap"_s);
    EXPECT_EQ(sent.first().title, u"Sleepy cat"_s);
    EXPECT_TRUE(sent.first().url.contains(u"/klipy/api/v1/media/cat-nap-hd.gif"_s));
    delete panel;

    std::optional<QString> reaction;
    bool answered = false;
    auto pick = [&]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> picking = showReactionPicker(main);
        reaction = co_await std::move(picking);
        answered = true;
    };
    async::detach(pick(), u"PickerAppTest"_s);
    EmojiPickerPanel* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = view().findChild<EmojiPickerPanel*>()) != nullptr; }, 5000));
    EXPECT_EQ(sheet->tabCount(), 2) << "no GIFs for reactions";
    sheet->emojiTab()->searchField()->edit()->setText(u"fire"_s);
    const QList<PickerCell> found = sheet->emojiTab()->resultsGrid().cells();
    const auto fire =
        std::find_if(found.cbegin(), found.cend(), [](const PickerCell& c) { return c.text == u"🔥"_s; });
    ASSERT_NE(fire, found.cend());
    Q_EMIT sheet->emojiTab()->resultsGrid().cellClicked(*fire);
    ASSERT_TRUE(spinUntil([&] { return answered; }, 5000));
    EXPECT_EQ(reaction, u"🔥"_s);
}

}  // namespace
}  // namespace zt
