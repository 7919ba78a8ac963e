// The chat characters holder over fake repositories and a fake socket: the opening speaker (a remembered
// narrator while narration is barred, allowed later, a character picked in between), a departed character
// in a group chat against a direct one, the load's cache-then-service order and its failures, optimistic
// changes whose refusal refetches or (when that fails too) restores, cleared instructions, the AI limit
// and moderation refusals as one-state notices, the realtime reloads, and the composer's speaker stream.

#include "features/chat/presentation/bloc/chat_characters_bloc.h"

#include <gtest/gtest.h>

#include <QMap>

#include "core/errors/app_exception.h"
#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/quiet_chat_room.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using S = ChatCharactersStatus;

// Sets the id and the owner and leaves the rest at its defaults, so two calls with the same
// arguments compare equal. The default owner is the user id that the ownership check in the load
// test asks for.
ChatCharacter character(const QString& id, const QString& owner = u"me"_s) {
    ChatCharacter c;
    c.characterId = id;
    c.ownerId = owner;
    return c;
}

// The service's list per chat; each operation can be made to fail. Calls are recorded as text.
class FakeCharacters : public ChatCharactersRepository {
public:
    // The call is recorded before the failure is raised, so refused reads count too. No operation
    // of this fake suspends, so each one is finished when it returns and the tests can assert
    // right after an event is added.
    QCoro::Task<QList<ChatCharacter>> getChatCharacters(QString chatId) override {
        calls.append(u"get "_s + chatId);
        if (failGet) {
            throw Exception(u"Failed to get chat characters: boom"_s, getKind);
        }
        // A chat without an entry reads as an empty list, not as a failure.
        const QList<ChatCharacter> list = server.value(chatId);
        co_return list;
    }
    // Not recorded in `calls` and unaffected by `failGet`, so a test can let the service's read
    // fail while the cached list is still shown.
    QCoro::Task<QList<ChatCharacter>> getCachedCharacters(QString chatId) override {
        const QList<ChatCharacter> list = cached.value(chatId);
        co_return list;
    }
    QCoro::Task<void> addCharactersToChat(QString chatId, QStringList ids) override {
        calls.append(u"add "_s + ids.join(u','));
        // Checked ahead of `failWrite`: with both set, the content refusal is what the caller
        // gets.
        if (refusal) {
            throw ContentRefusalException(*refusal);
        }
        if (failWrite) {
            throw Exception(u"Failed to add characters to chat: boom"_s);
        }
        for (const QString& id : ids) {
            // An ignored id is dropped while the call still succeeds. The holder can therefore
            // learn that a character was added only from the list it reads afterwards.
            if (!ignored.contains(id)) {
                server[chatId].append(character(id));
            }
        }
        co_return;
    }
    QCoro::Task<void> removeCharactersFromChat(QString chatId, QStringList ids) override {
        calls.append(u"remove "_s + ids.join(u','));
        // Thrown ahead of the removal, so a refused call leaves the service's list as it was.
        if (failWrite) {
            throw Exception(u"Failed to remove characters from chat: boom"_s);
        }
        server[chatId].removeIf([&ids](const ChatCharacter& c) { return ids.contains(c.characterId); });
        co_return;
    }
    // Records which fields were sent but leaves `server` alone: a read after a successful update
    // still returns the old values. What a test sees after such an update is the holder's own
    // shown change.
    QCoro::Task<void> updateCharacter(QString, QString characterId, ChatCharacter::Changes c) override {
        QString call = u"update "_s + characterId;
        if (c.isPublic) {
            call += u" public="_s + (*c.isPublic ? u"1"_s : u"0"_s);
        }
        if (c.isAi) {
            call += u" ai="_s + (*c.isAi ? u"1"_s : u"0"_s);
        }
        if (c.aiPrompt) {
            // The quotes make an empty prompt visible: clearing gives `update ch1 prompt=""`,
            // while a change without a prompt adds nothing to the text.
            call += u" prompt=\""_s + *c.aiPrompt + u"\""_s;
        }
        calls.append(call);
        if (failWrite) {
            throw Exception(u"Failed to update character: boom"_s);
        }
        co_return;
    }
    // Three failures in a fixed order: content refusal, then the AI limit, then the general one. A
    // test has to clear the earlier flags before it can reach a later failure.
    QCoro::Task<void> addAiCharacterToChat(QString chatId, QString characterId,
                                           std::optional<QString> prompt) override {
        calls.append(u"add ai "_s + characterId);
        if (refusal) {
            throw ContentRefusalException(*refusal);
        }
        if (aiFull) {
            throw AiCharactersFull{};
        }
        if (failWrite) {
            throw Exception(u"Failed to add AI character to chat: boom"_s);
        }
        ChatCharacter c = character(characterId);
        c.isAi = true;
        c.aiPrompt = prompt;
        server[chatId].append(c);
        co_return;
    }

