// The whole application against the stand-in, in a real window, walked screen by screen in Japanese
// (the questions of a first sign-in among them):
// once started in Japanese (the account chose it in an earlier run), once started in English and
// switched to Japanese at run time while each screen is open. On every screen each text a person can
// read (drawn texts of widgets and painters, tool tips, placeholders, accessible names, menu entries;
// see ShownTexts) is looked up among the English texts of the catalogue: one whose Japanese text
// differs may not be shown.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QTest>
#include <functional>
#include <iostream>
#include <memory>

#include "core/ai_consent/ai_features_views.h"
#include "core/content_filter/content_filter_service.h"
#include "core/content_filter/content_filter_views.h"
#include "core/locale/locale_cubit.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/widgets/painted_list.h"
#include "features/auth/presentation/sign_in_screen.h"
#include "features/auth/presentation/sign_up_screen.h"
#include "features/auth/presentation/widgets/auth_form.h"
#include "features/auth/presentation/widgets/terms_checkbox.h"
#include "features/character/presentation/form/character_form_screen.h"
#include "features/chat/presentation/pane/chats_tab.h"
#include "features/chat/presentation/screens/chat_detail_screen.h"
#include "features/chat/presentation/settings/chat_settings_screen.h"
#include "features/chat/presentation/widgets/hold_menu_page.h"
#include "features/chat/presentation/widgets/message_list_view.h"
#include "features/chat/presentation/widgets/reply_preview.h"
#include "features/cosmetics/presentation/customize_screen.h"
#include "features/home/main_navigation_screen.h"
#include "features/notifications/presentation/notification_settings_screen.h"
#include "features/profile/presentation/help_about_screens.h"
#include "features/profile/presentation/language_settings_screen.h"
#include "features/profile/presentation/limits_screen.h"
#include "features/profile/presentation/more_settings_screen.h"
#include "features/profile/presentation/purchase_credits_screen.h"
#include "features/rewards/presentation/earn_credits_screen.h"
#include "features/shop/presentation/shop_screen.h"
#include "features/world/presentation/chat_detail_sheet.h"
#include "features/world/presentation/world_screen.h"
#include "host/shown_texts.h"
#include "l10n/app_localizations_index.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/chats_state.h"
#include "testing/fake_service/messages_state.h"
#include "testing/fake_service/profile_preferences_state.h"
#include "tests/integration/transport_test_support.h"
#include "tests/integration/whole_app_fixture.h"

namespace zt {
namespace {

using namespace Qt::Literals::StringLiterals;
using zt::testing::spinUntil;

// The English texts that Japanese says otherwise, each with its key.
QHash<QString, QString> englishOnlyTexts(const AppLocalizations& en, const AppLocalizations& other) {
    // Maps the simplified English text to its catalogue key, so a hit can name the key to look up.
    // If two keys share one English text, the later insert wins and its name is the one reported.
    QHash<QString, QString> english;
    QSet<QString> theirs;
    for (const l10n::PlainKey& key : l10n::plainKeys()) {
        // simplified() trims the ends and folds line breaks and runs of spaces into one space, on
        // both sides, so a difference in spacing alone does not count as a translation.
        const QString a = (en.*key.get)().simplified();
        const QString b = (other.*key.get)().simplified();
        // Collected for equal pairs too. If one key reads "Chat" in both languages and another has
        // "Chat" in English but a different Japanese text, this set holds "Chat" and the loop at
        // the end takes it out again.
        theirs.insert(b);
        if (a != b && !a.isEmpty()) {
            english.insert(a, QString::fromLatin1(key.name));
        }
    }
    // Texts made from values: the counts and names the walk's screens show.
    for (int n = 0; n <= 3; ++n) {
        // These texts need arguments, so they are not among the plain keys and are entered by hand
        // for the values the seeded data can produce. Unlike the plain keys, they go in without a
        // comparison with the other language.
        english.insert(en.chatCharacterCount(n), u"chatCharacterCount"_s);
    }
    // Starts at 1, unlike the loop above. The seeded Harbour chat has two channels, which n = 2
    // covers; seeding more than three would need a higher bound here.
    for (int n = 1; n <= 3; ++n) {
        english.insert(en.channelGroupMainAndChannels(n), u"channelGroupMainAndChannels"_s);
        english.insert(en.threadGroupMainAndThreads(n), u"threadGroupMainAndThreads"_s);
    }
    // The title has to match the seeded chat in seed(): the lookup compares whole texts, so
    // renaming Tavern there without changing it here would let the English card text pass
    // unnoticed.
    english.insert(en.joinRequestWantsToJoinChat(u"Tavern"_s), u"joinRequestWantsToJoinChat"_s);
    english.insert(en.chatsEmptyBrowseWorld(en.world()), u"chatsEmptyBrowseWorld"_s);
    // The language page names each language in itself.
    english.remove(en.languageEnglish());
    // A text Japanese also uses as it stands (a brand word, a code) is no sign of English.
    for (const QString& same : theirs) {
        // Removing a text that is not in the table does nothing, so the whole set can be run
        // through without a check.
        english.remove(same);
    }
    return english;
}

// The owner name the chat model gives a listing without a usable one: a value of the data, not
// read from the catalogue.
const QSet<QString> kModelWords{u"unknown"_s};

// Fixture for both tests. A test seeds the service, starts the app, walks the signed-out steps,
// signs in through the form and walks the signed-in steps; walk() gathers what it finds in left_,
// and expectNothingEnglish() judges it once at the end, so one run reports the leftovers of many
// screens together.
class LanguageWalkAppTest : public zt::testing::WholeAppTest {
protected:
    // One stop of the walk. Steps run in list order and may build on the one before: the hold menu
    // needs the open chat, and the reply step needs the open hold menu. That is why some have an
    // empty close.
    struct Step {
        const char* screen;
        std::function<bool()> open;   // shows the screen; false when it did not come
        std::function<void()> close;  // leaves it for the next step
    };

