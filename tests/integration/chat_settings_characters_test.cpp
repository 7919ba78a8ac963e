// The characters section of the chat settings: the owner groups' order (own first, then by size,
// ties by first appearance; unloaded names first inside a group), the selection answer as one add
// then one remove, the 20-AI limit before the age gate, the age gate refusing the AI switch, the
// instructions saved on every way out of the sheet (and not when only spaces changed, and cleared
// when emptied), and cleared instructions staying cleared on the stand-in after a reload.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/controls_test_support.h"
#include "core/widgets/toggles.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/chat_characters_section.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "libs/async/detach.h"
#include "testing/support/test_support.h"
#include "tests/integration/chat_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {
namespace {

using testing::await;
using testing::spinUntil;

// The default prompt is nullopt, meaning no instructions at all, which stays distinct from an
// engaged but empty string, meaning instructions that were cleared.
ChatCharacter character(const QString& id, const QString& owner, bool ai = false,
                        std::optional<QString> prompt = std::nullopt) {
    ChatCharacter c;
    c.characterId = id;
    c.ownerId = owner;
    c.isAi = ai;
    c.aiPrompt = std::move(prompt);
    return c;
}

TEST(CharacterGroups, OwnFirstThenBySizeTiesInOrderAndUnloadedNamesFirst) {
    // ann has three characters, bob two, and me, cat and dan one each. bob appears before ann, so
    // first appearance alone would give the wrong order.
    const QList<ChatCharacter> list = {
        character(u"b1"_s, u"bob"_s), character(u"a1"_s, u"ann"_s), character(u"me1"_s, u"me"_s),
        character(u"a2"_s, u"ann"_s), character(u"c1"_s, u"cat"_s), character(u"b2"_s, u"bob"_s),
        character(u"a3"_s, u"ann"_s), character(u"d1"_s, u"dan"_s),
    };
    // a3 has no entry, so names.value returns an empty string for it, and that is how a name not
    // yet loaded reaches the grouping. me1, c1 and d1 have none either, but each is alone in its
    // group.
    const QHash<QString, QString> names = {
        {u"a1"_s, u"zed"_s}, {u"a2"_s, u"Amy"_s}, {u"b1"_s, u"beth"_s}, {u"b2"_s, u"Al"_s}};
    const auto groups =
        groupCharactersByOwner(list, u"me"_s, [&](const QString& id) { return names.value(id); });
    QStringList owners;
    for (const CharacterOwnerGroup& g : groups) {
        owners.append(g.ownerId);
    }
    EXPECT_EQ(owners, (QStringList{u"me"_s, u"ann"_s, u"bob"_s, u"cat"_s, u"dan"_s}))
        << "own first though smaller; then 3, 2; cat and dan tie and keep their order";
    QStringList ann;
    // Index 1 is ann, by the order checked above.
    for (const ChatCharacter& c : groups[1].characters) {
        ann.append(c.characterId);
    }
    EXPECT_EQ(ann, (QStringList{u"a3"_s, u"a2"_s, u"a1"_s})) << "not loaded first, then by lower-cased name";
    // In bob's group "Al" sorts before "beth", so b2 comes ahead of b1 although b1 is earlier in
    // the list.
    EXPECT_EQ(groups[2].characters.first().characterId, u"b2"_s);
    // With an empty user id no group counts as own, and ann's three characters lead. The name
    // lookup is empty here too, so the grouping has to work without one.
    EXPECT_EQ(groupCharactersByOwner(list, QString(), {}).first().ownerId, u"ann"_s)
        << "nobody signed in: by size alone";
}

TEST(CharacterGroups, TheSelectionAnswerIsAddedInAnswerOrderAndRemovedInCurrentOrder) {
    // The first list is the current selection and the second is the answer. theirs and mine2 are
    // in both, so they appear in neither result.
    const CharacterSelectionChange change = selectionChange({u"mine1"_s, u"theirs"_s, u"mine2"_s, u"mine3"_s},
                                                            {u"new2"_s, u"theirs"_s, u"mine2"_s, u"new1"_s});
    EXPECT_EQ(change.added, (QStringList{u"new2"_s, u"new1"_s}));
    EXPECT_EQ(change.removed, (QStringList{u"mine1"_s, u"mine3"_s}));
    EXPECT_TRUE(selectionChange({u"a"_s}, {u"a"_s}).added.isEmpty());
}

// Characters kept here; every change is recorded.
class RecordingCharacters : public ChatCharactersRepository {
public:
    // Copies: `co_return member;` would move the member away.
    QCoro::Task<QList<ChatCharacter>> getChatCharacters(QString) override {
        QList<ChatCharacter> copy = list;
        co_return copy;
    }
    // Cached and fetched reads give the same list, so a test never sees the two disagree.
    QCoro::Task<QList<ChatCharacter>> getCachedCharacters(QString) override {
        QList<ChatCharacter> copy = list;
        co_return copy;
    }
    // Changes are only written to calls and never applied to list. A test that needs the changed
    // state on a later read has to set list itself.
    QCoro::Task<void> addCharactersToChat(QString, QStringList ids) override {
        calls.append(u"add:"_s + ids.join(u","_s));
        co_return;
    }
    QCoro::Task<void> removeCharactersFromChat(QString, QStringList ids) override {
        calls.append(u"remove:"_s + ids.join(u","_s));
        co_return;
    }
    // Only engaged fields are written, in the fixed order ai, prompt, public, so tests can compare
    // the whole string. An engaged empty prompt gives prompt="" and so differs from a prompt left
    // alone.
    QCoro::Task<void> updateCharacter(QString, QString id, ChatCharacter::Changes changes) override {
        QString call = u"update:"_s + id;
        if (changes.isAi) {
            call += u" ai="_s + (*changes.isAi ? u"on"_s : u"off"_s);
        }
        if (changes.aiPrompt) {
            call += u" prompt=\""_s + *changes.aiPrompt + u"\""_s;
        }
        if (changes.isPublic) {
            call += u" public="_s + (*changes.isPublic ? u"on"_s : u"off"_s);
        }
        calls.append(call);
        co_return;
    }
    QCoro::Task<void> addAiCharacterToChat(QString, QString id, std::optional<QString>) override {
        calls.append(u"addAi:"_s + id);
        co_return;
    }
    QList<ChatCharacter> list;
    QStringList calls;
};

// Answers with defaults and drops every save, so no speaker or recent order carries over from one
// step of a test to the next.
class PlainSelection : public CharacterSelectionRepository {
public:
    bool remembersSpeaker() const override { return false; }
    Speaker loadSpeaker(const QString&) const override { return {}; }
    void saveSpeaker(const QString&, const Speaker&) override {}
    QStringList loadRecentOrder(const QString&) const override { return {}; }
    void saveRecentOrder(const QString&, const QStringList&) override {}
    void setRemembersSpeaker(bool) override {}
};

class CharactersTest : public testing::ChatServiceFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the objects below are built from its service. Each
        // one is then handed references to those made before it, so the order matters.
        ChatServiceFixture::SetUp();
        repository_ = std::make_unique<ChatRepository>(*chats_);
        connectivity_ =
            std::make_unique<ConnectivityService>(std::make_unique<testing::FakeReachabilitySource>());
        socket_ = std::make_unique<WebSocketService>(tokens_, *connectivity_, nullptr, nullptr,
                                                     WebSocketService::Options{&clock_, nullptr, {}});
        room_ = std::make_unique<WebSocketChatRoom>(*socket_);
        bloc_ = std::make_unique<ChatCharactersBloc>(store_, selection_, *room_);
    }
    void TearDown() override {
        // The routes go before the bloc is closed, because sheets and pages still on the navigator
        // were given that bloc.
        window_.navigator()->popUntil({});
        // Lets events queued by the pops run while the bloc is still open.
        QApplication::processEvents();
        bloc_->close();
        ChatServiceFixture::TearDown();
    }
    void load(const QList<ChatCharacter>& list) {
        store_.list = list;
        // The first call for a chat sends a load request; later calls for the same chat send a
        // reload. chatId_ must therefore hold its final value before load is called.
        if (bloc_->state().chatId == chatId_) {
            bloc_->add(ChatCharactersReloadRequested{});
        } else {
            bloc_->add(ChatCharactersLoadRequested{chatId_});
        }
        // Only the count is compared, so a list as long as the previous one satisfies the wait at
        // once. Tests here that load a different list also change its length.
        ASSERT_TRUE(spinUntil([&] { return bloc_->state().characters.size() == list.size(); }));
    }
    ChatSettingsContent* openPage(const QString& chatId) {
        ChatSettingsSources s;
        s.list.chatService = chats_.get();
        s.list.repository = repository_.get();
        // Matches the owner id given to the signed-in user's characters in the tests below.
        s.list.userId = [] { return u"owner"_s; };
        s.aiFeaturesOn = [] { return true; };
        // Counts each ask and answers with gateAnswer_ as it stands at that moment, so a test can
        // change the answer while the page is open.
        s.aiBirthdate = [this](QWidget*) -> QCoro::Task<bool> {
            ++gateAsks_;
            co_return gateAnswer_;
        };
        // Keeps the selection the page passed in, for the test to check, and answers with whatever
        // answer_ holds.
        s.pickCharacters = [this](QWidget*, QStringList current) -> QCoro::Task<std::optional<QStringList>> {
            picked_ = current;
            co_return answer_;
        };
        s.pickAiCharacter =
            [](QWidget*, QStringList) -> QCoro::Task<std::optional<QPair<QString, std::optional<QString>>>> {
            co_return std::nullopt;
        };
        Chat chat = await(repository_->getChat(chatId));
        // Set on the local copy that is handed to the page; the stored chat is not changed.
        chat.allowAiCharacters = true;
        // Detached so that this helper can go on and wait for the screen. The lambda captures
        // nothing and takes its values as parameters: those are copied into the coroutine frame,
        // while captures would die with the temporary lambda at the end of this statement.
        async::detach(
            [](QWidget* home, Chat chat, ChatCharactersBloc* bloc, ChatSettingsSources s) -> QCoro::Task<> {
                co_await openChatSettings(home, chat, bloc, nullptr, std::move(s));
            }(window_.home(), chat, bloc_.get(), s),
            u"Open"_s);
        EXPECT_TRUE(spinUntil([&] { return window_.window()->findChild<ChatSettingsScreen*>() != nullptr; }));
        return window_.window()->findChild<ChatSettingsScreen*>()->content();
    }
    // Opens the sheet of the first character; it is the top route while open.
    CharacterVisibilitySheet* openSheet(const ChatCharacter& c,
                                        CharacterSheetFlags flags = {true, false, true},
                                        std::function<void()> onRemove = {}) {
        async::detach(showCharacterVisibilitySheet(window_.home(), *bloc_, chatId_, c, flags, onRemove,
                                                   [this](QWidget*) -> QCoro::Task<bool> {
                                                       ++gateAsks_;
                                                       co_return gateAnswer_;
                                                   }),
                      u"Sheet"_s);
        // The cast gives null while another route, or none, is on top, so the wait ends only once
        // a sheet of this type is there.
        EXPECT_TRUE(spinUntil(
            [&] { return qobject_cast<CharacterVisibilitySheet*>(window_.topContent()) != nullptr; }));
        return qobject_cast<CharacterVisibilitySheet*>(window_.topContent());
    }
    bool sheetGone() {
        // A depth of 1 means only the home route is left.
        return spinUntil([&] { return window_.navigator()->depth() == 1; });
    }

    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<WebSocketService> socket_;
    std::unique_ptr<WebSocketChatRoom> room_;
    RecordingCharacters store_;
    PlainSelection selection_;
    std::unique_ptr<ChatCharactersBloc> bloc_;
    // Declared after the bloc and the stores, so it is destroyed before them, together with any
    // widgets it still holds.
    testing::ControlsWindow window_;
    // Good enough for tests that only use store_, which ignores the chat id. A test that opens the
    // settings page replaces it with the id of a chat that exists.
    QString chatId_ = u"c1"_s;
    int gateAsks_ = 0;
    bool gateAnswer_ = false;
    QStringList picked_;
    std::optional<QStringList> answer_;
};

