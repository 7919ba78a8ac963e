// The user's characters against the stand-in: a cached start confirmed by the service, an offline
// first start that is an empty success, a failed refresh that keeps the list (and is told apart), a refusal
// carried by one state only, a sign-out while a create waits, a picture refused after the create (the created
// character is kept and the refusal reported with it), the picture steps of an update, an added copy
// moving to the end, and the protected picture keys.

#include "features/character/presentation/bloc/character_bloc.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include "features/character/data/models/character_model.h"
#include "features/character/testing/character_stand_in.h"
#include "features/chat/media/chat_media_services.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Step;

class CharacterBlocTest : public ::testing::Test {
protected:
    // Called by each test rather than by the fixture's set-up, because the constructor reads the
    // cache and a test may want to fill it first. The starting state is not in states_, as the
    // listener comes after it.
    void make() {
        bloc_ = std::make_unique<CharacterBloc>(*world_.cache, *world_.repository);
        bloc_->listen([this](const CharacterState& s) { states_.append(s); });
    }
    // A bloc at rest meets this at once, so it waits for a run only if that run's loading or
    // syncing state is already out.
    bool settled() {
        return testing::spinUntil([&] {
            const CharacterState& s = bloc_->state();
            return s.status != CharacterStatus::loading && !s.isSyncing;
        });
    }
    QStringList names() const {
        QStringList list;
        for (const Character& c : bloc_->state().characters) {
            list.append(c.name);
        }
        return list;
    }
    // The content is no real picture; the content type is found from the name alone.
    QString picture() {
        const QString path = world_.dir.filePath(u"face.png"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png bytes");
        return path;
    }

    // Declared before bloc_ and so destroyed after it: the bloc holds references to this cache and
    // repository.
    testing::CharacterStandIn world_;
    std::unique_ptr<CharacterBloc> bloc_;
    QList<CharacterState> states_;
};

TEST_F(CharacterBlocTest, ACachedStartIsConfirmedByTheService) {
    world_.seed(u"a"_s, u"Anna"_s);
    const Character cached = characterFromJson(world_.characters().byId[u"a"_s]);
    testing::await(world_.cache->cacheCharacterList({characterToJson(cached)}));
    make();
    EXPECT_EQ(bloc_->state().status, CharacterStatus::success);
    EXPECT_TRUE(bloc_->state().isFromCache);
    // Seeded after the cache was filled, so the cache knows one character and the service two; the
    // second can only come from the load.
    world_.seed(u"b"_s, u"Bo"_s);
    bloc_->add(CharacterLoadRequested{});
    ASSERT_TRUE(settled());
    ASSERT_GE(states_.size(), 2);
    // A load over a shown list reports syncing, not loading, and the cached character stays
    // visible meanwhile.
    EXPECT_TRUE(states_[0].isSyncing);
    EXPECT_EQ(states_[0].characters.size(), 1);
    EXPECT_FALSE(bloc_->state().isFromCache);
    EXPECT_EQ(names(), (QStringList{u"Anna"_s, u"Bo"_s}));
    EXPECT_EQ(world_.cache->getCachedCharacterList()->size(), 2);
}

TEST_F(CharacterBlocTest, AnOfflineFirstStartIsAnEmptySuccessAndAFailedRefreshKeepsTheList) {
    make();
    // The script covers one request: the refresh further down is answered normally.
    world_.stub.script(u"GET"_s, world_.path(), {Step::drop()});
    bloc_->add(CharacterLoadRequested{});
    ASSERT_TRUE(settled());
    EXPECT_EQ(states_.first().status, CharacterStatus::loading);
    EXPECT_EQ(bloc_->state().status, CharacterStatus::success);
    EXPECT_TRUE(bloc_->state().characters.isEmpty());

    world_.seed(u"a"_s, u"Anna"_s);
    bloc_->add(CharacterRefreshRequested{});
    ASSERT_TRUE(settled());
    EXPECT_EQ(names(), QStringList{u"Anna"_s});
    EXPECT_FALSE(bloc_->listReadFailure());
    // The same failure now meets a shown list, so status, list and error stay as they were and
    // only listReadFailure tells of it.
    world_.stub.script(u"GET"_s, world_.path(), {Step::status(500)});
    bloc_->add(CharacterRefreshRequested{});
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc_->state().status, CharacterStatus::success);
    EXPECT_EQ(names(), QStringList{u"Anna"_s});
    EXPECT_FALSE(bloc_->state().error);
    ASSERT_TRUE(bloc_->listReadFailure()) << "the failed read over the list is told apart";
    EXPECT_FALSE(bloc_->listReadFailure()->isEmpty());
    bloc_->add(CharacterLoadRequested{});
    ASSERT_TRUE(settled());
    EXPECT_FALSE(bloc_->listReadFailure()) << "the next read that succeeds clears it";
    // The load before cleared the text, so a new failure is needed to show that a reset clears it
    // too.
    world_.stub.script(u"GET"_s, world_.path(), {Step::status(500)});
    bloc_->add(CharacterRefreshRequested{});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(bloc_->listReadFailure());
    bloc_->add(CharacterResetRequested{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state() == CharacterState{}; }));
    EXPECT_FALSE(bloc_->listReadFailure()) << "a sign-out forgets it";
}