    QMap<QString, QList<ChatCharacter>> server;
    QMap<QString, QList<ChatCharacter>> cached;
    QStringList ignored;  // ids the service does not add
    QStringList calls;
    bool failGet = false;
    // Read only when `failGet` is set; it decides whether the failed read counts as a network or a
    // service failure.
    FailureKind getKind = FailureKind::service;
    // Shared by all four writing operations and ignored by the reads, so a refused write can be
    // followed by a working refetch.
    bool failWrite = false;
    bool aiFull = false;
    std::optional<ContentRefusal> refusal;
};

// Keeps speakers in their encoded text form, such as `narrator` or `character:ch1`, so the tests
// pass through the real encoding in both directions.
class FakeSelection : public CharacterSelectionRepository {
public:
    bool remembersSpeaker() const override { return remembers; }
    Speaker loadSpeaker(const QString& chatId) const override {
        return Speaker::decode(speakers.value(chatId));
    }
    void saveSpeaker(const QString& chatId, const Speaker& speaker) override {
        // Each save is logged, even one that leaves the map unchanged. An empty `saves` thus
        // proves that nothing was written, which `speakers` alone could not show.
        saves.append(chatId + u" "_s + speaker.toString());
        if (const auto stored = speaker.encode()) {
            speakers.insert(chatId, *stored);
        } else {
            // A speaker without an encoded form is remembered by having no entry, so going back to
            // the user out of character erases the earlier choice.
            speakers.remove(chatId);
        }
    }
    QStringList loadRecentOrder(const QString& chatId) const override { return orders.value(chatId); }
    void saveRecentOrder(const QString& chatId, const QStringList& ids) override {
        orders.insert(chatId, ids);
    }
    void setRemembersSpeaker(bool value) override { remembers = value; }

    bool remembers = true;
    QMap<QString, QString> speakers;
    QMap<QString, QStringList> orders;
    QStringList saves;
};

class ChatCharactersBlocTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Listening delivers the states that follow, not the current one, so `states_[0]` is the
        // first state a test causes.
        bloc_.listen([this](const ChatCharactersState& s) { states_.append(s); });
    }
    void load(const QString& chatId = u"c1"_s, bool direct = false) {
        bloc_.add(ChatCharactersLoadRequested{chatId, direct});
    }
    const ChatCharactersState& now() const { return bloc_.state(); }
    // Emits the response as the socket would. The holder's reaction has run by the time this
    // returns, so the recorded calls can be compared at once.
    void changeOf(const QString& type, const QString& chatId = u"c1"_s) {
        auto r = std::make_shared<ChatCharacterChangedResponse>();
        r->chatId = chatId;
        r->changeType = type;
        Q_EMIT room_.responses(r);
    }
    std::optional<QString> promptOf(const QString& id) const {
        for (const ChatCharacter& c : now().characters) {
            if (c.characterId == id) {
                return c.aiPrompt;
            }
        }
        // Differs from `std::nullopt` on purpose: a character missing from the list must not pass
        // for one that has no instructions.
        return u"<absent>"_s;
    }

    FakeCharacters characters_;
    FakeSelection selection_;
    testing::QuietChatRoom room_;
    // Declared after the repositories and the room because it keeps references to the repositories
    // and listens to the room from construction on; members are destroyed in reverse, so it goes
    // first.
    ChatCharactersBloc bloc_{characters_, selection_, room_};
    QList<ChatCharactersState> states_;
};