TEST_F(CharactersTest, InstructionsAreSavedOnEveryWayOutAndNotWhenOnlySpacesChanged) {
    struct Case {
        const char* name;
        QString typed;
        int way;  // 0 close button, 1 Done, 2 dismissed (Escape)
        QStringList calls;
    } cases[] = {
        {"the close button", u"  Be bold  "_s, 0, {u"update:k1 prompt=\"Be bold\""_s}},
        {"Done", u"Be calm"_s, 1, {u"update:k1 prompt=\"Be calm\""_s}},
        {"dismissed", u"Be quick"_s, 2, {u"update:k1 prompt=\"Be quick\""_s}},
        {"only spaces around the old text", u"  Old  "_s, 1, {}},
        {"emptied: cleared", u"   "_s, 2, {u"update:k1 prompt=\"\""_s}},
    };
    for (const Case& c : cases) {
        const ChatCharacter k = character(u"k1"_s, u"owner"_s, true, u"Old"_s);
        load({k});
        // store_ is shared by all the cases, so the calls of the previous one must not count here.
        store_.calls.clear();
        CharacterVisibilitySheet* sheet = openSheet(k);
        ASSERT_NE(sheet, nullptr) << c.name;
        ASSERT_TRUE(sheet->promptField()->isVisibleTo(sheet)) << c.name << ": shown while AI-controlled";
        EXPECT_EQ(sheet->promptField()->toPlainText(), u"Old"_s);
        // The text is trimmed before it is compared and saved: "  Be bold  " is sent as "Be bold",
        // "  Old  " becomes "Old" again and sends nothing, and three spaces become an empty
        // string, which differs from "Old" and is sent as a clearing.
        sheet->promptField()->setPlainText(c.typed);
        if (c.way == 0) {
            sheet->closeButton()->click();
        } else if (c.way == 1) {
            sheet->doneButton()->click();
        } else {
            // The key goes to the text field itself, so this also shows that the editor does not
            // keep Escape from closing the sheet.
            QTest::keyClick(sheet->promptField(), Qt::Key_Escape);
        }
        ASSERT_TRUE(sheetGone()) << c.name;
        // A fixed wait, because the case that expects no call has nothing to wait for. It also
        // gives a second, unwanted save time to show up.
        QTest::qWait(30);
        EXPECT_EQ(store_.calls, c.calls) << c.name;
    }
}

