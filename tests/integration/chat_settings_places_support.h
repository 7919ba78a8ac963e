#pragma once
// The fixture of the channels and threads tests of the chat settings: the stand-in with a main chat
// of the caller's (Tess and Amy in it), channels and threads seeded on it, settings pages pushed as
// the chat list does, and standalone channels and threads sections whose dialogs answer as told.

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/navigation/navigator.h"
#include "core/services/connectivity_service.h"
#include "core/services/testing/fake_reachability_source.h"
#include "core/services/websocket_service.h"
#include "core/widgets/controls_test_support.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/chat_channels.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/channels/channel_settings_links.h"
#include "features/chat/presentation/channels/channel_tiles.h"
#include "features/chat/presentation/channels/channels_settings_section.h"
#include "features/chat/presentation/cubit/chat_participants_cubit.h"
#include "features/chat/presentation/settings/chat_settings_content.h"
#include "features/chat/presentation/settings/chat_settings_parts.h"
#include "features/chat/presentation/settings/chat_threads_section.h"
#include "features/chat/roles/data/chat_roles_store.h"
#include "features/chat/roles/data/roles_service.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "libs/async/detach.h"
#include "libs/locator/locator.h"
#include "testing/fake_service/chats_routes_support.h"
#include "testing/fake_service/realtime_state.h"
#include "testing/support/test_support.h"
#include "tests/integration/chat_test_support.h"

namespace zt::testing {

using namespace Qt::Literals::StringLiterals;

// Characters play no part in these tests: reads finish at once with an empty list, and writes are
// accepted and dropped.
class NoCharacters : public ChatCharactersRepository {
public:
    QCoro::Task<QList<ChatCharacter>> getChatCharacters(QString) override {
        co_return QList<ChatCharacter>();
    }
    QCoro::Task<QList<ChatCharacter>> getCachedCharacters(QString) override {
        co_return QList<ChatCharacter>();
    }
    QCoro::Task<void> addCharactersToChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> removeCharactersFromChat(QString, QStringList) override { co_return; }
    QCoro::Task<void> updateCharacter(QString, QString, ChatCharacter::Changes) override { co_return; }
    QCoro::Task<void> addAiCharacterToChat(QString, QString, std::optional<QString>) override { co_return; }
};

// Remembers nothing: each load gives a default value whatever was saved before, so no test can
// affect the next through it.
class PlainSelection : public CharacterSelectionRepository {
public:
    bool remembersSpeaker() const override { return false; }
    Speaker loadSpeaker(const QString&) const override { return {}; }
    void saveSpeaker(const QString&, const Speaker&) override {}
    QStringList loadRecentOrder(const QString&) const override { return {}; }
    void saveRecentOrder(const QString&, const QStringList&) override {}
    void setRemembersSpeaker(bool) override {}
};

class ChannelsAndThreadsTest : public ChatServiceFixture {
protected:
    void SetUp() override {
        // The base goes first, since the lines below use its chats_, http_ and tokens_.
        ChatServiceFixture::SetUp();
        me_ = fake::userOfToken(tokens_.token);
        repository_ = std::make_unique<ChatRepository>(*chats_);
        world_ = std::make_unique<WorldService>(*http_);
        connectivity_ = std::make_unique<ConnectivityService>(std::make_unique<FakeReachabilitySource>());
        // The socket takes connectivity_ by reference, so that one is made before it.
        socket_ = std::make_unique<WebSocketService>(tokens_, *connectivity_, nullptr, nullptr,
                                                     WebSocketService::Options{&clock_, nullptr, {}});
        // The deleter does nothing because chats_ keeps the ownership; the locator only borrows
        // the service, and TearDown unregisters it while it is still alive.
        locator::locator().registerSingleton<ChatService>(
            std::shared_ptr<ChatService>(chats_.get(), [](auto*) {}));
        locator::locator().registerSingleton<WorldService>(
            std::shared_ptr<WorldService>(world_.get(), [](auto*) {}));
        // The switches are shared by the whole process, so a value set here lasts until TearDown
        // turns it off again.
        RolesSwitch::on().setValue(true);
        ChannelsSwitch::on().setValue(true);
        ThreadsSwitch::on().setValue(true);
        // Called for pages that look up their own sources, which then get this fixture's services.
        // The lambda captures this and must not outlive the test.
        ChatSettingsPage::sourcesFor() = [this](const QWidget*) { return sources(); };
        ChatSettingsPage::blocsFor() = [this](const QWidget*, const Chat&) {
            ChatSettingsPage::Blocs blocs;
            // The room comes first because the characters bloc is given a reference to it. Moving
            // the unique_ptr out with blocs doesn't move the room itself, so the reference stays
            // good.
            blocs.room = std::make_unique<WebSocketChatRoom>(*socket_);
            blocs.characters = std::make_unique<ChatCharactersBloc>(store_, selection_, *blocs.room);
            return blocs;
        };
        // Needs me_ for the owner, and the seeding of channels and threads needs the mainId_ it
        // returns.
        mainId_ = seedMain();
    }
    void TearDown() override {
        // Takes off routes from the top until only the bottom one, the window's home, is left.
        while (window_.navigator()->depth() > 1) {
            window_.navigator()->removeRoute(window_.navigator()->top());
        }
        // Widgets given to deleteLater() die only when their event is delivered, and no event loop
        // runs after the test. Delivering it here destroys them while the services they use still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The two hooks are put back differently: sourcesFor is emptied, blocsFor gets its default
        // function.
        ChatSettingsPage::sourcesFor() = nullptr;
        ChatSettingsPage::blocsFor() = &ChatSettingsPage::defaultBlocs;
        locator::locator().unregister<ChatService>();
        locator::locator().unregister<WorldService>();
        RolesSwitch::on().setValue(false);
        ChannelsSwitch::on().setValue(false);
        ThreadsSwitch::on().setValue(false);
        // Last, so that the locator lets go of the services before the base cleans up.
        ChatServiceFixture::TearDown();
    }