TEST_F(ChatCharactersBlocTest, ABarredNarratorComesBackWhenAllowedUnlessAnotherSpeakerWasChosen) {
    characters_.server[u"c1"_s] = {character(u"ch1"_s)};
    selection_.speakers[u"c1"_s] = u"narrator"_s;
    // Sent before the load, so the remembered narrator is already barred when the chat opens.
    // Loading a group chat does not lift the bar.
    bloc_.add(ChatNarrationAllowed{false});
    load();
    EXPECT_TRUE(now().speaker.isYourself());
    EXPECT_TRUE(bloc_.narratorBarred());
    bloc_.add(ChatNarrationAllowed{true});
    EXPECT_EQ(now().speaker, Speaker::narratorSpeaker());
    EXPECT_TRUE(now().canNarrate);
    EXPECT_TRUE(selection_.saves.isEmpty()) << "the narration rule is not the user's choice";

    // Barred again, then a character chosen while barred: allowing narration keeps the character.
    bloc_.add(ChatNarrationAllowed{false});
    EXPECT_TRUE(now().speaker.isYourself());
    bloc_.add(ChatSpeakerChanged{Speaker::narratorSpeaker()});  // ignored while barred
    EXPECT_TRUE(now().speaker.isYourself());
    // A real choice made while barred ends the narrator's claim to return, so the next permission
    // changes `canNarrate` but not the speaker.
    bloc_.add(ChatSpeakerChanged{Speaker::character(u"ch1"_s)});
    bloc_.add(ChatNarrationAllowed{true});
    EXPECT_EQ(now().speaker, Speaker::character(u"ch1"_s));
    EXPECT_EQ(selection_.speakers.value(u"c1"_s), u"character:ch1"_s);
    // Only characters enter the recent order; the narrator who spoke earlier in this test left no
    // trace in it.
    EXPECT_EQ(now().recentlyUsedOrder, QStringList{u"ch1"_s});
}

TEST_F(ChatCharactersBlocTest, ADepartedCharacterGivesWayInAGroupChatButStaysInADirectOne) {
    for (const bool direct : {false, true}) {
        FakeCharacters characters;
        FakeSelection selection;
        characters.cached[u"c1"_s] = {character(u"ch1"_s), character(u"ch2"_s)};
        characters.server[u"c1"_s] = {character(u"ch2"_s)};  // ch1 left
        selection.speakers[u"c1"_s] = u"character:ch1"_s;
        ChatCharactersBloc bloc(characters, selection, room_);
        QList<Speaker> speakers;
        bloc.listen([&speakers](const ChatCharactersState& s) { speakers.append(s.speaker); });
        bloc.add(ChatCharactersLoadRequested{u"c1"_s, direct});
        // The first state is built from the cached list, where ch1 is still present, so both kinds
        // of chat open as ch1. They part ways only when the service's list arrives without it.
        EXPECT_TRUE(speakers.contains(Speaker::character(u"ch1"_s))) << direct;  // the cached list has it
        EXPECT_EQ(bloc.state().speaker, direct ? Speaker::character(u"ch1"_s) : Speaker::yourself())
            << direct;
        EXPECT_EQ(bloc.state().characters.size(), 1) << direct;
        // Loading a direct chat turns narration off.
        EXPECT_EQ(bloc.state().canNarrate, !direct);
        // The load itself remembers nothing: the character may come back.
        EXPECT_TRUE(selection.saves.isEmpty()) << direct;
    }
}

TEST_F(ChatCharactersBlocTest, ALoadShowsTheCacheThenTheServiceAndASecondLoadOfTheSameChatDoesNothing) {
    characters_.cached[u"c1"_s] = {character(u"old"_s)};
    characters_.server[u"c1"_s] = {character(u"ch1"_s), character(u"ch2"_s)};
    selection_.orders[u"c1"_s] = {u"ch2"_s, u"ch1"_s};
    load();
    // Two states and no `loading` among them: a cached list that is not empty is shown as a
    // success right away, and the service's list replaces it.
    ASSERT_EQ(states_.size(), 2);
    EXPECT_EQ(states_[0].status, S::success);
    EXPECT_EQ(states_[0].characters, QList<ChatCharacter>{character(u"old"_s)});
    EXPECT_EQ(states_[0].chatId, u"c1"_s);
    EXPECT_EQ(states_[0].recentlyUsedOrder, (QStringList{u"ch2"_s, u"ch1"_s}));
    EXPECT_EQ(states_[1].characters.size(), 2);
    load();
    // One read after two loads shows that the second one stopped before asking the service.
    EXPECT_EQ(characters_.calls, QStringList{u"get c1"_s});
    EXPECT_TRUE(now().hasCharacterOf(u"me"_s));
    EXPECT_FALSE(now().hasCharacterOf(std::nullopt));
}