TEST_F(CharactersTest, TheAiSwitchWaitsForTheAgeGateAndTurningOffGoesAtOnce) {
    const ChatCharacter k = character(u"k1"_s, u"owner"_s, false);
    load({k});
    CharacterVisibilitySheet* sheet = openSheet(k);
    ASSERT_TRUE(sheet->showsAiRow());
    gateAnswer_ = false;
    sheet->aiSwitch()->click();
    ASSERT_TRUE(spinUntil([&] { return gateAsks_ == 1; }));
    // The gate has been asked by now; this leaves time for an update that should not follow the
    // refusal.
    QTest::qWait(30);
    EXPECT_TRUE(store_.calls.isEmpty()) << "the gate refused: nothing sent";
    EXPECT_FALSE(sheet->aiSwitch()->isChecked());
    gateAnswer_ = true;
    sheet->aiSwitch()->click();
    ASSERT_TRUE(spinUntil([&] { return store_.calls.contains(u"update:k1 ai=on"_s); }));
    // The store does not apply the update it recorded, so list is changed by hand; a later read
    // would otherwise bring back the character with AI off.
    store_.list = {character(u"k1"_s, u"owner"_s, true)};
    // The next click toggles whatever is shown, so it means "off" only once the switch is on.
    ASSERT_TRUE(spinUntil([&] { return sheet->aiSwitch()->isChecked(); }));
    sheet->aiSwitch()->click();
    ASSERT_TRUE(spinUntil([&] { return store_.calls.contains(u"update:k1 ai=off"_s); }));
    // The two asks are the refused and the accepted attempt to turn it on.
    EXPECT_EQ(gateAsks_, 2) << "turning off asks nothing";

    // Someone without rights: the switch only shows, there is no AI row and no removal.
    sheet->doneButton()->click();
    // openSheet returns the sheet on top, so the old one must be gone first or it would be taken
    // for the new one.
    ASSERT_TRUE(sheetGone());
    // Only the first flag differs from the default used above, and that is enough to disable the
    // switch and hide the AI row.
    CharacterVisibilitySheet* other = openSheet(k, {false, false, true});
    EXPECT_FALSE(other->visibilitySwitch()->isEnabled());
    EXPECT_FALSE(other->showsAiRow());
    EXPECT_EQ(other->removeButton(), nullptr);
}

