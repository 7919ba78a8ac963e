/*
 * Opens chat settings pages and carries the chat they close with back to the chat list. A route is
 * built for a page, pushed or swapped in on the navigator, and its closing answer is awaited and
 * sent on as an update. The functions are coroutines, so widgets, routes and navigators needed
 * after a wait are held by guarded pointers and checked again. The page itself takes its state
 * holders and sources from two replaceable hooks, and stays empty when they give too little.
 */
#include "features/chat/presentation/channels/channel_settings_links.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/websocket_service.h"
#include "core/utils/top_snackbar.h"
#include "features/character/data/services/character_repository.h"
#include "features/character/presentation/bloc/character_info_bloc.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/repositories/character_selection_repository.h"
#include "features/chat/domain/repositories/chat_characters_repository.h"
#include "features/chat/presentation/bloc/chat_characters_bloc.h"
#include "features/chat/presentation/bloc/chat_room_socket.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "l10n/app_localizations.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

template <typename T>
T* registered() {
    // Asks before it gets, so a service that was not registered comes back as null and the caller
    // can choose what to do without it.
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

// The main chat of a channel: its parent, else the chat itself.
QString mainIdOf(const Chat& chat) {
    return chat.channel && !chat.channel->parentId.isEmpty() ? chat.channel->parentId : chat.id;
}

// Waits for a settings route opened with `opened` and hands the chat it closed with to the chat list.
QCoro::Task<void> reportClosed(async::SharedResult<QVariant> closed, Chat opened, ChatListContext list) {
    // The arguments are taken by value: they live in the coroutine for as long as the page stays
    // open, whatever happens to the caller's copies.
    const QVariant answer = co_await closed;
    // A page that closed with no chat answers an empty variant, which does not convert, so the
    // list hears nothing.
    if (answer.canConvert<Chat>()) {
        list.send(ChatUpdated{answer.value<Chat>(), opened});
    }
}

}  // namespace

ChatsBloc* chatsBlocOf(const QWidget* context) {
    return ChannelChatList::of(context);
}

QCoro::Task<std::optional<Chat>> listedOrFetchedChat(QWidget* context, QString chatId, ChatListContext list) {
    // A listed chat is returned without any wait, request or second add to the list.
    for (const Chat& listed : list.listedChats()) {
        if (listed.id == chatId) {
            co_return listed;
        }
    }
    // The widget may be destroyed while the chat is fetched, so after the wait it is reached
    // through this pointer alone.
    const QPointer<QWidget> guard(context);
    std::optional<Chat> fetched;
    try {
        // Thrown inside the try, so a missing repository ends in the same notice and empty result
        // as a failed request.
        if (!list.repository) {
            throw std::runtime_error("no chat repository");
        }
        fetched = co_await list.repository->getChat(chatId);
    } catch (...) {
        fetched.reset();
    }
    if (!fetched) {
        if (guard) {
            showTopErrorSnackBar(guard, AppLocalizations::of(guard).somethingWentWrong());
        }
        co_return std::nullopt;
    }
    // Sent even when the widget has gone meanwhile: the list context is the coroutine's own copy.
    list.send(ChatAdded{*fetched});
    co_return fetched;
}

QCoro::Task<void> openChannelSettingsFromMain(QWidget* context, Chat channel, ChatListContext list) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    // The true marks the page as opened from its main chat, which later makes its link back pop
    // instead of adding a page. The channel is copied twice, once for the route and once as the
    // chat that was opened.
    co_await reportClosed(navigator->push(chatSettingsPageRoute(navigator, channel, true)), channel,
                          std::move(list));
}

QCoro::Task<void> openChatSettingsPage(QWidget* context, Chat chat, ChatListContext list) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    // Marked false: from a channel's page opened here, the link to the main chat replaces the
    // page, as no main page is known to lie below.
    co_await reportClosed(navigator->push(chatSettingsPageRoute(navigator, chat, false)), chat,
                          std::move(list));
}

QCoro::Task<void> openMainSettingsFromChannel(QWidget* context, Chat channel, bool openedFromMain,
                                              ChatListContext list) {
    Route* current = Route::of(context);
    if (openedFromMain) {
        // The main chat's page is right below: going back is going there.
        if (current && current->isCurrent() && current->navigator()) {
            current->navigator()->pop(QVariant::fromValue(channel));
        }
        co_return;
    }
    // Both are taken before the wait, because the user can close the page or its navigator during
    // the fetch.
    const QPointer<Navigator> navigator(Navigator::of(context));
    const QPointer<Route> page(current);
    // The list is copied here, not moved, since it is needed again for the report at the end.
    QCoro::Task<std::optional<Chat>> finding = listedOrFetchedChat(context, mainIdOf(channel), list);
    const std::optional<Chat> main = co_await std::move(finding);
    // A page that has left this navigator during the wait must not be replaced: the user has moved
    // on, and nothing opens.
    if (!main || !navigator || !page || page->navigator() != navigator.data()) {
        co_return;
    }
    // The replaced page answers its channel to whoever was waiting for it, while the wait below is
    // for the new main page.
    async::SharedResult<QVariant> closed = navigator->replace(
        page.data(), chatSettingsPageRoute(navigator, *main, false), QVariant::fromValue(channel));
    co_await reportClosed(std::move(closed), *main, std::move(list));
}