TEST_F(ChatCharactersBlocTest, AFailedLoadWithNothingShown) {
    struct Case {
        FailureKind kind;
        S status;
        std::optional<QString> message;
    };
    for (const Case& c :
         {Case{FailureKind::network, S::success, std::nullopt},
          Case{FailureKind::service, S::failure, u"Exception: Failed to get chat characters: boom"_s}}) {
        FakeCharacters characters;
        characters.failGet = true;
        characters.getKind = c.kind;
        ChatCharactersBloc bloc(characters, selection_, room_);
        QList<S> seen;
        bloc.listen([&seen](const ChatCharactersState& s) { seen.append(s.status); });
        bloc.add(ChatCharactersLoadRequested{u"c1"_s, false});
        EXPECT_EQ(seen.first(), S::loading);
        EXPECT_EQ(bloc.state().status, c.status);
        EXPECT_TRUE(bloc.state().characters.isEmpty());
        EXPECT_EQ(bloc.state().errorMessage, c.message);
    }
    // With the cached list shown, a failure keeps it as a success.
    characters_.cached[u"c1"_s] = {character(u"ch1"_s)};
    // The failure kind is still `service` here, the one that gave a failure above; the cached list
    // makes the difference.
    characters_.failGet = true;
    load();
    EXPECT_EQ(now().status, S::success);
    EXPECT_EQ(now().characters.size(), 1);
    EXPECT_FALSE(now().errorMessage);
}

TEST_F(ChatCharactersBlocTest, ARefusedToggleShowsTheServiceListOrRestoresWhenThatReadFailsToo) {
    ChatCharacter onService = character(u"ch1"_s);
    onService.aiPrompt = u"from the service"_s;
    struct Case {
        const char* name;
        ChatCharactersEvent event;
        QString message;
    };
    const QList<Case> cases = {
        {"public", ChatCharacterPublicToggled{u"c1"_s, u"ch1"_s, true},
         u"Couldn't update the character. Please try again."_s},
        {"ai", ChatCharacterAiToggled{u"c1"_s, u"ch1"_s, true},
         u"Couldn't change who plays this character. Please try again."_s},
        {"prompt", ChatCharacterAiPromptUpdated{u"c1"_s, u"ch1"_s, u"be brief"_s},
         u"Couldn't save the instructions. Please try again."_s},
    };
    for (const Case& c : cases) {
        for (const bool refetchFails : {false, true}) {
            FakeCharacters characters;
            characters.server[u"c1"_s] = {character(u"ch1"_s)};
            ChatCharactersBloc bloc(characters, selection_, room_);
            bloc.add(ChatCharactersLoadRequested{u"c1"_s, false});
            // Swapped in after the load, with a prompt that neither the loaded nor the changed
            // character has. Equality with it further down can only come from a second read.
            characters.server[u"c1"_s] = {onService};
            characters.failWrite = true;
            characters.failGet = refetchFails;
            QList<ChatCharactersState> seen;
            // Attached after the load, so index 0 is the first state caused by the event under
            // test.
            bloc.listen([&seen](const ChatCharactersState& s) { seen.append(s); });
            bloc.add(c.event);
            // The visibility change publishes one state ahead of the one with the new value, so
            // its shown change sits at index 1; the other two show theirs in the first state.
            const ChatCharacter optimistic =
                seen.at(std::string_view(c.name) == "public" ? 1 : 0).characters.at(0);
            const ChatCharacter shown = bloc.state().characters.at(0);
            SCOPED_TRACE(std::string(c.name) + (refetchFails ? " refetch fails" : " refetched"));
            EXPECT_EQ(bloc.state().status, S::failure);
            EXPECT_EQ(bloc.state().errorMessage, c.message);
            EXPECT_FALSE(bloc.state().isTogglingVisibility);
            if (!refetchFails) {
                EXPECT_EQ(shown, onService);
            } else if (std::string_view(c.name) == "public") {
                EXPECT_TRUE(optimistic.isPublic);
                EXPECT_FALSE(shown.isPublic);
            } else if (std::string_view(c.name) == "ai") {
                EXPECT_TRUE(optimistic.isAi);
                EXPECT_FALSE(shown.isAi);
            } else {
                EXPECT_EQ(shown.aiPrompt, u"be brief"_s) << "new instructions stay as shown";
            }
            // The notice lasts one state.
            bloc.add(ChatSpeakerChanged{Speaker::character(u"ch1"_s)});
            EXPECT_FALSE(bloc.state().errorMessage);
        }
    }
}

