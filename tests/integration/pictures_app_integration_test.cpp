// "Create a picture" in the whole application against the stand-in, in a real window: the sheet over
// the main screen shows the service's price, a 402 answered by buying credits sends the same request
// id again, and the drawn picture comes back as the attachment to send. The consent gate and the
// credits dialog are stood in for (the first answers yes; the second "buys" on the stand-in).

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "features/chat/pictures/chat_picture_flow.h"
#include "features/chat/pictures/chat_picture_sheet.h"
#include "features/home/main_navigation_screen.h"
#include "testing/fake_service/chat_pictures_state.h"
#include "testing/fake_service/cosmetics_state.h"
#include "testing/fake_service/service_bases.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

class PicturesAppTest : public zt::testing::WholeAppTest {
protected:
    void TearDown() override {
        ChatPictureDialogs::current() = ChatPictureDialogs::defaults();
        WholeAppTest::TearDown();
    }
};

TEST_F(PicturesAppTest, TheSheetShowsThePriceBuysCreditsOnA402AndBringsThePictureBack) {
    signInEarlier();
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(900, 700);
    view().show();
    // The main screen, once the start's routes have settled.
    MainNavigationScreen* main = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (main = view().findChild<MainNavigationScreen*>()) != nullptr; }, 10000));
    spinUntil([] { return false; }, 500);

    ChatPictureDialogs::current().consent = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
    int bought = 0;
    ChatPictureDialogs::current().insufficientCredits = [this, &bought](QWidget*, int) -> QCoro::Task<bool> {
        ++bought;
        service_.state<fake::CosmeticsState>().balances[user_->sub] = 1000;
        co_return true;
    };
    service_.state<fake::ChatPicturesState>().standardPrice = 20;
    service_.script(
        u"POST"_s, fake::base::chat + u"/chats/<id>/pictures"_s,
        {fake::Step::status(402, QJsonObject{{"error"_L1, "insufficient_credits"_L1}, {"credits"_L1, 20}})});

    std::optional<std::optional<Attachment>> sent;
    auto order = [&]() -> QCoro::Task<void> { sent = co_await showCreatePictureSheet(main, u"chat1"_s); };
    auto task = order();
    ChatPictureSheet* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = view().findChild<ChatPictureSheet*>()) != nullptr; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return sheet->price().standard == 20; }, 5000));
    EXPECT_EQ(sheet->createButton()->text(), u"Create · 20 credits"_s);

    sheet->textField()->setPlainText(u"Mira and Kael on the balcony at night"_s);
    sheet->createButton()->click();
    QPointer<ChatPictureSheet> shown(sheet);
    ASSERT_TRUE(
        spinUntil([&] { return !shown || shown->stage() == ChatPictureSheet::Stage::picture; }, 10000));
    ASSERT_TRUE(shown) << "the sheet closed";
    EXPECT_EQ(bought, 1);
    const std::vector<fake::Request> posts =
        service_.log().requests(u"POST"_s, u"/chat/chats/chat1/pictures"_s);
    ASSERT_EQ(posts.size(), 2u);
    const QString first = posts[0].jsonObject()->value("request_id"_L1).toString();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(posts[1].jsonObject()->value("request_id"_L1).toString(), first);

    auto* send = sheet->findChild<QPushButton*>(u"chat-picture-send"_s);
    ASSERT_NE(send, nullptr);
    send->click();
    ASSERT_TRUE(spinUntil([&] { return sent.has_value(); }, 5000));
    ASSERT_TRUE(*sent);
    EXPECT_TRUE((*sent)->generated);
    EXPECT_TRUE((*sent)->url.endsWith(u"/files/pictures/painted.png"_s));
    // The picture itself is fetched without the service's token.
    ASSERT_TRUE(spinUntil(
        [&] { return !service_.state<fake::ChatPicturesState>().servedWithoutToken.isEmpty(); }, 5000));
    EXPECT_TRUE(service_.state<fake::ChatPicturesState>().servedWithToken.isEmpty());
}

}  // namespace
}  // namespace zt