// --- ChatSettingsPage ----------------------------------------------------------------------------

std::function<ChatSettingsPage::Blocs(const QWidget*, const Chat&)>& ChatSettingsPage::blocsFor() {
    // Returned by reference, so assigning to it changes the holders of pages built afterwards, not
    // of those already open.
    static std::function<Blocs(const QWidget*, const Chat&)> hook = &ChatSettingsPage::defaultBlocs;
    return hook;
}

std::function<ChatSettingsSources(const QWidget*)>& ChatSettingsPage::sourcesFor() {
    // Starts empty. Until it is set, the page gets default sources.
    static std::function<ChatSettingsSources(const QWidget*)> hook;
    return hook;
}

ChatSettingsPage::Blocs ChatSettingsPage::defaultBlocs(const QWidget*, const Chat& chat) {
    Blocs blocs;
    auto* chatCharacters = registered<ChatCharactersRepository>();
    auto* selection = registered<CharacterSelectionRepository>();
    auto* socket = registered<WebSocketService>();
    // All three services or nothing: an empty result makes the page stay without a screen.
    if (!chatCharacters || !selection || !socket) {
        return blocs;
    }
    // The room comes first because the characters holder is built on a reference to it. It is also
    // declared first in Blocs, so it is destroyed last.
    blocs.room = std::make_unique<WebSocketChatRoom>(*socket);
    blocs.characters = std::make_unique<ChatCharactersBloc>(*chatCharacters, *selection, *blocs.room);
    blocs.characters->add(ChatCharactersLoadRequested{chat.id, chat.kind == ChatKind::direct});
    if (auto* characters = registered<CharacterRepository>()) {
        blocs.info = std::make_unique<CharacterInfoBloc>(*characters, socket);
    }
    return blocs;
}

ChatSettingsPage::ChatSettingsPage(Chat chat, bool openedFromMain, QWidget* parent)
    : QWidget(parent), openedFromMain_(openedFromMain) {
    setObjectName(QStringLiteral("chat-settings-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (blocsFor()) {
        blocs_ = blocsFor()(parent, chat);
    }
    ChatSettingsSources sources = sourcesFor() ? sourcesFor()(parent) : ChatSettingsSources{};
    // The layout stays empty and screen() gives null, which the route's answer below allows for.
    if (!blocs_.characters || !sources.list.chatService) {
        return;
    }
    // Made before the screen, while the chat and the sources still hold their values: the next
    // statement moves both away.
    new ChatThemeScope(this, chat.id, sources.list.themes);
    screen_ = new ChatSettingsScreen(std::move(chat), *blocs_.characters, blocs_.info.get(),
                                     std::move(sources), openedFromMain, {}, this);
    column->addWidget(screen_);
}

// Qt would delete the child screen only in the base destructor, after blocs_ is already gone,
// hence the explicit delete. Deleting a null screen_ does nothing, and the two closes are skipped
// for holders that were not made.
ChatSettingsPage::~ChatSettingsPage() {
    // The screen reads the holders: it goes first.
    delete screen_;
    if (blocs_.info) {
        blocs_.info->close();
    }
    if (blocs_.characters) {
        blocs_.characters->close();
    }
}

std::unique_ptr<Route> chatSettingsPageRoute(Navigator* navigator, Chat chat, bool openedFromMain) {
    // The builder can run later than this function, so the navigator is held guarded.
    const QPointer<Navigator> under(navigator);
    auto route = std::make_unique<PageRoute>(
        RouteSettings{QStringLiteral("chat_settings"), {}}, [chat, openedFromMain, under]() -> QWidget* {
            // Built under the navigator, so it reads the catalogue at once.
            return new ChatSettingsPage(chat, openedFromMain, under.data());
        });
    // The callback is kept by the route itself, so a plain pointer to that route will do.
    // Capturing the unique_ptr is not possible, as it is returned to the caller.
    Route* raw = route.get();
    // However the page is closed, it answers its chat.
    route->setPopResult([raw]() -> QVariant {
        QWidget* content = raw->content();
        auto* page = qobject_cast<ChatSettingsPage*>(content);
        // The page may sit inside a wrapper widget, so it is also looked for among the content's
        // descendants.
        if (!page && content) {
            page = content->findChild<ChatSettingsPage*>();
        }
        return page && page->screen() ? QVariant::fromValue(page->screen()->currentChat()) : QVariant();
    });
    return route;
}

}  // namespace zt