// "Remove from Chat" is an outlined button whose text and outline are in the error colour (the style
// draws such an outline for a button that asks, see the style's test), and the sheet's dividers are
// the theme's thin line (a plain frame line drew a white stroke on a dark sheet).
TEST_F(CharactersTest, TheRemoveButtonIsOutlinedInTheErrorColourAndTheDividersAreTheThemesLine) {
    const ChatCharacter k = character(u"k1"_s, u"owner"_s, true);
    load({k});
    // The callback does nothing and is never run here, since the button is only looked at.
    CharacterVisibilitySheet* sheet = openSheet(k, {true, false, true}, [] {});
    ASSERT_NE(sheet, nullptr);
    QPushButton* remove = sheet->removeButton();
    ASSERT_NE(remove, nullptr);
    QTest::qWait(300);  // the route's way in
    const ZtTokens tokens = zt(sheet);
    EXPECT_EQ(remove->palette().color(QPalette::ButtonText), tokens.colors.danger);
    EXPECT_TRUE(remove->property(ZtStyle::kSideFromInk).toBool());
    const QImage shown = sheet->grab().toImage();
    const QList<QWidget*> dividers = sheet->findChildren<QWidget*>(u"character-sheet-divider"_s);
    ASSERT_EQ(dividers.size(), 2) << "above the AI row and above the removal";
    for (QWidget* line : dividers) {
        ASSERT_TRUE(line->isVisibleTo(sheet));
        // The middle of the line's top edge, in the sheet's coordinates, to match the grabbed
        // image.
        const QPoint at = line->mapTo(sheet, QPoint(line->width() / 2, 0));
        // rgb() leaves out the alpha, so only red, green and blue are compared.
        EXPECT_EQ(shown.pixelColor(at).rgb(), tokens.colors.line.rgb());
    }
}