TEST_F(CharacterBlocTest, ARefusalIsCarriedByOneStateOnly) {
    make();
    bloc_->add(CharacterCreateRequested{.name = u"forbidden one"_s, .tag = u"f"_s});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(bloc_->state().refusal);
    // The status went from initial to loading and back, since a refusal restores what was there
    // before.
    EXPECT_EQ(bloc_->state().status, CharacterStatus::initial);
    bloc_->add(CharacterRefreshRequested{});
    ASSERT_TRUE(settled());
    EXPECT_FALSE(bloc_->state().refusal);
    // Counts over the whole history: loading 0, refused 1, syncing 0, loaded 0.
    int withRefusal = 0;
    for (const CharacterState& s : states_) {
        withRefusal += s.refusal ? 1 : 0;
    }
    EXPECT_EQ(withRefusal, 1);
}

TEST_F(CharacterBlocTest, ASignOutDuringACreateDropsItsSuccess) {
    make();
    world_.stub.script(u"POST"_s, world_.path(), {Step::hang()});
    bloc_->add(CharacterCreateRequested{.name = u"Wren"_s, .tag = u"wren"_s});
    // Waits until the service holds the create's request, so the reset surely falls in the middle
    // of it.
    ASSERT_TRUE(testing::spinUntil([&] { return world_.stub.heldCount() == 1; }));
    bloc_->add(CharacterResetRequested{});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state() == CharacterState{}; }));
    world_.stub.release();
    // This one GET is the create reading the list after its POST was answered, which proves that
    // the create went on after the reset.
    ASSERT_TRUE(testing::spinUntil([&] { return world_.stub.log().count(u"GET"_s, world_.path()) == 1; }));
    // The condition never holds, so this just lets events run for a while: a state emitted too
    // late would show up before the checks below.
    testing::spinUntil([] { return false; }, 100);
    EXPECT_EQ(bloc_->state(), CharacterState{});
    EXPECT_EQ(bloc_->generation(), 1);
}

TEST_F(CharacterBlocTest, APictureRefusedAfterTheCreateKeepsTheCreatedCharacter) {
    make();
    // The create itself succeeds and only the picture step is answered with 422, which is reported
    // as the "picture_not_allowed" code.
    world_.characters().avatarStatus = 422;
    bloc_->add(
        CharacterCreateRequested{.name = u"Wren"_s, .avatarFile = PickedFile(picture()), .tag = u"wren"_s});
    ASSERT_TRUE(settled());
    const CharacterState& s = bloc_->state();
    EXPECT_EQ(s.status, CharacterStatus::success);
    ASSERT_TRUE(s.createdCharacter);
    EXPECT_EQ(s.createdCharacter->name, u"Wren"_s);
    EXPECT_EQ(s.error, CharacterState::kPictureNotAllowed.toString());
    EXPECT_EQ(names(), QStringList{u"Wren"_s});

    world_.characters().avatarStatus = 0;
    bloc_->add(
        CharacterCreateRequested{.name = u"Ives"_s, .avatarFile = PickedFile(picture()), .tag = u"ives"_s});
    // createdCharacter still holds Wren from the first create, because copyWith keeps it; that
    // makes it safe to dereference here, and the new name marks the end of the second create.
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().createdCharacter->name == u"Ives"_s; }));
    // The list was read after the picture had been set, so the listed character has its id.
    EXPECT_TRUE(bloc_->state().characters.last().avatarImageId);
    const auto upload = world_.stub.log().requests().back();
    EXPECT_EQ(CharacterBloc::contentTypeOf(PickedFile(picture())), u"image/png"_s);
    (void)upload;
}