    void SetUp() override {
        WholeAppTest::SetUp();
        // Built from the two catalogues directly, not from the app's current language, so the
        // table is the same whichever language the test starts in.
        english_ = englishOnlyTexts(*lookupAppLocalizations(u"en"), *lookupAppLocalizations(u"ja"));
    }

    // Fills the service's state for the signed-in user and remembers the two chat ids the steps
    // need. It reads user_, so the base SetUp must have run, and the tests call it before
    // startApp().
    void seed() {
        // Ten minutes ago, in whole seconds. The preferences document below wants milliseconds and
        // multiplies by 1000.
        const qint64 at = QDateTime::currentSecsSinceEpoch() - 600;
        auto& chats = service_.state<fake::ChatsState>();
        QJsonObject tavern = fake::chats::newChat(chats, user_->sub, u"Tavern"_s, at);
        fake::chats::addMember(tavern, u"bob"_s, at);
        // Agrees with the single message m1 stored for this chat further down; change both
        // together.
        tavern.insert("message_count"_L1, 1);
        tavernId_ = tavern.value("chat_id"_L1).toString();
        // Stored after the edits, because a QJsonObject is a value: inserting into the local
        // object later would not reach the stored copy.
        chats.chats[tavernId_] = tavern;
        // A chat with two channels: its group row counts them.
        QJsonObject harbour = fake::chats::newChat(chats, user_->sub, u"Harbour"_s, at);
        const QString harbourId = harbour.value("chat_id"_L1).toString();
        chats.chats[harbourId] = harbour;
        for (const char* name : {"yard", "gate"}) {
            QJsonObject channel =
                fake::chats::newChat(chats, user_->sub, u"Harbour #"_s + QLatin1String(name), at);
            // The parent_id ties the channel to Harbour. The position follows from the first
            // letter: "yard" gets 0 and "gate" gets 1, so another name added to the loop would
            // also get 1 unless it starts with y.
            channel.insert("channel"_L1, QJsonObject{{"parent_id"_L1, harbourId},
                                                     {"name"_L1, QLatin1String(name)},
                                                     {"access"_L1, u"open"_s},
                                                     {"position"_L1, name[0] == 'y' ? 0 : 1}});
            chats.chats[channel.value("chat_id"_L1).toString()] = channel;
        }
        // Owned by someone else and marked discoverable and public, in contrast to the chats
        // above, which belong to the test user. The World step opens its detail sheet by the id
        // kept here.
        QJsonObject lighthouse = fake::chats::newChat(chats, u"user_keeper"_s, u"The Lighthouse"_s, at);
        lighthouse.insert("description"_L1, u"Someone keeps lighting the lamp."_s);
        lighthouse.insert("settings"_L1, QJsonObject{{"discoverable"_L1, true},
                                                     {"is_public"_L1, true},
                                                     {"language"_L1, u"en"_s},
                                                     {"genre"_L1, u"mystery"_s}});
        lighthouseId_ = lighthouse.value("chat_id"_L1).toString();
        chats.chats[lighthouseId_] = lighthouse;
        // The entry carries its own chat title and inviter name; chat_far itself is not added to
        // the chats here.
        chats.invitations.append(QJsonObject{{"invitation_id"_L1, u"inv1"_s},
                                             {"chat_id"_L1, u"chat_far"_s},
                                             {"invited_user_id"_L1, user_->sub},
                                             {"inviter_user_id"_L1, u"user_keeper"_s},
                                             {"inviter_username"_L1, u"keeper"_s},
                                             {"chat_title"_L1, u"Far Shore"_s},
                                             {"status"_L1, u"pending"_s},
                                             {"created_at"_L1, at}});
        // In a join request the invited user is the one who asks and the inviter is the chat's
        // owner. Here the test user asks to join The Lighthouse; in the next request the roles are
        // turned round, with cleo asking and the test user owning the chat.
        chats.joinRequests.append(QJsonObject{{"chat_id"_L1, lighthouseId_},
                                              {"invited_user_id"_L1, user_->sub},
                                              {"invited_username"_L1, u"ann"_s},
                                              {"inviter_user_id"_L1, u"user_keeper"_s},
                                              {"chat_title"_L1, u"The Lighthouse"_s},
                                              {"status"_L1, u"pending"_s},
                                              {"created_at"_L1, at},
                                              {"message"_L1, u"May I?"_s}});
        // Someone asks to join the user's own chat: the list shows the request as a card.
        chats.joinRequests.append(QJsonObject{{"chat_id"_L1, tavernId_},
                                              {"invited_user_id"_L1, u"user_cleo"_s},
                                              {"invited_username"_L1, u"cleo"_s},
                                              {"inviter_user_id"_L1, user_->sub},
                                              {"chat_title"_L1, u"Tavern"_s},
                                              {"status"_L1, u"pending"_s},
                                              {"created_at"_L1, at - 3 * 86400}});
        // AI features on: the character form shows its draft card with its price.
        service_.state<fake::ProfilePreferencesState>().documents[user_->sub] = {
            {"ai_features"_L1, true}, {"ai_features_updated_at"_L1, at * 1000}};
        // Replaces the message list of Tavern with one message from bob, one minute after the chat
        // was made. The hold menu step finds its bubble by the id m1.
        service_.state<fake::MessagesState>().chats[tavernId_] = {
            QJsonObject{{"message_id"_L1, u"m1"_s},
                        {"chat_id"_L1, tavernId_},
                        {"user_id"_L1, u"bob"_s},
                        {"username"_L1, u"bob"_s},
                        {"content"_L1, u"The lanterns swing as the tide comes in."_s},
                        {"message_type"_L1, u"ic"_s},
                        {"edited"_L1, true},
                        {"created_at"_L1, at + 60}}};
    }

