// Link previews: the card's reading rules, one lookup shared by two callers, a 400 remembered as no
// preview, a failure forgotten after 300 s, and the 400-address bound.

#include "features/chat/data/link_preview_service.h"

#include <gtest/gtest.h>

#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/services/testing/held_gate.h"
#include "libs/async/fake_clock.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// One object covers several reading rules at once: the title is trimmed, the blank domain falls
// back to the host of the address, and a number as description or an empty picture address reads
// as absent without spoiling the card.
TEST(LinkPreviewTest, ReadsACardOnlyWithAnAddressAndATitle) {
    const auto card = LinkPreview::fromJson(QJsonObject{{"url"_L1, u"https://news.example/a"_s},
                                                        {"title"_L1, u"  Headline "_s},
                                                        {"domain"_L1, u" "_s},
                                                        {"site_name"_L1, u"News"_s},
                                                        {"description"_L1, 5},
                                                        {"image_url"_L1, u""_s}});
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, u"Headline"_s);
    EXPECT_EQ(card->domain, u"news.example"_s);
    EXPECT_EQ(card->siteName, u"News"_s);
    EXPECT_FALSE(card->description);
    EXPECT_FALSE(card->imageUrl);
    // The three rejections in turn: a blank title, a missing address, and a value that is not an
    // object.
    EXPECT_FALSE(
        LinkPreview::fromJson(QJsonObject{{"url"_L1, u"https://x.example"_s}, {"title"_L1, u"  "_s}}));
    EXPECT_FALSE(LinkPreview::fromJson(QJsonObject{{"title"_L1, u"T"_s}}));
    EXPECT_FALSE(LinkPreview::fromJson(QJsonValue(u"text"_s)));
}

class LinkPreviewServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        previews_ =
            std::make_unique<LinkPreviewService>(*http_, stub_.url(fake::base::chat).toString(), &clock_);
        // The one address with a card from the start; the tests add refused or failing ones
        // themselves.
        state().previews[u"https://a.example"_s] =
            QJsonObject{{"url"_L1, u"https://a.example"_s}, {"title"_L1, u"A"_s}};
    }
    fake::ChatExtrasState& state() { return stub_.state<fake::ChatExtrasState>(); }
    std::optional<LinkPreview> preview(const QString& url) { return testing::await(previews_->preview(url)); }
    int asks(const QString& url) { return state().previewAsks[url]; }

    // Members are destroyed in reverse order, so previews_ goes before the http_ it refers to, and
    // both go before the clock and the token source.
    fake::FakeService stub_;
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<LinkPreviewService> previews_;
};

TEST_F(LinkPreviewServiceTest, TwoCallersShareOneLookupAndTheAnswerIsHeld) {
    auto first = testing::started(previews_->preview(u"https://a.example"_s));
    // Started before the first has been waited for, so it has to find the lookup in flight.
    auto second = testing::started(previews_->preview(u"https://a.example"_s));
    ASSERT_TRUE(testing::spinUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(asks(u"https://a.example"_s), 1);
    // Two layers of optional: the outer one says the task gave a value, the inner one that this
    // value holds a card.
    ASSERT_TRUE(first->value && *first->value);
    EXPECT_EQ((*first->value)->title, u"A"_s);
    EXPECT_EQ(*second->value, *first->value);
    EXPECT_TRUE(previews_->knows(u"https://a.example"_s));
    // By now the in-flight entry is gone, so only the held answer can keep the count at 1.
    preview(u"https://a.example"_s);
    EXPECT_EQ(asks(u"https://a.example"_s), 1);
}

// Contrasts three kinds of "no preview": a 400, a failed lookup, and a 200 without a card. Only
// the failed one gets a failure time, so only it may be asked for again.
TEST_F(LinkPreviewServiceTest, ARefusalIsKeptButAFailureIsAskedAgainAfterFiveMinutes) {
    state().refused.insert(u"https://refused.example"_s);
    state().failing.insert(u"https://down.example"_s);
    EXPECT_FALSE(preview(u"https://refused.example"_s));
    EXPECT_FALSE(preview(u"https://down.example"_s));
    EXPECT_FALSE(preview(u"https://nothing.example"_s));  // 200 without a preview

    // One millisecond short of the limit: the failure is still held and no second request goes
    // out. The next advance makes it exactly 300,000 ms, which already counts as expired.
    clock_.advance(299'999);
    EXPECT_FALSE(preview(u"https://down.example"_s));
    EXPECT_EQ(asks(u"https://down.example"_s), 1);
    clock_.advance(1);
    state().failing.clear();
    state().previews[u"https://down.example"_s] =
        QJsonObject{{"url"_L1, u"https://down.example"_s}, {"title"_L1, u"Back"_s}};
    EXPECT_EQ(preview(u"https://down.example"_s)->title, u"Back"_s);
    EXPECT_EQ(asks(u"https://down.example"_s), 2);
    // The full 300 s have passed for these two as well, yet their counts stay at 1.
    preview(u"https://refused.example"_s);
    preview(u"https://nothing.example"_s);
    EXPECT_EQ(asks(u"https://refused.example"_s), 1);
    EXPECT_EQ(asks(u"https://nothing.example"_s), 1);
}

// Addresses 0 to 400 make 401 insertions, so storing number 400 pushes out number 0. Asking for
// number 0 again needs a second request and in turn pushes out number 1, by then the oldest.
TEST_F(LinkPreviewServiceTest, TheFourHundredFirstAddressEvictsTheOldest) {
    const auto url = [](int i) { return u"https://%1.example"_s.arg(i); };
    for (int i = 0; i <= LinkPreviewService::kMaxHeld; ++i) {
        preview(url(i));  // 200 without a preview: held as "no preview"
    }
    EXPECT_EQ(previews_->heldCount(), LinkPreviewService::kMaxHeld);
    EXPECT_FALSE(previews_->knows(url(0)));
    // knows() does not change the order, so this check does not save number 1 from the eviction
    // expected below.
    EXPECT_TRUE(previews_->knows(url(1)));
    EXPECT_TRUE(previews_->knows(url(LinkPreviewService::kMaxHeld)));
    preview(url(0));
    EXPECT_EQ(asks(url(0)), 2);
    EXPECT_FALSE(previews_->knows(url(1)));
}

}  // namespace
}  // namespace zt
