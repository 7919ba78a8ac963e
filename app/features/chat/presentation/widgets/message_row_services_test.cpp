// Message rows over the real services and the stand-in: an unknown custom emoji held by several rows
// is fetched once and then drawn, and only its rows are laid out again; an id the service does not
// know is fetched once, remembered as failed (across starts) and drawn as the dissatisfied face; a
// link gets its card once, with the preview's title, and rows whose link is another keep theirs; a
// picture that comes later than 64 ms fades in over 180 ms while one that comes at once shows whole;
// an AI picture being painted puts its placeholder under only its own row's body, and takes it away;
// a seeded character's line shows the initial until its picture's address is read from the media
// interface, then only that character's rows are laid out again and draw the picture.
#include "features/chat/presentation/widgets/message_row_services.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/http_service.h"
#include "core/services/media_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_list_model.h"
#include "features/chat/data/link_preview_service.h"
#include "features/chat/media/chat_picture_jobs.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/message_row_layout.h"
#include "features/emojis/emoji_services.h"
#include "l10n/localizations.h"
#include "libs/async/fake_clock.h"
#include "libs/dotenv/dotenv.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/chat_extras_state.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/script.h"
#include "testing/fake_service/service_bases.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

// This id is seeded into the fake service in SetUp and the next one is not, so one fetch succeeds
// and the other fails.
const QString kFound = u"aaaaaaaa-1111-4222-8333-444444444444"_s;
const QString kGone = u"bbbbbbbb-1111-4222-8333-444444444444"_s;
const QString kLink = u"https://news.example/story"_s;

Message line(int i, const QString& text) {
    Message m;
    m.messageId = u"m%1"_s.arg(i);
    m.chatId = u"chat"_s;
    m.userId = u"bob"_s;
    m.username = u"bob"_s;
    m.content = text;
    m.createdAt = QDateTime(QDate(2024, 6, 1), QTime(12, 0)).addSecs(i * 60);
    return m;
}

// Runs a real list over real services that talk to a local fake service. Members are destroyed in
// reverse order, so host_ and the view inside it go before services_, which in turn goes before
// the emoji and preview services it points to. Keep that order when adding members.
class MessageRowServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: the services below are built with the addresses of the running fake
        // service.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        http_ = std::make_unique<HttpService>(tokens_, HttpService::UpgradeRequired{}, &clock_);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        emojis_ = std::make_unique<EmojiService>(*http_, *prefs_, stub_.url(fake::base::sticker).toString());
        previews_ =
            std::make_unique<LinkPreviewService>(*http_, stub_.url(fake::base::chat).toString(), &clock_);
        // The seeds are set before the view exists, so the first fetch already finds them. An id
        // or address not seeded here is what the tests use as unknown.
        stub_.state<fake::EmojisState>().emojis[kFound] = QJsonObject{
            {"id"_L1, kFound}, {"name"_L1, u"wave"_s}, {"url"_L1, u"https://cdn.example/wave.png"_s}};
        stub_.state<fake::ChatExtrasState>().previews[kLink] = QJsonObject{
            {"url"_L1, kLink}, {"title"_L1, u"Storm on the flats"_s}, {"site_name"_L1, u"News"_s}};
        // No filter is given, so message texts reach the rows as written.
        services_ = std::make_unique<MessageRowServices>(emojis_.get(), previews_.get(), nullptr);
        new LocalizationScope(u"en", &host_);
        host_.resize(600, 900);
        MessageListView::Config config;
        config.me = u"me"_s;
        config.rowServices = services_.get();
        view_ = new MessageListView(config, clock_, &host_);
        view_->resize(host_.size());
        host_.show();
    }
    void show(const QList<Message>& messages) {
        MessagesState state;
        state.status = MessagesStatus::success;
        state.messages = messages;
        view_->setState(state);
        paint();
    }
    // repaint() paints before it returns, unlike update(), so whatever the visible rows ask for
    // while painting has been asked for when this ends.
    void paint() {
        view_->list().layoutNow();
        view_->list().viewport()->repaint();
    }
    // The pointers serve as identities: a row whose data was built anew has another address, and
    // an untouched row keeps its own. The tests compare them and never read through them.
    QHash<QString, const PaintedRowData*> rows() const {
        QHash<QString, const PaintedRowData*> out;
        for (const PaintedRow& r : view_->model().rows())
            out.insert(r.key, r.data.get());
        return out;
    }
    // The result may be null when the row has no layout, so the tests assert on it before reading
    // a field.
    const MessageRowLayout* layoutOf(const QString& key) const {
        const qsizetype i = view_->list().indexOf(key);
        return static_cast<const MessageRowLayout*>(view_->list().layoutOf(i));
    }

    QTemporaryDir dir_;
    fake::FakeService stub_;
    // Stands still until a test advances it, which makes waits and fades exact however long the
    // real loads take.
    async::FakeClock clock_;
    testing::FakeIdTokenSource tokens_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<EmojiService> emojis_;
    std::unique_ptr<LinkPreviewService> previews_;
    std::unique_ptr<MessageRowServices> services_;
    QWidget host_;
    // Owned by host_, its parent widget.
    MessageListView* view_ = nullptr;
};

