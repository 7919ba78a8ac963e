// The emoji state holder over the real repository and emoji service on the stand-in: the first
// state from the stored list; loads with and without a shown list; preference changes shown at once
// and sent one after another in order, a refused one bringing exactly one reload; the upload's
// content type by extension and then by the file's own type, the animated flag, the PUT with only
// Content-Type, the failure texts as the screens show them; a rename and a delete (a 204 is no
// delete) and an upload running beside a delete.
#include "features/emojis/presentation/bloc/emoji_bloc.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "core/services/emoji_service.h"
#include "core/services/http_service.h"
#include "core/services/testing/fake_id_token_source.h"
#include "features/emojis/data/emoji_repository.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/emojis_state.h"
#include "testing/fake_service/fake_service.h"
#include "testing/fake_service/service_bases.h"
#include "testing/fake_service/upload_store.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kUser = u"ann"_s;

// created_at grows with the length of the id, so "a" and "bb" get different values, ending in 001
// and 002, while ids of equal length such as "a" and "b" share one. A test that needs distinct
// times must use ids of distinct length.
QJsonObject wire(const QString& id, const QString& name) {
    return QJsonObject{{"id"_L1, id},
                       {"url"_L1, QString(u"https://cdn.example/"_s + id + u".png"_s)},
                       {"name"_L1, name},
                       {"owner_id"_L1, kUser},
                       {"created_at"_L1, qint64(1700000000000 + id.size())}};
}

class EmojiBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // service that did not start.
        ASSERT_TRUE(stub_.start()) << stub_.errorString().toStdString();
        tokens_.token = kUser;
        http_ = std::make_unique<HttpService>(tokens_);
        prefs_ = std::make_unique<prefs::Preferences>(dir_.filePath(u"prefs.json"_s));
        const QString base = stub_.url(fake::base::sticker).toString();
        emojis_ = std::make_unique<EmojiService>(*http_, *prefs_, base);
        // The token is asked for through the lambda at the time of a call, so a later change of
        // tokens_ takes effect without a new repository.
        repository_ = std::make_unique<EmojiRepositoryImpl>(
            base, [this] { return tokens_.getIdToken(); }, network_, *emojis_);
    }
    // Built on first use rather than in SetUp, because the first state is taken from the
    // repository at construction: a test can fill the store first and then look at what a new
    // holder shows.
    EmojiBloc& bloc() {
        if (!bloc_)
            bloc_ = std::make_unique<EmojiBloc>(*repository_, *emojis_);
        return *bloc_;
    }
    // Entries are keyed by id, so serving an id a second time replaces the earlier entry.
    void serve(std::initializer_list<QJsonObject> emojis) {
        for (const QJsonObject& e : emojis)
            stub_.state<fake::EmojisState>().emojis[e.value("id"_L1).toString()] = e;
    }
    // Reads bloc_ directly, so bloc() must have been called before, or the pointer is null.
    QStringList names() const {
        QStringList out;
        for (const CustomEmoji& e : bloc_->state().userEmojis)
            out.append(e.name);
        return out;
    }
    std::vector<fake::Request> sent(const QString& method, const QString& path) {
        return stub_.log().requests(method, fake::base::sticker + path);
    }
    // Uploads and answers the end state's error text (none: success).
    std::optional<QString> upload(const PickedFile& file, const QString& name = u"cat"_s) {
        // The wait depends on the handler raising isUploading before add returns; if it were
        // raised later, the condition would hold at once and the previous upload's error text
        // would be returned.
        bloc().add(UploadEmoji{file, name});
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void.
        EXPECT_TRUE(testing::spinUntil([&] { return !bloc().state().isUploading; }));
        return bloc().state().errorMessage;
    }

    QTemporaryDir dir_;
    fake::FakeService stub_;
    testing::FakeIdTokenSource tokens_;
    QNetworkAccessManager network_;
    std::unique_ptr<HttpService> http_;
    std::unique_ptr<prefs::Preferences> prefs_;
    std::unique_ptr<EmojiService> emojis_;
    std::unique_ptr<EmojiRepositoryImpl> repository_;
    std::unique_ptr<EmojiBloc> bloc_;
};