TEST_F(ChatCharactersBlocTest, EmptyInstructionsAreSentAndShowTheCharacterWithout) {
    ChatCharacter c = character(u"ch1"_s);
    c.aiPrompt = u"old instructions"_s;
    characters_.server[u"c1"_s] = {c};
    load();
    bloc_.add(ChatCharacterAiPromptUpdated{u"c1"_s, u"ch1"_s, QString()});
    EXPECT_EQ(characters_.calls.last(), u"update ch1 prompt=\"\""_s);
    // The fake's list still holds the old instructions, so this also shows that a successful save
    // is not followed by a reload that would bring them back.
    EXPECT_EQ(promptOf(u"ch1"_s), std::nullopt);
    EXPECT_EQ(now().status, S::success);
    bloc_.add(ChatCharacterAiPromptUpdated{u"c1"_s, u"ch1"_s, u"new"_s});
    EXPECT_EQ(promptOf(u"ch1"_s), u"new"_s);
}

TEST_F(ChatCharactersBlocTest, RefusalsAndTheAiLimitAreOneStateNotices) {
    characters_.server[u"c1"_s] = {character(u"ch1"_s)};
    load();
    ContentRefusal refusal;
    refusal.reason = RefusalReason::notAllowed;
    refusal.field = RefusalField::personality;

    characters_.refusal = refusal;
    bloc_.add(ChatCharactersAdded{u"c1"_s, {u"a"_s, u"b"_s}});
    // The number is how many characters the request named: a and b give 2, the single AI character
    // below gives 1.
    EXPECT_EQ(now().joinRefusal, (CharacterJoinRefusal{refusal, 2}));
    EXPECT_FALSE(now().isAddingCharacters);
    bloc_.add(AiCharacterAdded{u"c1"_s, u"x"_s});
    EXPECT_EQ(now().joinRefusal, (CharacterJoinRefusal{refusal, 1}));
    // Needed before the limit can be tested, because the fake checks the refusal first.
    characters_.refusal.reset();

    characters_.aiFull = true;
    bloc_.add(AiCharacterAdded{u"c1"_s, u"x"_s});
    EXPECT_TRUE(now().aiCharactersFull);
    EXPECT_FALSE(now().joinRefusal);
    EXPECT_EQ(now().status, S::failure);
    bloc_.add(ChatSpeakerChanged{Speaker::narratorSpeaker()});
    EXPECT_FALSE(now().aiCharactersFull);

    characters_.aiFull = false;
    characters_.failWrite = true;
    bloc_.add(AiCharacterAdded{u"c1"_s, u"x"_s});
    EXPECT_EQ(now().errorMessage, u"Couldn't add the character. Please try again."_s);
    bloc_.add(ChatCharactersAdded{u"c1"_s, {u"a"_s}});
    EXPECT_EQ(now().errorMessage, u"Couldn't add the characters. Please try again."_s);
    EXPECT_FALSE(now().isAddingCharacters);
}