// Rows 0 and 2 hold the same emoji, row 1 holds none and row 3 an unknown one. That covers sharing
// a fetch, being left alone and failing in one list.
TEST_F(MessageRowServicesTest, AnUnknownEmojiIsFetchedOnceThenDrawnAndOnlyItsRowsRelaidOut) {
    // The id is written in upper case but counted below under its lower-case form, so the test
    // also requires that case makes no difference.
    const QString code = u":e:"_s + kFound.toUpper() + u":"_s;
    show({line(0, u"hi "_s + code), line(1, u"plain"_s), line(2, code + u" again"_s),
          line(3, u"gone :e:"_s + kGone + u":"_s)});
    const auto before = rows();
    // The two answers arrive independently, so both are awaited before the rows are compared.
    ASSERT_TRUE(
        testing::spinUntil([&] { return emojis_->getEmojiById(kFound) && emojis_->hasFailed(kGone); }));
    paint();
    // A reference into the fake service's state, so the checks after the second paint read the
    // current counts.
    auto& asks = stub_.state<fake::EmojisState>().asks;
    EXPECT_EQ(asks[kFound], 1);
    EXPECT_EQ(asks[kGone], 1);
    const auto after = rows();
    EXPECT_NE(before.value(u"place:m0"_s), after.value(u"place:m0"_s));
    EXPECT_NE(before.value(u"place:m2"_s), after.value(u"place:m2"_s));
    EXPECT_EQ(before.value(u"place:m1"_s), after.value(u"place:m1"_s));
    // Painting again asks for nothing more: the found one is known, the gone one failed.
    paint();
    EXPECT_EQ(asks[kFound], 1);
    EXPECT_EQ(asks[kGone], 1);
    // The failure is remembered by the next start of the app.
    EmojiService again(*http_, *prefs_, stub_.url(fake::base::sticker).toString());
    // The second service shares only the preferences with the first, so the failure can have
    // reached it only from there. It is asked in upper case, to show that stored ids ignore case
    // too.
    EXPECT_TRUE(again.hasFailed(kGone.toUpper()));
}

// Two rows share one address, yet the fake service must count a single request. The third row's
// address has no seeded preview.
TEST_F(MessageRowServicesTest, ALinkGetsItsCardOnce) {
    show({line(0, u"read "_s + kLink), line(1, u"and again "_s + kLink),
          line(2, u"other https://x.example/a"_s)});
    const auto before = rows();
    // knows() also turns true for an address that turned out to have no preview, which is why both
    // can be awaited in the same way.
    ASSERT_TRUE(testing::spinUntil(
        [&] { return previews_->knows(kLink) && previews_->knows(u"https://x.example/a"_s); }));
    // The preview service may know the answer before the list has heard of it. This delivers the
    // events still queued, so that the paint after it works from rows already told.
    QCoreApplication::processEvents();
    paint();
    EXPECT_EQ(stub_.state<fake::ChatExtrasState>().previewAsks[kLink], 1);
    const MessageRowLayout* card = layoutOf(u"place:m0"_s);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->previewed);
    EXPECT_EQ(card->linkTitle, u"Storm on the flats"_s);
    const MessageRowLayout* other = layoutOf(u"place:m2"_s);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->previewed);  // that address has no preview: no card
    EXPECT_TRUE(other->linkCard.isEmpty());
}