TEST_F(EmojiBlocTest, TheFirstStateShowsTheStoredList) {
    EXPECT_EQ(bloc().state().status, EmojiStatus::initial);
    EXPECT_TRUE(bloc().state().userEmojis.isEmpty());
    // The holder keeps a reference to the service that is replaced below, so it has to go first;
    // the next bloc() then builds a new one.
    bloc_.reset();
    // The three ids have the same length and so the same created_at; the order expected below is
    // therefore that of the list, not of the times.
    emojis_->updateUserEmojisCache({CustomEmoji::fromJson(wire(u"a"_s, u"one"_s)),
                                    CustomEmoji::fromJson(wire(u"b"_s, u"two"_s)),
                                    CustomEmoji::fromJson(wire(u"c"_s, u"three"_s))});
    // A second service over the same preferences acts as a restart: what it knows of the list is
    // what the first one stored. initializeCaches must finish before the holder is built, as the
    // holder takes its first state in the constructor.
    emojis_ = std::make_unique<EmojiService>(*http_, *prefs_, emojis_->baseUrl());
    testing::await(emojis_->initializeCaches());
    repository_ = std::make_unique<EmojiRepositoryImpl>(
        emojis_->baseUrl(), [this] { return tokens_.getIdToken(); }, network_, *emojis_);
    EXPECT_EQ(bloc().state().status, EmojiStatus::loaded);
    EXPECT_EQ(names(), (QStringList{u"one"_s, u"two"_s, u"three"_s}));
}

TEST_F(EmojiBlocTest, LoadsShowTheServicesListAndFailuresOnlyWithoutOne) {
    serve({wire(u"a"_s, u"one"_s), wire(u"bb"_s, u"two"_s)});
    bloc().add(LoadUserEmojis{});
    // Checked with no wait: the handler runs up to its first suspension inside add.
    EXPECT_EQ(bloc().state().status, EmojiStatus::loading);
    ASSERT_TRUE(testing::spinUntil([&] { return bloc().state().status == EmojiStatus::loaded; }));
    EXPECT_EQ(names(), (QStringList{u"one"_s, u"two"_s}));
    EXPECT_EQ(emojis_->userEmojis()->size(), 2) << "the service keeps the list";

    // With a list shown, a failed reload is silent.
    stub_.script(u"GET"_s, fake::base::sticker + "/emojis/me"_L1, {fake::Step::status(500)});
    bloc().add(LoadUserEmojis{});
    // The second GET is the reload; the first belongs to the load above.
    ASSERT_TRUE(testing::spinUntil([&] { return sent(u"GET"_s, u"/emojis/me"_s).size() == 2; }));
    // A silent failure changes no state that could be waited for, so the test lets 50 ms pass for
    // the answer to arrive. The condition is never true and its result is ignored.
    testing::spinUntil([] { return false; }, 50);
    EXPECT_EQ(bloc().state().status, EmojiStatus::loaded);
    EXPECT_FALSE(bloc().state().errorMessage);

    bloc().add(ResetEmojis{});
    EXPECT_EQ(bloc().state(), EmojiState{});
    // The reset empties the holder only, and the service was just seen to keep two emojis. Its
    // list is cleared as well, so that the next failure has nothing to fall back on and must
    // become an error.
    emojis_->clearUserData();
    // The first scripted 500 was used up by the silent reload, so this load needs its own.
    stub_.script(u"GET"_s, fake::base::sticker + "/emojis/me"_L1, {fake::Step::status(500)});
    bloc().add(LoadUserEmojis{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc().state().status == EmojiStatus::error; }));
    EXPECT_EQ(bloc().state().errorMessage, u"Server error. Please try again later."_s);
}

