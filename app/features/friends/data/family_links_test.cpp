// Family links against the stand-in: incoming lists notify only when they change, failures of every
// kind (an unreadable entry, an empty 2xx answer where a list is needed, 403/404/409), what accept and
// decline drop, shared roster loads (a failure before the load first waits is not kept), the 4 s highlight on
// a fake clock, and reset.

#include "features/friends/data/family_links.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/character/domain/profile_section.h"
#include "features/friends/testing/friends_stand_in.h"
#include "testing/fake_service/characters_state.h"
#include "testing/support/test_support.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using fake::Reply;
using fake::Step;

// Only the id is filled in, as askToAdd reads nothing else of the friend's character.
FriendCharacter hers() {
    FriendCharacter c;
    c.characterId = u"hers"_s;
    return c;
}

class FamilyLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(stand.start());
        stand.person(u"ann"_s, u"ann"_s);
        stand.befriend(u"me"_s, u"ann"_s);
        auto& characters = stand.service.state<fake::CharactersState>().byId;
        characters[u"mine"_s] = QJsonObject{{"character_id", "mine"}, {"name", "Wren"}, {"owner_id", "me"}};
        characters[u"hers"_s] =
            QJsonObject{{"character_id", "hers"}, {"name", "Elowen"}, {"owner_id", "ann"}};
        family = std::make_unique<FamilyLinksService>(
            std::make_unique<HttpFamilyLinksApi>(*stand.http, stand.base(fake::base::character)),
            &stand.clock);
    }

    // Adds a row to the server's state only; the service sees it at the next refreshIncoming. The
    // time is the same for each row, and an empty label leaves the key out, so it reads as none.
    void addRequest(const QString& id, const QString& label = {}) {
        QJsonObject row{{"request_id", id},
                        {"from_user_id", "ann"},
                        {"from_username", "ann"},
                        {"from_character_id", "hers"},
                        {"from_character_name", "Elowen"},
                        {"to_user_id", "me"},
                        {"to_character_id", "mine"},
                        {"to_character_name", "Wren"},
                        {"created_at", 1'700'000'000}};
        if (!label.isEmpty()) {
            row.insert("label", label);
        }
        stand.service.state<fake::FriendsState>().familyRequests.append(row);
    }

    template <typename T>
    std::optional<FamilyLinkFailure> failure(QCoro::Task<T>&& task) {
        // Gives none when the task ends well and drops its value. An exception of another type is
        // not caught and fails the test.
        try {
            testing::await(std::move(task));
        } catch (const FamilyLinkException& e) {
            return e.failure();
        }
        return std::nullopt;
    }

    testing::FriendsStandIn stand;
    std::unique_ptr<FamilyLinksService> family;
    const QString incoming = fake::base::character + u"/family-requests"_s;
};

TEST_F(FamilyLinksTest, EqualListsNotifyOnceAndUnreadableOnesKeepTheList) {
    addRequest(u"r1"_s, u"Sibling"_s);
    QSignalSpy changes(family.get(), &FamilyLinksService::changed);
    testing::await(family->refreshIncoming());
    testing::await(family->refreshIncoming());
    // Two fetches give one signal, because the second list equals the stored one.
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(family->incomingCount(), 1);
    EXPECT_EQ(family->incoming().first().label, u"Sibling"_s);
    EXPECT_EQ(family->incoming().first().toCharacterName, u"Wren"_s);

    auto& rows = stand.service.state<fake::FriendsState>().familyRequests;
    // toObject returns a copy, so the changed row has to be written back into the array.
    QJsonObject changed = rows.at(0).toObject();
    changed["label"] = u"Parent"_s;
    rows[0] = changed;
    testing::await(family->refreshIncoming());
    EXPECT_EQ(changes.count(), 2);

    QJsonObject broken = changed;
    // FamilyRequest does not keep this field, but fromJson still demands a text, so the number 5
    // fails the entry and with it the whole list.
    broken["to_character_id"] = 5;
    stand.service.script(u"GET"_s, incoming,
                         {Step::respond(Reply::json(QJsonObject{{"requests", QJsonArray{broken}}}))});
    EXPECT_EQ(failure(family->refreshIncoming()), FamilyLinkFailure::failed);
    // The label from the last good refresh is still there, as the failure came before anything was
    // stored.
    EXPECT_EQ(family->incoming().first().label, u"Parent"_s);
}

TEST_F(FamilyLinksTest, AnEmptyAnswerFailsWhereAListIsNeededOnly) {
    addRequest(u"r1"_s);
    testing::await(family->refreshIncoming());
    // A 204 has no body, so call() gives none and listIn throws.
    stand.service.script(u"GET"_s, incoming, {Step::respond(Reply::empty(204))});
    EXPECT_EQ(failure(family->refreshIncoming()), FamilyLinkFailure::failed);
    EXPECT_EQ(failure(family->decline(family->incoming().first())), std::nullopt);
    EXPECT_EQ(family->incomingCount(), 0);
    EXPECT_EQ(failure(family->askToAdd(hers(), u"mine"_s)), std::nullopt);
    // One row at the start, minus the declined one, plus the one askToAdd sent: 1 - 1 + 1 = 1.
    EXPECT_EQ(stand.service.state<fake::FriendsState>().familyRequests.size(), 1);
}

TEST_F(FamilyLinksTest, AcceptDropsGoneRequestsAndDeclineKeepsThem) {
    addRequest(u"r1"_s);
    addRequest(u"r2"_s);
    testing::await(family->refreshIncoming());
    // Copies, because incoming() returns a reference to a list that drop() replaces.
    const FamilyRequest r1 = family->incoming().at(0);
    const FamilyRequest r2 = family->incoming().at(1);

    const QString accept = fake::base::character + u"/family-requests/<id>/accept"_s;
    const QString decline = fake::base::character + u"/family-requests/<id>/decline"_s;
    stand.service.script(u"POST"_s, decline, {Step::status(404)});
    // A 404 removes the entry after an accept but not after a decline, so both requests are still
    // counted below.
    EXPECT_EQ(failure(family->decline(r1)), FamilyLinkFailure::gone);
    EXPECT_EQ(family->incomingCount(), 2);
    stand.service.script(u"POST"_s, accept, {Step::status(409)});
    // full means the family has no room now, not that the request is void, so the entry stays.
    EXPECT_EQ(failure(family->accept(r1, std::nullopt, std::nullopt, u"Family"_s)), FamilyLinkFailure::full);
    EXPECT_EQ(family->incomingCount(), 2);
    stand.service.script(u"POST"_s, accept, {Step::status(404)});
    EXPECT_EQ(failure(family->accept(r1, std::nullopt, std::nullopt, u"Family"_s)), FamilyLinkFailure::gone);
    EXPECT_EQ(family->incomingCount(), 1);
    // Two lost connections are queued for this single accept. It ends offline, which keeps r2
    // listed for the accept that follows.
    stand.service.script(u"POST"_s, accept, {Step::drop(), Step::drop()});
    EXPECT_EQ(failure(family->accept(r2, std::nullopt, std::nullopt, u"Family"_s)),
              FamilyLinkFailure::offline);

    const Character character = testing::await(family->accept(r2, std::nullopt, std::nullopt, u"Family"_s));
    EXPECT_EQ(character.id, u"mine"_s);
    EXPECT_EQ(family->incomingCount(), 0);
    const QJsonObject sent = stand.service.log().requests().back().jsonObject().value_or(QJsonObject());
    // Label and notes were none, so their keys are absent from the body rather than null.
    EXPECT_EQ(sent, (QJsonObject{{"section_title", "Family"}}));
}

TEST_F(FamilyLinksTest, RosterLoadsAreSharedAndAFailedOneIsTriedAgain) {
    const QString rosters = fake::base::character + u"/characters/friends"_s;
    stand.service.script(u"GET"_s, rosters, {Step::status(500)});
    EXPECT_EQ(failure(family->loadRosters()), FamilyLinkFailure::failed);

    // Holding the answer keeps the first load running while the second call arrives; without it
    // the second could simply find the stored rosters.
    stand.service.script(u"GET"_s, rosters, {Step::pass().heldBy(u"r"_s)});
    std::vector<QList<FriendRoster>> answers;
    // The coroutine uses the lambda's captures after it resumes, so ask must live until both tasks
    // are done.
    auto ask = [&]() -> QCoro::Task<void> { answers.push_back(co_await family->loadRosters()); };
    auto first = ask();
    auto second = ask();
    ASSERT_TRUE(testing::spinUntil([&] { return stand.service.heldCount(u"r"_s) == 1; }));
    stand.service.release(u"r"_s);
    ASSERT_TRUE(testing::spinUntil([&] { return answers.size() == 2; }));
    // One request for the 500 and one for the two shared calls; unshared loads would make 3.
    EXPECT_EQ(stand.service.log().count(u"GET"_s, rosters), 2);
    EXPECT_EQ(answers[0], answers[1]);
    ASSERT_EQ(answers[0].size(), 1);
    EXPECT_EQ(answers[0].first().characters.value(0).characterId, u"hers"_s);
    EXPECT_EQ(family->friendName(u"ann"_s), u"ann"_s);
    testing::await(family->loadRosters());
    // Still 2, as this call was answered from the stored rosters.
    EXPECT_EQ(stand.service.log().count(u"GET"_s, rosters), 2);

    family->reset();
    EXPECT_EQ(family->friendName(u"ann"_s), std::nullopt);
    EXPECT_EQ(family->incomingCount(), 0);
}

TEST_F(FamilyLinksTest, ARosterLoadThatFailsBeforeItWaitsIsNotKeptForTheNextCall) {
    // Signed out, the request fails before anything is sent, before the load first waits.
    stand.tokens.signedOut = true;
    // Asks only that the load fails, whatever the kind.
    EXPECT_TRUE(failure(family->loadRosters()));
    stand.tokens.signedOut = false;
    // Succeeds only if a new load is started; joining the failed one would throw again.
    const QList<FriendRoster> rosters = testing::await(family->loadRosters());
    ASSERT_EQ(rosters.size(), 1);
    EXPECT_EQ(family->friendName(u"ann"_s), u"ann"_s);
}

TEST_F(FamilyLinksTest, ALaterHighlightReplacesTheFirstForItsOwnFourSeconds) {
    family->highlight(u"r1"_s);
    stand.clock.advance(2000);
    family->highlight(u"r2"_s);
    stand.clock.advance(2500);  // 4.5 s after the first
    // The first highlight would have ended at 4000 ms. Now it is 2000 + 2500 = 4500 ms, so its
    // countdown must have been cancelled.
    EXPECT_EQ(family->highlighted(), u"r2"_s);
    // 4500 + 1500 = 6000 ms, exactly 4000 after the second highlight, so the timer is due at this
    // very moment.
    stand.clock.advance(1500);
    EXPECT_EQ(family->highlighted(), std::nullopt);
    family->highlight(u"r3"_s);
    // Clears at once, without the clock moving on.
    family->highlight(std::nullopt);
    EXPECT_EQ(family->highlighted(), std::nullopt);
}

TEST_F(FamilyLinksTest, CharacterIdsStayOnePathSegment) {
    stand.service.script(u"POST"_s, fake::base::character + u"/characters/<id>/family-requests"_s,
                         {Step::respond(Reply::empty(204))});
    // Left as it is, the slash would split the id into two segments and the dots could climb out
    // of /characters. Encoded as %2F, the id stays one segment and the scripted route matches.
    EXPECT_EQ(failure(family->askToAdd(hers(), u"../x"_s)), std::nullopt);
    EXPECT_EQ(stand.service.log().requests().back().path,
              fake::base::character + u"/characters/..%2Fx/family-requests"_s);
}

}  // namespace
}  // namespace zt