// Asks the services directly, without a row, so only the load and the fake clock decide whether a
// picture fades.
TEST_F(MessageRowServicesTest, ALatePictureFadesInAndOneThatComesAtOnceShowsWhole) {
    const QString late = stub_.url(u"/files/seed/picture_dusk.png"_s).toString();
    const QString quick = stub_.url(u"/files/seed/picture_harbour.png"_s).toString();
    // The answer is held back until release(), which lets the test decide how long the picture is
    // waited for.
    stub_.script(u"GET"_s, u"/files/seed/picture_dusk.png"_s, {fake::Step::hang()});
    EXPECT_EQ(services_->picture(late, 400), nullptr);
    // The request must have reached the fake service before it can be released.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    clock_.advance(100);  // the answer is held past the 64 ms within which a picture shows at once
    stub_.release();
    // Each turn of the loop asks for the picture again. Those repeats must not restart the wait,
    // or the picture would count as prompt and show whole.
    ASSERT_TRUE(testing::spinUntil([&] { return services_->picture(late, 400) != nullptr; }));
    // The clock has not moved since the release, so this is also the moment the fade began, and
    // the opacity is exactly 0.
    const qint64 arrived = clock_.monotonicMs();
    EXPECT_DOUBLE_EQ(services_->pictureOpacity(late, 400, arrived), 0.0);
    // With 90 of 180 ms gone the eased value is 1 - 0.5 * 0.5 = 0.75, between the two bounds
    // checked.
    const double half = services_->pictureOpacity(late, 400, arrived + 90);
    EXPECT_GT(half, 0.5);  // eased out: more than half way at half the time
    EXPECT_LT(half, 1.0);
    EXPECT_DOUBLE_EQ(services_->pictureOpacity(late, 400, arrived + 180), 1.0);

    // The clock is not advanced for this one, so its measured wait is 0 ms and no fade is
    // recorded, even if the real load takes a while.
    EXPECT_EQ(services_->picture(quick, 400), nullptr);
    ASSERT_TRUE(testing::spinUntil([&] { return services_->picture(quick, 400) != nullptr; }));
    EXPECT_DOUBLE_EQ(services_->pictureOpacity(quick, 400, clock_.monotonicMs()), 1.0);
}

TEST_F(MessageRowServicesTest, APaintedPicturesPlaceholderStandsUnderOnlyItsRow) {
    ChatPictureJobs& jobs = ChatPictureJobs::instance();
    // The jobs are one instance shared by the whole process. Clearing them first matters as well
    // as at the end, since a failed assertion leaves a test before its last line.
    jobs.clearForTests();
    show({line(0, u"draw the harbour"_s), line(1, u"plain"_s)});
    auto before = rows();
    // The id is that of the first message only, so the second row must keep its data, both now and
    // when the painting stops.
    jobs.startPainting(u"m0"_s);
    paint();
    auto after = rows();
    EXPECT_NE(before.value(u"place:m0"_s), after.value(u"place:m0"_s));
    EXPECT_EQ(before.value(u"place:m1"_s), after.value(u"place:m1"_s));
    const MessageRowLayout* painted = layoutOf(u"place:m0"_s);
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->painting.size(), QSizeF(200, 200));
    EXPECT_GT(painted->painting.top(), painted->textAt.y());  // under the text
    EXPECT_TRUE(painted->bubble.contains(painted->painting));

    // The second half compares with the rows that hold the placeholder, so m0 has to change once
    // more for its removal.
    before = after;
    jobs.stopPainting(u"m0"_s);
    paint();
    after = rows();
    EXPECT_NE(before.value(u"place:m0"_s), after.value(u"place:m0"_s));
    EXPECT_EQ(before.value(u"place:m1"_s), after.value(u"place:m1"_s));
    ASSERT_TRUE(layoutOf(u"place:m0"_s));
    EXPECT_TRUE(layoutOf(u"place:m0"_s)->painting.isEmpty());
    jobs.clearForTests();
}

