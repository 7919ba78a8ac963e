// Pictures for painted rows over hand-settled loads on a fake clock: a failed address asked again only
// after a back-off that doubles (and starts over once a picture came), the views told when a back-off
// ends; the decoded pictures held only by the memory cache and its byte budget.

#include "core/images/painted_pictures.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/images/images_test_support.h"
#include "libs/async/fake_clock.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

class PaintedPicturesTest : public ::testing::Test {
protected:
    // The picture of `url` through a new hand-settled provider; the providers that loaded are kept.
    QImage ask(PaintedPictures& pictures, const QString& url) {
        return pictures.picture(url, [&]() -> image_cache::ProviderPtr {
            auto provider = std::make_shared<ManualProvider>(url);
            made_.append(provider);
            return provider;
        });
    }
    // The provider of the load under way (the last one that loaded).
    const ManualProvider* loading() const {
        for (auto it = made_.crbegin(); it != made_.crend(); ++it) {
            if ((*it)->loads() > 0) {
                return it->get();
            }
        }
        return nullptr;
    }
    int loads() const {
        int count = 0;
        for (const auto& provider : made_) {
            count += provider->loads();
        }
        return count;
    }

    async::FakeClock clock_;
    image_cache::ImageMemoryCache cache_;
    QList<std::shared_ptr<ManualProvider>> made_;
    const QString url_ = u"https://cdn.example/chat.png"_s;
};

TEST_F(PaintedPicturesTest, AFailedAddressIsAskedAgainAfterABackOffThatDoubles) {
    PaintedPictures pictures(&clock_, &cache_);
    QSignalSpy changed(&pictures, &PaintedPictures::changed);
    EXPECT_TRUE(ask(pictures, url_).isNull());
    EXPECT_TRUE(ask(pictures, url_).isNull());
    ASSERT_EQ(loads(), 1) << "one load at a time";

    for (const qint64 wait : {PaintedPictures::kFirstRetryMs, 2 * PaintedPictures::kFirstRetryMs}) {
        SCOPED_TRACE(wait);
        loading()->fail();
        ASSERT_TRUE(testing::spinUntil([&] { return pictures.failed(url_); }));
        const int before = loads();
        const qsizetype told = changed.size();
        clock_.advance(wait - 1);
        EXPECT_TRUE(ask(pictures, url_).isNull());
        EXPECT_EQ(loads(), before) << "not asked again within the back-off";
        EXPECT_EQ(changed.size(), told);
        clock_.advance(1);
        EXPECT_EQ(changed.size(), told + 1) << "the views hear that the back-off ended";
        EXPECT_FALSE(pictures.failed(url_));
        EXPECT_TRUE(ask(pictures, url_).isNull());
        EXPECT_EQ(loads(), before + 1);
    }

    loading()->arrive();
    ASSERT_TRUE(testing::spinUntil([&] { return !ask(pictures, url_).isNull(); }));
    // A picture that came forgets the failures: a later one waits the first back-off again.
    cache_.clear();
    EXPECT_TRUE(ask(pictures, url_).isNull());
    loading()->fail();
    ASSERT_TRUE(testing::spinUntil([&] { return pictures.failed(url_); }));
    clock_.advance(PaintedPictures::kFirstRetryMs);
    EXPECT_FALSE(pictures.failed(url_));
}

TEST_F(PaintedPicturesTest, ThePicturesLiveInTheMemoryCacheWithinItsByteBudget) {
    const qint64 one = tinyPicture(Qt::red, {16, 16})->bytes();
    cache_.setLimits(2 * one, 100);
    PaintedPictures pictures(&clock_, &cache_);
    const QStringList urls{u"https://cdn.example/1.png"_s, u"https://cdn.example/2.png"_s,
                           u"https://cdn.example/3.png"_s};
    for (const QString& url : urls) {
        EXPECT_TRUE(ask(pictures, url).isNull());
        loading()->arrive(tinyPicture(Qt::red, {16, 16}));
        ASSERT_TRUE(testing::spinUntil([&] { return !ask(pictures, url).isNull(); })) << url.toStdString();
    }
    EXPECT_LE(cache_.currentBytes(), 2 * one);
    EXPECT_EQ(cache_.count(), 2);
    const int before = loads();
    EXPECT_TRUE(ask(pictures, urls.first()).isNull()) << "the oldest went from the cache, and from here";
    EXPECT_EQ(loads(), before + 1) << "and it loads again";
    EXPECT_FALSE(ask(pictures, urls.last()).isNull());
}

}  // namespace
}  // namespace zt