    // The condition is never true, so this spins for the full time given. It is for changes that
    // have no state to wait on, such as a repaint after a language switch.
    static void settle(int ms = 400) {
        spinUntil([] { return false; }, ms);
    }
    // Null until the main screen exists; signInThroughTheForm() waits on exactly that. Helpers
    // that call main() belong after the sign-in.
    MainNavigationScreen* main() { return MainNavigationScreen::globalKey(); }
    Navigator* root() { return app() ? app()->navigator() : nullptr; }
    // Searches the whole widget tree under the window at the moment of the call. isVisible() is
    // false when a parent is hidden, so pages that are hidden with their container are passed
    // over. With several visible matches the first one found is returned, and null when there is
    // none.
    template <typename T>
    T* shown() {
        for (T* w : view().findChildren<T*>()) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    // The same search narrowed by object name, which does not change with the language, so buttons
    // are found in English and Japanese alike.
    template <typename T>
    T* shown(const QString& name) {
        for (T* w : view().findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    template <typename T>
    bool comes() {
        // Waits up to ten seconds for a visible widget of the type and gives false when the time
        // runs out.
        return spinUntil([&] { return shown<T>() != nullptr; }, 10000);
    }
    void pop() {
        // Depth 1 is the bottom page, which has to stay. At that depth this only waits, so a step
        // whose open() failed can still run its close.
        if (root() && root()->depth() > 1) {
            root()->pop();
        }
        settle();
    }
    // Leaves the questions of a first start (AI features, notifications) aside.
    void dismissQuestions() {
        // Pops from the top until a page is on top or one route is left. With a page and two
        // dialogs above it, two dialogs go and the page stays.
        while (Navigator* r = root()) {
            if (r->depth() <= 1 || r->top()->kind() == Route::Kind::page) {
                break;
            }
            // The navigator is asked again on each round, and the pause lets a follow-up question
            // appear so that the next round sees it.
            r->pop();
            settle(200);
        }
    }
    // Opens a page with its own open(), from the profile tab.
    template <typename Task>
    bool openPage(Task task) {
        // The handle is kept in pending_ because the page stays open after this function has
        // returned; a handle held locally would be gone by then.
        pending_.append(zt::testing::start(std::move(task)));
        settle(800);
        // Tells only that something lies above the bottom page, not which page it is, so the step
        // before must have gone back to depth 1.
        return root() && root()->depth() > 1;
    }
    // Opens a dialog over the main screen.
    bool openDialog(Route::Builder builder) {
        // Compared with the depth beforehand, not with 1, so this also works over an already open
        // page. The wait ends as soon as one more route is there.
        const int below = root() ? root()->depth() : 0;
        showAppDialog(main(), std::move(builder));
        return spinUntil([&] { return root() && root()->depth() > below; }, 5000);
    }
    // The tab holds several painted lists, so the right one is picked by its content: the one
    // whose model knows Tavern's row key. Null while the tab or the row is not there yet, which is
    // why the first signed-in step polls it.
    PaintedList* chatRows() {
        ChatsTab* tab = view().findChild<ChatsTab*>();
        if (!tab) {
            return nullptr;
        }
        for (PaintedList* l : tab->list()->findChildren<PaintedList*>()) {
            if (l->model() && l->model()->indexOf(u"chat-row-"_s + tavernId_) >= 0) {
                return l;
            }
        }
        return nullptr;
    }
    // Left opens the chat, right opens the row's menu. Without the list it does nothing, and the
    // caller notices through its own wait running out.
    void clickRow(Qt::MouseButton button) {
        PaintedList* rows = chatRows();
        if (rows == nullptr) {
            return;
        }
        // Row rectangles come from the layout, so it is brought up to date before the click point
        // is worked out from them.
        rows->layoutNow();
        QTest::mouseClick(
            rows->viewport(), button, {},
            rows->rowRect(rows->model()->indexOf(u"chat-row-"_s + tavernId_)).center().toPoint());
    }
    void tab(AppTab which) {
        // The enum value serves as the tab index, so the order of AppTab has to agree with the
        // order of the tabs.
        main()->switchToTab(static_cast<int>(which));
        settle(600);
        // A tab may bring up a question of its own; left open, it would lie over the screen to be
        // read and be counted with it.
        dismissQuestions();
    }

    QList<Step> signedOutSteps() {
        return {
            {"sign-in",
             [this] { return spinUntil([&] { return qobject_cast<SignInScreen*>(app()->home()); }); }, [] {}},
            {"sign-up",
             [this] {
                 // Needs the sign-in screen in front, which the step before has waited for.
                 QTest::mouseClick(shown<QAbstractButton>(u"sign-in-create"_s), Qt::LeftButton);
                 return comes<SignUpScreen>();
             },
             [this] { pop(); }},
        };
    }

    // Drives the real form through its widgets and not through labels, so it works the same in
    // both languages. A failed ASSERT leaves this helper only, not the test that called it.
    void signInThroughTheForm() {
        auto* page = qobject_cast<SignInScreen*>(app()->home());
        ASSERT_NE(page, nullptr);
        // Fields and checkbox are filled before the click, because the click submits the form as
        // it stands.
        page->emailField()->edit()->insert(user_->email);
        page->passwordField()->edit()->insert(password());
        page->terms()->setChecked(true);
        page->signInButton()->click();
        // A longer wait than elsewhere, since the sign-in and the start of the main screen both
        // have to finish.
        ASSERT_TRUE(spinUntil([&] { return main() != nullptr; }, 20000));
        // The questions come up after the main screen, so dismissing them at once could miss them.
        // Later steps open two such questions on purpose, to have their texts read as well.
        settle(600);
        dismissQuestions();
    }

    QList<Step> signedInSteps() {
        return {
            {"chat list with sections and rows",
             [this] {
                 tab(AppTab::chats);
                 // Rows arrive after the tab is shown, so the list is polled until Tavern's row is
                 // in a model.
                 const bool found = spinUntil([&] { return chatRows() != nullptr; }, 10000);
                 if (!found) {
                     // For the failure log: one entry per painted list with the row keys it does
                     // hold, which shows whether the list was empty or just lacked this row. A
                     // list without a model gives an empty line.
                     for (PaintedList* l : view().findChildren<PaintedList*>()) {
                         QStringList keys;
                         for (qsizetype i = 0; l->model() && i < l->model()->size(); ++i) {
                             keys.append(l->model()->at(i).key);
                         }
                         ADD_FAILURE()
                             << l->objectName().toStdString() << ": " << keys.join(u' ').toStdString();
                     }
                 }
                 return found;
             },
             [] {}},
            {"a chat with its composer",
             [this] {
                 clickRow(Qt::LeftButton);
                 return spinUntil(
                     [&] {
                         // The screen can be visible before its messagesBloc exists; waiting for
                         // both keeps the next step from reaching into a half-built chat.
                         auto* chat = shown<ChatDetailScreen>();
                         return chat && chat->messagesBloc();
                     },
                     10000);
             },
             [] {}},
            {"the hold menu of a message",
             [this] {
                 ChatDetailScreen* chat = shown<ChatDetailScreen>();
                 // The bubble's rectangle is empty until m1 is loaded and laid out, and an empty
                 // one would give no point to press.
                 if (!chat ||
                     !spinUntil([&] { return !chat->listView()->bubbleBoundary(u"m1"_s).rect.isEmpty(); })) {
                     return false;
                 }
                 MessageListView* list = chat->listView();
                 // The bubble is measured in the coordinates of the message list, while the event
                 // goes to the inner viewport, so the point is mapped from one to the other.
                 const QPoint at = list->list().viewport()->mapFrom(
                     list, list->bubbleBoundary(u"m1"_s).rect.center().toPoint());
                 QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                         list->list().viewport()->mapToGlobal(at));
                 // sendEvent() delivers before it returns, so the event can live on the stack.
                 QCoreApplication::sendEvent(list->list().viewport(), &event);
                 // A progress of 1 means the menu has fully opened; reading earlier could catch it
                 // part way.
                 return spinUntil(
                     [&] { return shown<HoldMenuPage>() && shown<HoldMenuPage>()->progress() >= 1; });
             },
             [] {}},
            {"the composer replying to a message",
             [this] {
                 // The hold menu's reply entry, in the language shown now.
                 const QString reply = AppLocalizations::of(app()).reply();
                 // In the switching walk the language is back in English by now, because walk()
                 // resets it before the next step opens. The label read above therefore matches
                 // the menu's entry in both walks.
                 HoldMenuPage* menu = shown<HoldMenuPage>();
                 QPushButton* entry = nullptr;
                 // Without a menu the loop runs over an empty list and entry stays null, which
                 // leads into the failure branch.
                 for (QPushButton* b : menu ? menu->findChildren<QPushButton*>() : QList<QPushButton*>{}) {
                     if (b->text() == reply) {
                         entry = b;
                     }
                 }
                 if (entry == nullptr) {
                     // This step's close is empty, so on failure the menu is taken down here;
                     // otherwise it would cover the screens that follow.
                     pop();
                     return false;
                 }
                 entry->click();
                 return spinUntil([&] { return shown<ReplyPreview>() != nullptr; });
             },
             [] {}},
            {"chat settings",
             [this] {
                 // Uses the chat list again while the chat from the earlier steps is still open.
                 clickRow(Qt::RightButton);
                 QPushButton* entry = nullptr;
                 // The lambda assigns entry while it tests it, so once the wait succeeds entry
                 // points to the visible button.
                 if (!spinUntil(
                         [&] { return (entry = shown<QPushButton>(u"chat-hold-settings"_s)) != nullptr; })) {
                     return false;
                 }
                 QTest::mouseClick(entry, Qt::LeftButton);
                 return comes<ChatSettingsScreen>();
             },
             [this] { pop(); }},
            {"World with a chat's detail sheet",
             [this] {
                 tab(AppTab::world);
                 WorldScreen* world = shown<WorldScreen>();
                 if (!world || world->feedTabs().isEmpty()) {
                     return false;
                 }
                 // The request is put together by hand from the seeded values, so the sheet can
                 // open without a matching card being found in the feed. The requested flag agrees
                 // with the pending request in seed().
                 ChatDetailRequest request;
                 request.chat.chatId = lighthouseId_;
                 request.chat.title = u"The Lighthouse"_s;
                 request.chat.description = u"Someone keeps lighting the lamp."_s;
                 request.requested = true;
                 // The sheet's task is started without waiting for its result; the wait below
                 // watches the sheet itself.
                 async::detach(ChatDetailSheet::show(main(), request), u"LanguageWalk"_s);
                 // Waits for loading to end as well, so the texts that come with the loaded
                 // details are read too.
                 return spinUntil(
                     [&] { return shown<ChatDetailSheet>() && !shown<ChatDetailSheet>()->loading(); }, 10000);
             },
             [this] { pop(); }},
            {"Friends", [this] { return tab(AppTab::friends), true; }, [] {}},
            {"Characters with the form",
             [this] {
                 tab(AppTab::characters);
                 QAbstractButton* add = nullptr;
                 if (!spinUntil(
                         [&] { return (add = shown<QAbstractButton>(u"new-character-fab"_s)) != nullptr; })) {
                     return false;
                 }
                 add->click();
                 return comes<CharacterFormScreen>();
             },
             [this] { pop(); }},
            {"Profile", [this] { return tab(AppTab::profile), true; }, [] {}},
            // The questions of a first sign-in, asked over the main screen.
            {"the AI features question",
             [this] { return openDialog([this] { return new AiFeaturesChoiceDialog(main()); }); },
             [this] { pop(); }},
            {"the content filter question",
             [this] {
                 // Without the service the step reports that it did not open, instead of following
                 // a null pointer.
                 ContentFilterService* filter = locator::find<ContentFilterService>();
                 return filter != nullptr &&
                        openDialog([this, filter] { return new ContentFilterChoiceDialog(*filter, main()); });
             },
             [this] { pop(); }},
            {"more settings", [this] { return openPage(MoreSettingsScreen::open(main())); },
             [this] { pop(); }},
            {"notification settings", [this] { return openPage(NotificationSettingsScreen::open(main())); },
             [this] { pop(); }},
            {"language",
             [this] { return openPage(LanguageSettingsScreen::open(main(), app()->localeCubit())); },
             [this] { pop(); }},
            {"help and feedback", [this] { return openPage(HelpFeedbackScreen::open(main())); },
             [this] { pop(); }},
            {"about", [this] { return openPage(AboutScreen::open(main())); }, [this] { pop(); }},
            {"limits", [this] { return openPage(LimitsScreen::open(main())); }, [this] { pop(); }},
            {"buy credits", [this] { return openPage(PurchaseCreditsScreen::open(main())); },
             [this] { pop(); }},
            {"earn credits", [this] { return openPage(EarnCreditsScreen::open(main())); }, [this] { pop(); }},
            {"shop", [this] { return openPage(ShopScreen::open(main(), u"profile"_s)); }, [this] { pop(); }},
            {"customize", [this] { return openPage(openCustomizeScreen(main())); }, [this] { pop(); }},
        };
    }

    // Walks the steps; with `switchEach`, each screen is opened in English and the language is
    // switched to Japanese while it is open (and back before it is left).
    void walk(const QList<Step>& steps, bool switchEach) {
        // In the switching walk each round begins and ends in English: the switch to Japanese
        // comes after opening and is undone before close, so texts fixed at construction show up
        // as leftovers.
        for (const Step& step : steps) {
            SCOPED_TRACE(step.screen);
            const bool opened = step.open();
            // EXPECT and not ASSERT, so a screen that fails to open is reported and the walk still
            // goes on to the others.
            EXPECT_TRUE(opened) << step.screen << " did not open";
            settle(500);
            if (switchEach) {
                // The screen is already built at this point, so what turns Japanese now does so by
                // reacting to the change.
                app()->localeCubit().setLocale(u"ja"_s);
                settle(500);
            }
            // Without this check, English texts in an English app would be listed as leftovers. A
            // failure ends this walk, and only the steps finished before it have been read.
            ASSERT_EQ(AppLocalizations::of(app()).localeName(), u"ja"_s);
            walked_.append(QString::fromLatin1(step.screen));
            // Reads the whole window, not just the step's own screen, so a text may also belong to
            // something beside or beneath it.
            for (const QString& text : zt::host::ShownTexts::in(&view())) {
                // A text counts when it equals a table entry as a whole; an English word inside a
                // longer text does not. The second test keeps the first sighting, so a text
                // present on ten screens gives one line.
                if (english_.contains(text) && !left_.contains(text)) {
                    // The line holds the step, the text in quotes and the catalogue key in
                    // brackets, which is enough to find the widget and the entry.
                    left_.insert(text, QString::fromLatin1(step.screen) + u": \""_s + text + u"\" ("_s +
                                           english_.value(text) + u')');
                }
            }
            if (switchEach) {
                app()->localeCubit().setLocale(u"en"_s);
                settle(300);
            }
            // Runs after a failed open too, so that a page which came up late is not left for the
            // next step.
            step.close();
        }
    }

    // Nothing English but what `known` lists (values of the data, not catalogue texts).
    void expectNothingEnglish(const QSet<QString>& known = {}) {
        QStringList lines;
        QStringList stillKnown;
        // The list of known words is compared with the catalogue key, not with the shown text: the
        // text leads to its key through english_, and the key "unknown" is what kModelWords names.
        for (auto it = left_.cbegin(); it != left_.cend(); ++it) {
            (known.contains(english_.value(it.key())) ? stillKnown : lines).append(it.value());
        }
        // A QHash has no fixed order, so the lines are sorted to make two runs comparable.
        lines.sort();
        EXPECT_TRUE(lines.isEmpty()) << "walked: " << walked_.join(u", "_s).toStdString()
                                     << "\nstill English:\n"
                                     << lines.join(u'\n').toStdString();
        // Known leftovers are printed but do not fail the test, so they stay in sight.
        if (!stillKnown.isEmpty()) {
            stillKnown.sort();
            std::cout << "still English, known:\n" << stillKnown.join(u'\n').toStdString() << std::endl;
        }
    }

    // English text to catalogue key, filled in SetUp and not changed afterwards.
    QHash<QString, QString> english_;
    QHash<QString, QString> left_;  // text → where it was seen first
    // Steps whose texts were read, in order; the failure message shows from it how far the walk
    // came.
    QStringList walked_;
    QString tavernId_;
    QString lighthouseId_;
    // Handles of the page tasks started by openPage(), kept until the fixture goes.
    QList<std::shared_ptr<zt::testing::Pending<void>>> pending_;
};

TEST_F(LanguageWalkAppTest, StartedInJapaneseEveryMainScreenShowsNoEnglishText) {
    // Seeded before the start, so the data is there when the app first asks for it.
    seed();
    // The account chose Japanese in an earlier run; its session has ended since.
    preferences_->setString(u"cached_user_id"_s, user_->sub);
    // The language is stored per account, so the cached user id above and this key must name the
    // same user. Both are written before startApp(), and the first walk expects Japanese on the
    // sign-in screen already.
    preferences_->setString(LocaleCubit::keyFor(user_->sub), u"ja"_s);
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1300, 900);
    // The window must really be shown: shown() goes by isVisible(), which is false for the
    // children of a hidden window.
    view().show();
    QApplication::setActiveWindow(&view());
    // No switching here: the screens are built in Japanese from the start, so this walk finds
    // texts that bypass the catalogue or were left untranslated on a path of their own.
    walk(signedOutSteps(), false);
    signInThroughTheForm();
    walk(signedInSteps(), false);
    expectNothingEnglish(kModelWords);
}

TEST_F(LanguageWalkAppTest, SwitchedFromEnglishWhileOpenEveryMainScreenShowsNoEnglishText) {
    seed();
    startApp();
    ASSERT_NE(app(), nullptr) << "the start failed";
    view().resize(1300, 900);
    view().show();
    QApplication::setActiveWindow(&view());
    // No language is stored in this test. The check makes sure the walk truly starts from English;
    // starting in Japanese, the first switch would change nothing and prove nothing.
    ASSERT_EQ(AppLocalizations::of(app()).localeName(), u"en"_s);
    walk(signedOutSteps(), true);
    // Signing in happens in English, since the walk before it switched back after its last step.
    signInThroughTheForm();
    walk(signedInSteps(), true);
    expectNothingEnglish(kModelWords);
}

}  // namespace
}  // namespace zt