TEST_F(CharacterBlocTest, AnUpdateAppliesOrRemovesThePictureOnlyWhenAsked) {
    world_.seed(u"a"_s, u"Anna"_s).insert("avatar_image_id"_L1, u"img0"_s);
    make();
    const QString avatar = world_.path(u"/a/avatar"_s);
    // The list read after an update has been taken in: the character is there with (or without) its
    // picture. (The read reaching the stand-in is not yet its answer taken in.)
    const auto refreshed = [&](bool withPicture) {
        return testing::spinUntil([&] {
            const CharacterState& s = bloc_->state();
            return s.status != CharacterStatus::loading && !s.isSyncing && !s.characters.isEmpty() &&
                   s.characters.first().avatarImageId.has_value() == withPicture;
        });
    };
    // Neither a file nor a picture id is given, so the picture must be left alone: no PUT and no
    // DELETE.
    bloc_->add(CharacterUpdateRequested{.characterId = u"a"_s, .name = u"Anna"_s, .tag = u"anna"_s});
    // The counts add up over the test: each successful update brings one list read, so 1 here, 2
    // after the next, and still 2 after the failed one.
    ASSERT_TRUE(testing::spinUntil([&] { return world_.stub.log().count(u"GET"_s, world_.path()) == 1; }));
    ASSERT_TRUE(refreshed(true));
    EXPECT_EQ(world_.stub.log().count(u"DELETE"_s, avatar) + world_.stub.log().count(u"PUT"_s, avatar), 0);

    bloc_->add(CharacterUpdateRequested{
        .characterId = u"a"_s, .name = u"Anna"_s, .avatarImageId = u""_s, .tag = u"anna"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return world_.stub.log().count(u"GET"_s, world_.path()) == 2; }));
    ASSERT_TRUE(refreshed(false));
    EXPECT_EQ(world_.stub.log().count(u"DELETE"_s, avatar), 1);

    // The picture step alone is answered with 402, which becomes the credits code.
    world_.characters().avatarStatus = 402;
    bloc_->add(CharacterUpdateRequested{
        .characterId = u"a"_s, .name = u"Annie"_s, .avatarImageId = u"img1"_s, .tag = u"anna"_s});
    ASSERT_TRUE(testing::spinUntil([&] { return bloc_->state().status == CharacterStatus::failure; }));
    EXPECT_EQ(bloc_->state().error, CharacterState::kAnimatedPictureNeedsCredits.toString());
    EXPECT_EQ(world_.stub.log().count(u"GET"_s, world_.path()), 2);  // no refresh after a failure
    // The new name is stored although the update failed, as the texts are sent before the picture.
    EXPECT_EQ(world_.characters().byId[u"a"_s].value("name"_L1), u"Annie"_s);
}

TEST_F(CharacterBlocTest, AnAddedCopyMovesToTheEndAndPicturesAreProtected) {
    world_.seed(u"a"_s, u"Anna"_s).insert("avatar_image_id"_L1, u"face-a"_s);
    world_.seed(u"b"_s, u"Bo"_s);
    make();
    bloc_->add(CharacterLoadRequested{});
    ASSERT_TRUE(settled());
    // The cache was empty at the start, so this key was added by the listener when the loaded list
    // came in.
    EXPECT_TRUE(ProtectedMedia::isProtected(u"face-a"_s, QString()));
    // A copy, so changing the name leaves the bloc's state alone; the id stays a, which makes the
    // added character replace the old one.
    Character moved = bloc_->state().characters.first();
    moved.name = u"Anna II"_s;
    bloc_->add(CharacterAdded{moved});
    // Checked without waiting: the new list is emitted inside add(), before the cache write.
    EXPECT_EQ(names(), (QStringList{u"Bo"_s, u"Anna II"_s}));
}

}  // namespace
}  // namespace zt