// Uses a view and services of its own, because the characters have to be set before the list reads
// the sources, and the fixture's list was built without them.
TEST_F(MessageRowServicesTest, ACharactersPictureIsLookedUpOnceThenDrawnInItsRowsOnly) {
    dotenv::DotEnv env;
    // The media service takes its address from this environment, which points it at the fake
    // service.
    env.loadFromString(u"MEDIA_API_URL="_s + stub_.url(fake::base::media).toString());
    MediaService media(*http_, *prefs_, &clock_, &env);
    Character elowen;
    elowen.id = u"char_elowen"_s;
    elowen.name = u"Elowen"_s;
    elowen.avatarImageId = u"seed_avatar_mira"_s;  // the stand-in's seeded picture
    // With all three services null, the test also shows that character pictures depend on none of
    // them.
    MessageRowServices services(nullptr, nullptr, nullptr);
    // No names source was given, so the character's name comes from this lookup as well.
    services.setCharacters(
        [&](const QString& id) { return id == elowen.id ? std::optional<Character>(elowen) : std::nullopt; },
        &media);
    MessageListView::Config config;
    config.me = u"me"_s;
    config.rowServices = &services;
    auto* view = new MessageListView(config, clock_, &host_);
    view->resize(host_.size());
    view->show();
    Message spoken = line(0, u"Welcome in."_s);
    spoken.characterId = elowen.id;
    MessagesState state;
    state.status = MessagesStatus::success;
    state.messages = {spoken, line(1, u"plain"_s)};
    view->setState(state);
    view->list().layoutNow();
    // Hides the fixture's method of the same name, which reads the other view.
    const auto layoutOf = [&](const QString& key) {
        return static_cast<const MessageRowLayout*>(view->list().layoutOf(view->list().indexOf(key)));
    };
    ASSERT_TRUE(layoutOf(u"place:m0"_s));
    EXPECT_EQ(layoutOf(u"place:m0"_s)->avatarKind, AvatarKind::character);
    EXPECT_TRUE(layoutOf(u"place:m0"_s)->avatarUrl.isEmpty()) << "the initial while the address is read";
    // Kept to show later that the plain row was not built anew when the picture's address arrived.
    const PaintedRowData* other = view->model().at(view->model().indexOf(u"place:m1"_s)).data.get();

    // The address arrives through the event loop, and the row shows it only after being laid out
    // again, so each turn does both. The null test comes first because the layout can be absent in
    // between.
    ASSERT_TRUE(testing::spinUntil([&] {
        view->list().layoutNow();
        return layoutOf(u"place:m0"_s) && !layoutOf(u"place:m0"_s)->avatarUrl.isEmpty();
    }));
    EXPECT_EQ(layoutOf(u"place:m0"_s)->avatarImageId, u"seed_avatar_mira"_s);
    EXPECT_EQ(view->model().at(view->model().indexOf(u"place:m1"_s)).data.get(), other);
    const QString url = layoutOf(u"place:m0"_s)->avatarUrl;
    EXPECT_TRUE(url.endsWith(u"/cdn/seed_avatar_mira"_s)) << url.toStdString();
    // The address and the picture are two loads, one after the other: knowing the first does not
    // mean that the second is at hand.
    ASSERT_TRUE(
        testing::spinUntil([&] { return services.avatarPicture(url, u"seed_avatar_mira"_s) != nullptr; }));
    const QImage* picture = services.avatarPicture(url, u"seed_avatar_mira"_s);
    EXPECT_FALSE(picture->isNull()) << "the seeded file, decoded";
    // Answered at once, with no further wait, because the address is now held.
    EXPECT_EQ(services.characterPicture(elowen), url) << "known from then on";
}

}  // namespace
}  // namespace zt