    // Makes a new set on each call, over the same services and recording fields.
    ChatSettingsSources sources() {
        ChatSettingsSources s;
        s.list.chatService = chats_.get();
        s.list.repository = repository_.get();
        s.list.socket = socket_.get();
        s.list.userId = [this] { return me_; };
        // Checked when the sources are made, so clear withList_ before opening a page; the
        // callback then stays empty. The content of listed_ is read later, on each call, and can
        // change while a page is open.
        if (withList_) {
            s.list.listed = [this] { return listed_; };
        }
        // Events are kept as short texts in the order sent, such as "added:" followed by the
        // chat's id; kinds other than these three are ignored.
        s.list.sendToChats = [this](ChatsEvent event) {
            if (const auto* added = std::get_if<ChatAdded>(&event)) {
                sent_.append(u"added:"_s + added->chat.id);
            } else if (const auto* updated = std::get_if<ChatUpdated>(&event)) {
                sent_.append(u"updated:"_s + updated->chat.id);
            } else if (std::get_if<ChatRefreshRequested>(&event)) {
                sent_.append(u"refresh"_s);
            }
        };
        s.aiFeaturesOn = [] { return false; };
        s.clock = &clock_;
        return s;
    }

    // The caller's chat with Tess and Amy in it.
    QString seedMain() {
        QJsonObject row = fake::chats::newChat(world(), me_, u"Night Watch"_s, 1'700'000'000);
        fake::chats::addMember(row, u"user_tess"_s, 1'700'000'100);
        fake::chats::addMember(row, u"user_amy"_s, 1'700'000'200);
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    // A channel named "lore" gets the title "Night Watch #lore". Tess is in it either way; without
    // withMe the caller is taken out again after newChat, which leaves a channel the caller could
    // still join or ask about, depending on access.
    QString seedChannel(const QString& name, const QString& access, bool withMe) {
        QJsonObject row = fake::chats::newChat(world(), me_, u"Night Watch #"_s + name, 1'700'000'300);
        fake::chats::addMember(row, u"user_tess"_s, 1'700'000'400);
        if (!withMe) {
            fake::chats::removeMember(row, me_);
        }
        // Positions follow the order of seeding: channels_ gives 0 to the first channel, 1 to the
        // second.
        row.insert("channel"_L1, QJsonObject{{"parent_id"_L1, mainId_},
                                             {"name"_L1, name},
                                             {"access"_L1, access},
                                             {"position"_L1, channels_++}});
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    // A thread of the main chat with the caller and `others`, at most `seats` people.
    QString seedThread(int position, const QString& name, const QStringList& others, int seats = 5) {
        // Position 2 passes 1'700'000'502, so threads at different positions also differ in this
        // number.
        QJsonObject row = fake::chats::newChat(world(), me_, u"Night Watch"_s, 1'700'000'500 + position);
        for (const QString& other : others) {
            fake::chats::addMember(row, other, 1'700'000'600);
        }
        QJsonObject from{{"chat_id"_L1, mainId_}, {"title"_L1, u"Night Watch"_s}, {"position"_L1, position}};
        // An unnamed thread has no "name" key, rather than an empty one.
        if (!name.isEmpty()) {
            from.insert("name"_L1, name);
        }
        row.insert("started_from"_L1, from);
        // The caller takes a seat too: with seats at 2 and one other person the thread is full.
        row.insert("max_participants"_L1, seats);
        const QString id = row.value("chat_id"_L1).toString();
        world().chats[id] = row;
        return id;
    }
    // Goes through the repository, so the chat is parsed from the service's answer as in the
    // application, not put together by hand.
    Chat fetch(const QString& id) { return await(repository_->getChat(id)); }
    // A row without started_from yields an empty id and is passed over, which leaves out the main
    // chat and its channels. The map's order means nothing here; threadsFrom has the last word on
    // the result.
    QList<Chat> threadsOfMain() {
        QList<Chat> threads;
        for (const auto& [id, row] : world().chats) {
            if (row.value("started_from"_L1).toObject().value("chat_id"_L1).toString() == mainId_) {
                threads.append(fetch(id));
            }
        }
        return ChatChannels::threadsFrom(threads, mainId_);
    }

    // Pushes the settings page of `chat` as the chat list would.
    ChatSettingsContent* openPage(const Chat& chat) {
        async::detach(openChatSettingsPage(window_.home(), chat, sources().list), u"page"_s);
        // EXPECT, as ASSERT can't be used in a function that returns a value. After a timeout the
        // next line gives null, so the caller should check it.
        EXPECT_TRUE(spinUntil([&] { return topPage() != nullptr; }));
        return topPage() && topPage()->screen() ? topPage()->screen()->content() : nullptr;
    }
    ChatSettingsPage* topPage() const {
        Route* top = window_.navigator()->top();
        return top && top->content() ? qobject_cast<ChatSettingsPage*>(top->content()) : nullptr;
    }
    int settingsPages() const {
        int n = 0;
        for (Route* route : window_.navigator()->routes()) {
            n += route->content() && qobject_cast<ChatSettingsPage*>(route->content()) ? 1 : 0;
        }
        return n;
    }
    // Searches the whole window, pages under the top one included, so a name used on two pages may
    // find the wrong one.
    template <typename W>
    W* find(const QString& name) const {
        return window_.window()->findChild<W*>(name);
    }
    // Built and not hidden (a collapsed section still holds its body).
    bool present(const QString& name) const {
        QWidget* w = find<QWidget>(name);
        // isHidden() asks about the widget's own state only, so a hidden parent doesn't count.
        return w && !w->isHidden();
    }
    // Stricter than present(): isVisibleTo() also needs each parent up to the window not to be
    // hidden.
    bool groupShown(const QString& id) const {
        QWidget* w = find<QWidget>(u"chat-settings-section-"_s + id);
        return w && w->isVisibleTo(window_.window());
    }
    // Counts what the log holds so far, so to check a single action compare the count before and
    // after it.
    int requests(const QString& method, const QString& path) {
        return static_cast<int>(stub_.log().requests(method, chatPath(path)).size());
    }

    // A channels section standing alone in the window.
    ChannelsSettingsSection* section(const Chat& chat, int people = 3) {
        ChannelsSectionServices services;
        services.chatService = chats_.get();
        services.list = sources().list;
        services.openChat = [this](QWidget*, const Chat& chat) { opened_.append(chat.id); };
        services.showPanel = [this](QWidget*, Chat, bool newChannel) -> QCoro::Task<void> {
            // Records true when the panel was asked for to make a new channel; no panel is opened.
            panels_.append(newChannel);
            co_return;
        };
        services.openSettings = [this](QWidget*, Chat channel) -> QCoro::Task<void> {
            // The prefix keeps this apart from openChat, which adds the bare id to the same list.
            opened_.append(u"settings:"_s + channel.id);
            co_return;
        };
        auto* made = new ChannelsSettingsSection(chat, me_, people, services, window_.home());
        made->resize(480, 400);
        made->show();
        // A failed load ends the wait as well, so a test of the failure gets its section without
        // running into the timeout.
        EXPECT_TRUE(spinUntil([&] { return made->channels().has_value() || made->loadFailed(); }));
        return made;
    }
    // Gives an empty text when the channel has no action button, so a test can compare without
    // checking for null.
    QString actionText(const QString& channelId) {
        auto* action = find<ChannelActionButton>(u"settings-channel-action-"_s + channelId);
        return action && action->button() ? action->button()->text() : QString();
    }

    // A threads section standing alone, with dialogs that answer as told.
    ChatThreadsSection* threadsSection(QList<Chat> threads, QList<ChatMember> members) {
        ThreadsSectionServices services;
        services.chatService = chats_.get();
        services.confirmRemove = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
        services.pickPerson = [this](QWidget*,
                                     QList<ChatMember> offered) -> QCoro::Task<std::optional<ChatMember>> {
            // Keeps whom the section offered, then answers with pick_; left unset, it stands for a
            // dialog closed without a choice.
            offered_ = offered;
            co_return pick_;
        };
        services.pickDestination =
            [this](QWidget*, QString,
                   QList<ThreadDestination> places) -> QCoro::Task<std::optional<ThreadDestination>> {
            places_ = places;
            for (const ThreadDestination& place : places) {
                // A place without a thread is the main chat and goes by "chat", the others by
                // their thread's id. If none matches destination_, the answer is nullopt, as if
                // the dialog were dismissed.
                if ((place.thread ? place.thread->id : u"chat"_s) == destination_) {
                    co_return place;
                }
            }
            co_return std::nullopt;
        };
        services.askName = [this](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_return typedName_;
        };
        // The callback only counts, so changes_ tells how often the section reported a change.
        auto* made = new ChatThreadsSection(
            mainId_, std::move(threads), std::move(members), me_, [this] { ++changes_; }, services,
            window_.home());
        made->resize(520, 600);
        made->show();
        return made;
    }
    // The order comes from the section's list but the texts from the labels on screen, so both
    // must agree. fullText() gives the name before it is shortened to fit. Each thread needs its
    // label built already.
    QStringList shownNames(ChatThreadsSection* threads) {
        QStringList names;
        for (const Chat& thread : threads->threads()) {
            names.append(find<ElidedLabel>(u"thread-name-"_s + thread.id)->fullText());
        }
        return names;
    }

    // Destroyed from the last to the first: window_, with any section still in it, goes before the
    // bloc stores, the socket and the repository declared above it. Keep it below them.
    std::unique_ptr<ChatRepository> repository_;
    std::unique_ptr<WorldService> world_;
    std::unique_ptr<ConnectivityService> connectivity_;
    std::unique_ptr<WebSocketService> socket_;
    NoCharacters store_;
    PlainSelection selection_;
    ControlsWindow window_;
    QString me_;
    QString mainId_;
    int channels_ = 0;
    // Whether sources() offers a chat list at all, which differs from offering an empty one.
    bool withList_ = true;
    QList<Chat> listed_;
    QStringList sent_;
    QStringList opened_;
    QList<bool> panels_;
    int changes_ = 0;
    // The answers are optional, and unset means the person backed out of the dialog.
    std::optional<ChatMember> pick_;
    QList<ChatMember> offered_;
    QString destination_;
    QList<ThreadDestination> places_;
    std::optional<QString> typedName_;
};

}  // namespace zt::testing