TEST_F(ChatCharactersBlocTest, AddingSpeaksAsTheNamedCharacterOnlyWhenTheServiceAddedIt) {
    load();
    characters_.ignored = {u"refused"_s};
    bloc_.add(ChatCharactersAdded{u"c1"_s, {u"refused"_s}, u"refused"_s});
    // The add succeeded, yet the character is not in the list read afterwards, so the speaker
    // stays the user.
    EXPECT_TRUE(now().speaker.isYourself());
    bloc_.add(ChatCharactersAdded{u"c1"_s, {u"ch1"_s}, u"ch1"_s});
    EXPECT_EQ(now().speaker, Speaker::character(u"ch1"_s));
    EXPECT_EQ(now().status, S::success);
    // Speaking as an added character is remembered like a choice from the picker, unlike the
    // speaker changes a load makes.
    EXPECT_EQ(selection_.speakers.value(u"c1"_s), u"character:ch1"_s);
}

TEST_F(ChatCharactersBlocTest, ARemovalShowsNothingUntilConfirmedAndTheSpeakerLeavesWithIt) {
    characters_.server[u"c1"_s] = {character(u"ch1"_s), character(u"ch2"_s)};
    load();
    bloc_.add(ChatSpeakerChanged{Speaker::character(u"ch1"_s)});
    characters_.failWrite = true;
    // The read fails as well, because a working refetch would restore both characters and hide a
    // removal shown too early.
    characters_.failGet = true;
    bloc_.add(ChatCharactersRemoved{u"c1"_s, {u"ch1"_s}});
    EXPECT_EQ(now().characters.size(), 2);
    EXPECT_EQ(now().errorMessage, u"Couldn't remove the characters. Please try again."_s);
    EXPECT_FALSE(now().isRemovingCharacter);
    characters_.failWrite = false;
    characters_.failGet = false;
    bloc_.add(ChatCharactersRemoved{u"c1"_s, {u"ch1"_s}});
    EXPECT_EQ(now().characters, QList<ChatCharacter>{character(u"ch2"_s)});
    EXPECT_TRUE(now().speaker.isYourself());
    // Here the change of speaker is remembered, so the chat will not open as the removed character
    // next time.
    EXPECT_FALSE(selection_.speakers.contains(u"c1"_s));
}

TEST_F(ChatCharactersBlocTest, RealtimeChangesOfThisChatReloadExceptEdits) {
    characters_.server[u"c1"_s] = {character(u"ch1"_s)};
    load();
    // Drops the load's own read, leaving just the reads caused by realtime changes.
    characters_.calls.clear();
    changeOf(u"edited"_s);
    changeOf(u"added"_s, u"other"_s);
    EXPECT_TRUE(characters_.calls.isEmpty());
    characters_.server[u"c1"_s].append(character(u"ch2"_s));
    for (const QString& type : {u"added"_s, u"removed"_s, u"updated"_s}) {
        changeOf(type);
    }
    EXPECT_EQ(characters_.calls, QStringList(3, u"get c1"_s));
    EXPECT_EQ(now().characters.size(), 2);
    characters_.failGet = true;
    changeOf(u"added"_s);
    EXPECT_EQ(now().errorMessage, u"Reload failed: Exception: Failed to get chat characters: boom"_s);
    bloc_.close();
    changeOf(u"added"_s);
    // Three reloads plus the failed one make four; the change after closing adds none, since the
    // holder no longer listens.
    EXPECT_EQ(characters_.calls.size(), 4);
}

TEST_F(ChatCharactersBlocTest, TheComposerSpeakerStartsWithTheCurrentOneAndDropsRepeats) {
    characters_.server[u"c1"_s] = {character(u"ch1"_s)};
    selection_.speakers[u"c1"_s] = u"character:ch1"_s;
    QList<std::optional<QString>> heard;
    // Declared after `heard`, so it is destroyed first and ends the subscription. `bloc_` outlives
    // the test body and could otherwise still call into a list that is gone.
    QObject context;
    composerSpeaker(bloc_, &context, [&heard](const std::optional<QString>& id) { heard.append(id); });
    load();
    bloc_.add(ChatSpeakerChanged{Speaker::narratorSpeaker()});
    bloc_.add(ChatSpeakerChanged{Speaker::yourself()});  // none again: a repeat
    bloc_.add(ChatCharacterPublicToggled{u"c1"_s, u"ch1"_s, true});
    // The first none arrives on connecting, ch1 with the load, the second none with the narrator.
    // The user and the visibility change leave the value at none, so they add nothing.
    const QList<std::optional<QString>> expected = {std::nullopt, u"ch1"_s, std::nullopt};
    EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace zt