TEST_F(CharactersTest, TheAiLimitComesBeforeTheAgeGateAndTheSelectionSendsAddThenRemove) {
    const QString id = newChat();
    // Opening the page fetches the chat from the repository, so the characters are loaded under
    // that same id.
    chatId_ = id;
    QList<ChatCharacter> nineteen;
    for (int i = 0; i < 19; ++i) {
        nineteen.append(character(u"ai%1"_s.arg(i), u"owner"_s, true));
    }
    load(nineteen);
    ChatSettingsContent* page = openPage(id);
    // The gate refuses by default, so the call ends there and adds nothing; the count of asks
    // shows how far it got.
    await(page->addAiCharacter());
    EXPECT_EQ(gateAsks_, 1) << "19: on to the age gate";
    load(nineteen + QList<ChatCharacter>{character(u"ai19"_s, u"owner"_s, true)});
    await(page->addAiCharacter());
    EXPECT_EQ(gateAsks_, 1) << "20: the limit, no gate";
    EXPECT_TRUE(window_.said().contains(
        u"This chat already has 20 AI characters, the most it can have. Remove one to add another."_s));

    load({character(u"mine1"_s, u"owner"_s), character(u"theirs"_s, u"someone"_s),
          character(u"mine2"_s, u"owner"_s)});
    store_.calls.clear();
    // Compared with the three loaded characters, this drops mine1, keeps theirs and mine2, and
    // brings in new1.
    answer_ = QStringList{u"theirs"_s, u"mine2"_s, u"new1"_s};
    await(page->addCharacter());
    EXPECT_EQ(picked_, (QStringList{u"mine1"_s, u"theirs"_s, u"mine2"_s}))
        << "every chat character is chosen";
    // Waiting for both calls before comparing lets the next check cover their order as well as
    // their content.
    ASSERT_TRUE(spinUntil([&] { return store_.calls.size() == 2; }));
    EXPECT_EQ(store_.calls, (QStringList{u"add:new1"_s, u"remove:mine1"_s}));
}

TEST_F(CharactersTest, ClearedInstructionsStayClearedAfterAReload) {
    const QString id = newChat();
    world().characters[id] = QJsonArray{QJsonObject{{"character_id"_L1, u"k1"_s},
                                                    {"owner_id"_L1, u"owner"_s},
                                                    {"is_ai"_L1, true},
                                                    {"added_at"_L1, 1000},
                                                    {"ai_prompt"_L1, u"Be bold"_s}}};
    // A null QString is still a given value and is sent as an empty string, while the two nullopt
    // arguments add no key. The exact body check below holds both to that.
    await(chats_->updateCharacter(id, u"k1"_s, QString(), std::nullopt, std::nullopt));
    EXPECT_EQ(lastBody(u"PUT"_s, chatPath(u"/chats/"_s + id + u"/characters/k1"_s)),
              (QJsonObject{{"ai_prompt"_L1, u""_s}}));
    const QList<ChatCharacter> again = await(chats_->getChatCharacters(id));
    ASSERT_EQ(again.size(), 1);
    // Accepts a missing prompt as well as an empty one, since both mean there are no instructions.
    EXPECT_TRUE(again.first().aiPrompt.value_or(QString()).isEmpty());
}

}  // namespace
}  // namespace zt
