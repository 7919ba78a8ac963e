// The characters in the whole application against the stand-in: once signed in, the user's
// characters load into the root's CharacterBloc, and a "chatCharacterChanged" "edited" event from the
// service makes an open CharacterInfoBloc read the edited character again.

#include <gtest/gtest.h>

#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_bloc.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "testing/fake_service/characters_state.h"
#include "testing/fake_service/chat_events.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::await;
using zt::testing::spinUntil;

class CharactersAppTest : public zt::testing::WholeAppTest {
protected:
    void TearDown() override {
        info_.reset();
        WholeAppTest::TearDown();
    }

    void seed(const QString& id, const QString& name) {
        service_.state<fake::CharactersState>().byId[id] =
            QJsonObject{{"character_id"_L1, id},          {"name"_L1, name},
                        {"tag"_L1, name.toLower()},       {"created_by"_L1, user_->sub},
                        {"created_at"_L1, 1'700'000'000}, {"updated_at"_L1, 1'700'000'000}};
    }

    std::unique_ptr<CharacterInfoBloc> info_;
};

TEST_F(CharactersAppTest, SignedInTheCharactersLoadAndAnEditedEventReReadsThem) {
    signInEarlier();
    seed(u"char_a"_s, u"Wren"_s);
    seed(u"char_b"_s, u"Ives"_s);
    startApp();
    auto* app = view().findChild<MyApp*>();
    ASSERT_NE(app, nullptr) << "the start failed";
    view().resize(900, 700);
    view().show();

    CharacterBloc& characters = app->characterBloc();
    ASSERT_TRUE(spinUntil([&] { return characters.state().characters.size() == 2; }, 10000));
    EXPECT_EQ(characters.state().status, CharacterStatus::success);
    EXPECT_FALSE(characters.state().isFromCache);

    auto& registry = locator::locator();
    info_ = CharacterInfoBloc::create(registry.get<CharacterRepository>(), registry);
    info_->getCachedOrLoad(u"char_a"_s);
    info_->getCachedOrLoad(u"char_b"_s);
    ASSERT_TRUE(spinUntil([&] { return info_->isFetched(u"char_a"_s) && info_->isFetched(u"char_b"_s); }));
    ASSERT_TRUE(spinUntil([&] { return !service_.log().socketConnects().empty(); }, 10000));

    service_.state<fake::CharactersState>().byId[u"char_a"_s].insert("name"_L1, u"Wren the Bold"_s);
    service_.state<fake::CharactersState>().byId[u"char_a"_s].insert("updated_at"_L1, 1'700'000'100);
    ASSERT_TRUE(spinUntil(
        [&] {
            // The socket may still be finishing its handshake: announce until a client heard it.
            return fake::announceCharacterChanged(service_, u"chat1"_s, u"edited"_s, {u"char_a"_s}, u"u2"_s) >
                   0;
        },
        10000));
    ASSERT_TRUE(spinUntil(
        [&] {
            const std::optional<Character> a = info_->getCachedOrLoad(u"char_a"_s);
            return a && a->name == u"Wren the Bold"_s;
        },
        10000));
    EXPECT_EQ(info_->state().character->id, u"char_a"_s);
    EXPECT_EQ(info_->getCachedOrLoad(u"char_b"_s)->name, u"Ives"_s);
}

}  // namespace
}  // namespace zt