TEST_F(EmojiBlocTest, PreferenceChangesShowAtOnceAndGoOutInOrder) {
    serve({wire(u"a"_s, u"one"_s), wire(u"bb"_s, u"two"_s)});
    stub_.state<fake::EmojisState>().preferences[kUser] =
        QJsonObject{{"favorite_emoji_ids"_L1, QJsonArray{u"a"_s, u"bb"_s}}};
    bloc().add(LoadUserEmojis{});
    bloc().add(LoadEmojiPreferences{});
    ASSERT_TRUE(testing::spinUntil(
        [&] { return bloc().state().preferences && bloc().state().status == EmojiStatus::loaded; }));
    EXPECT_EQ(bloc().state().favoriteEmojis().size(), 2);

    // From [a, bb], the first toggle takes "a" out and leaves [bb]; the second appends it, giving
    // [bb, a] and not the old order.
    bloc().add(ToggleFavorite{u"a"_s});
    EXPECT_FALSE(bloc().state().isFavorite(u"a"_s));
    bloc().add(ToggleFavorite{u"a"_s});
    EXPECT_EQ(bloc().state().preferences->favoriteEmojiIds, (QStringList{u"bb"_s, u"a"_s}));
    // The newest use goes to the front: [bb], then [a, bb]. Marking "a" again leaves one entry for
    // it and not two.
    bloc().add(MarkRecentlyUsed{u"bb"_s});
    bloc().add(MarkRecentlyUsed{u"a"_s});
    bloc().add(MarkRecentlyUsed{u"a"_s});
    EXPECT_EQ(bloc().state().preferences->recentEmojiIds, (QStringList{u"a"_s, u"bb"_s}));
    EXPECT_EQ(bloc().state().recentEmojis().size(), 2);

    // Two toggles and three marks make five calls: the repeated mark of "a" is sent although it
    // changes nothing on show.
    ASSERT_TRUE(testing::spinUntil([&] { return sent(u"PATCH"_s, u"/emoji-preferences"_s).size() == 5; }));
    // Each body holds a single key that names the change, so the keys in log order give the order
    // of sending.
    QStringList order;
    for (const fake::Request& r : sent(u"PATCH"_s, u"/emoji-preferences"_s))
        order.append(r.jsonObject()->keys().join(u','));
    EXPECT_EQ(order, (QStringList{u"remove_favorite"_s, u"add_favorite"_s, u"add_recent"_s, u"add_recent"_s,
                                  u"add_recent"_s}));

    // r0 to r50 are 51 marks on top of [a, bb], 53 ids in all. Cut to 50, the list runs from r50
    // down to r1, and r0, "bb" and "a" fall off the end.
    for (int i = 0; i < 51; ++i)
        bloc().add(MarkRecentlyUsed{u"r%1"_s.arg(i)});
    EXPECT_EQ(bloc().state().preferences->recentEmojiIds.size(), EmojiBloc::kMaxRecent);
    EXPECT_EQ(bloc().state().preferences->recentEmojiIds.front(), u"r50"_s);
    EXPECT_FALSE(bloc().state().preferences->recentEmojiIds.contains(u"r0"_s));
}

TEST_F(EmojiBlocTest, ARefusedPreferenceCallReloadsOnce) {
    stub_.script(u"PATCH"_s, fake::base::sticker + "/emoji-preferences"_L1, {fake::Step::status(500)});
    // No preferences were loaded before, so the change must also show when there are none to start
    // from.
    bloc().add(ToggleFavorite{u"x"_s});
    EXPECT_TRUE(bloc().state().isFavorite(u"x"_s));
    ASSERT_TRUE(testing::spinUntil([&] { return !bloc().state().isFavorite(u"x"_s); }));
    // The favourite is gone once the reload has arrived; the further 100 ms give a second,
    // unwanted reload time to appear in the log before the count.
    testing::spinUntil([] { return false; }, 100);
    EXPECT_EQ(sent(u"GET"_s, u"/emoji-preferences"_s).size(), 1u);
    EXPECT_EQ(bloc().state().preferences->userId, kUser);
}

TEST_F(EmojiBlocTest, UploadsChooseTheTypeByNameThenByTheFilesOwnType) {
    // An empty sentType marks a file that must be refused. The rows cover an upper-case extension,
    // the GIF as the one type flagged animated, a WebP that is not flagged in spite of its name,
    // and two .bmp files, of which only the one with a type of its own goes through.
    const struct {
        PickedFile file;
        std::optional<QString> sentType;
        bool animated;
    } cases[] = {
        {PickedFile::fromBytes("jpeg bytes", u"photo.JPG"_s), u"image/jpeg"_s, false},
        {PickedFile::fromBytes("gif bytes", u"sticker.gif"_s), u"image/gif"_s, true},
        {PickedFile::fromBytes("webp bytes", u"anim.webp"_s), u"image/webp"_s, false},
        {PickedFile::fromBytes("png bytes", u"pic.bmp"_s, u"image/png"_s), u"image/png"_s, false},
        {PickedFile::fromBytes("bmp bytes", u"pic.bmp"_s), std::nullopt, false},
    };
    // Counts the successful uploads, and with them the upload-url requests: at the refused last
    // row it is 4 and must stay so.
    int made = 0;
    for (const auto& c : cases) {
        const std::optional<QString> failure = upload(c.file);
        const auto asked = sent(u"POST"_s, u"/emojis/upload-url"_s);
        if (!c.sentType) {
            EXPECT_EQ(failure, u"Upload failed: Exception: Unsupported file type: bmp"_s);
            EXPECT_EQ(asked.size(), std::size_t(made)) << "nothing is asked for a file of no known type";
            continue;
        }
        // The message is evaluated only when the assertion fails, which is just when failure holds
        // a text to read.
        ASSERT_FALSE(failure) << failure->toStdString();
        ++made;
        EXPECT_EQ(asked.back().jsonObject()->value("file_type"_L1).toString(), *c.sentType);
        EXPECT_EQ(asked.back().jsonObject()->value("file_size"_L1).toInteger(), c.file.readAsBytes().size());
        // back() is the emoji of this round, as a new one goes to the end of the list.
        EXPECT_EQ(bloc().state().userEmojis.back().animated(), c.animated) << c.file.name().toStdString();
        EXPECT_EQ(emojis_->userEmojis()->back().id, bloc().state().userEmojis.back().id);
    }
    EXPECT_EQ(bloc().state().userEmojis.size(), 4);
    for (const fake::UploadStore::Object& stored : stub_.state<fake::UploadStore>().objects)
        EXPECT_TRUE(stored.authorization.isEmpty()) << "the pre-signed PUT carries no token";
}

TEST_F(EmojiBlocTest, UploadFailuresEndWithTheirTexts) {
    const PickedFile png = PickedFile::fromBytes("png bytes", u"a.png"_s);
    stub_.script(u"PUT"_s, u"/storage/<key>"_s, {fake::Step::status(403)});
    EXPECT_EQ(upload(png), u"Upload failed: Exception: Failed to upload file: 403"_s);

    // Two answers, used up one per upload: the text of the first is shown as it came, while the
    // second ends in a fixed sentence.
    stub_.script(u"POST"_s, fake::base::sticker + "/emojis/upload-url"_L1,
                 {fake::Step::respond(fake::Reply::json(QJsonObject{{"error"_L1, u"No room left"_s}}, 409)),
                  fake::Step::respond(fake::Reply::json(QJsonObject{{"error"_L1, u""_s}}, 409))});
    EXPECT_EQ(upload(png), u"No room left"_s);
    EXPECT_EQ(upload(png), u"You have no free emoji slot."_s);
    // The upload address and the PUT succeed this time and the last step, creating the emoji,
    // fails.
    stub_.script(u"POST"_s, fake::base::sticker + "/emojis"_L1, {fake::Step::status(500)});
    // Only the first 38 characters are compared, so the rest of the message may change without
    // breaking the test.
    EXPECT_EQ(upload(png)->left(38), u"Upload failed: Exception: Failed to cr"_s);
    // None of the four failed uploads may leave an entry behind.
    EXPECT_TRUE(bloc().state().userEmojis.isEmpty());

    stub_.state<fake::EmojisState>().answerStickerId = true;
    EXPECT_FALSE(upload(png)) << "the reserved id may come as \"sticker_id\"";
}

TEST_F(EmojiBlocTest, RenamesAndDeletesFollowTheService) {
    serve({wire(u"a"_s, u"one"_s), wire(u"bb"_s, u"two"_s)});
    bloc().add(LoadUserEmojis{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc().state().userEmojis.size() == 2; }));
    bloc().add(UpdateEmoji{u"a"_s, u"first"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return names().front() == u"first"_s; }));
    EXPECT_FALSE(sent(u"PATCH"_s, u"/emojis/a"_s).back().jsonObject()->contains("slug"_L1));

    stub_.state<fake::EmojisState>().deleteStatus = 204;
    bloc().add(DeleteEmoji{u"a"_s});
    // The error text is the only sign of this outcome, since the list stays as it was.
    ASSERT_TRUE(testing::spinUntil([&] { return bloc().state().errorMessage.has_value(); }));
    EXPECT_EQ(names(), (QStringList{u"first"_s, u"two"_s})) << "a 204 deletes nothing here";

    // An upload held at its PUT while a delete runs: each ends on the state of its moment.
    stub_.state<fake::EmojisState>().deleteStatus = 200;
    stub_.script(u"PUT"_s, u"/storage/<key>"_s, {fake::Step::hang()});
    bloc().add(UploadEmoji{PickedFile::fromBytes("png", u"n.png"_s), u"new"_s});
    // Waiting until the PUT is held makes sure the upload is under way before the delete starts.
    ASSERT_TRUE(testing::spinUntil([&] { return stub_.heldCount() == 1; }));
    bloc().add(DeleteEmoji{u"bb"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return names() == QStringList{u"first"_s}; }));
    // The delete's result must leave the upload flag alone, as the upload is still held.
    EXPECT_TRUE(bloc().state().isUploading);
    EXPECT_FALSE(emojis_->getEmojiById(u"bb"_s));
    stub_.release();
    ASSERT_TRUE(testing::spinUntil([&] { return !bloc().state().isUploading; }));
    // "new" is added to the list as it is now. Had the upload kept the list from its start,
    // [first, two], the deleted "two" would come back here.
    EXPECT_EQ(names(), (QStringList{u"first"_s, u"new"_s}));
}

}  // namespace
}  // namespace zt
