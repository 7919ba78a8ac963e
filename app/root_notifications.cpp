/*
 * Connects notifications to the application's services: what the desktop notifier needs to know,
 * the session reminders, and the routing ports that a tapped or shown notification uses. The
 * lookups behind a notification's text go from what is in memory to the cache and then to the
 * server, and a failed lookup there gives no value instead of an error, so a notification can
 * still be shown with less detail. The functions handed out keep plain pointers to the registry
 * and the state holders and find services when called. These objects must therefore outlive the
 * notifier, the reminders and the ports.
 */
#include "root_notifications.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include "core/desktop/session_reminders.h"
#include "core/navigation/navigator.h"
#include "core/notifications/notification_services.h"
#include "core/services/chat_mute_service.h"
#include "core/services/chat_places_service.h"
#include "core/services/chat_service.h"
#include "core/services/chat_unread_service.h"
#include "core/services/current_chat_service.h"
#include "core/services/push_notification_service.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/character/data/datasources/character_cache_data_source.h"
#include "features/chat/data/datasources/chat_cache_data_source.h"
#include "features/chat/data/datasources/message_cache_data_source.h"
#include "features/chat/data/models/message_model.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/domain/chat_records.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/friends/data/direct_messages_service.h"
#include "features/world/world_services.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/shared_result.h"
#include "libs/async/timeout.h"
#include "libs/locator/locator.h"

namespace zt {

Q_LOGGING_CATEGORY(lcRootNotifications, "zt.root.notifications")

namespace {

QString failureOf(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The service's chat, or none when it fails or takes longer than the limit.
QCoro::Task<std::optional<Chat>> fetchChatWithin(ChatRepository* repository, QString chatId) {
    try {
        // The request is wrapped as a shared result so that it can be raced against the clock. A
        // wait that reaches the limit gives an empty optional, which is logged as a timeout and
        // returned like any other missing chat.
        async::SharedResult<Chat> fetch = async::shared(repository->getChat(chatId));
        std::optional<Chat> chat =
            co_await async::waitAtMost(async::defaultClock(), kNotifierLookupLimitMs, fetch);
        if (!chat) {
            qCInfo(lcRootNotifications).noquote() << "Chat for a desktop notification: timed out";
        }
        co_return chat;
    } catch (const std::exception& error) {
        qCInfo(lcRootNotifications).noquote() << "Chat for a desktop notification:" << failureOf(error);
    }
    co_return std::nullopt;
}

// Finds whether a chat is direct and what it is called, cheapest source first: the direct
// messages, the loaded list, the cache, then the server. Each later source is tried only while no
// chat has been found. The context is taken by value because the coroutine may be suspended after
// its caller's copy is gone.
QCoro::Task<std::optional<NotifiedChat>> notifiedChat(RootNotificationContext context, QString chatId) {
    locator::Locator& registry = *context.registry;
    if (registry.isRegistered<DirectMessagesService>() &&
        registry.get<DirectMessagesService>().byId(chatId)) {
        // A chat found among the direct messages ends the search at once, with its title left
        // empty.
        co_return NotifiedChat{true, QString()};
    }
    std::optional<Chat> chat;
    for (const Chat& loaded : context.chats->state().chats) {
        if (loaded.id == chatId) {
            // The chat is copied out of the bloc's state, since the waits further down could see
            // that state replaced.
            chat = loaded;
            break;
        }
    }
    if (!chat && registry.isRegistered<ChatCacheDataSource>()) {
        chat = co_await registry.get<ChatCacheDataSource>().getCachedChat(chatId);
    }
    // The server comes last and only if there is a repository; this is the one source here with a
    // time limit.
    if (!chat && context.chatRepository) {
        chat = co_await fetchChatWithin(context.chatRepository, chatId);
    }
    if (!chat) {
        co_return std::nullopt;
    }
    // A chat found by the other routes can still be direct, so its kind decides rather than the
    // place it was found in.
    co_return NotifiedChat{chat->kind == ChatKind::direct, chat->title};
}

// Searches the user's invitations for the given chat and takes the first match. There are two
// layers of error handling: the inner one skips a single bad row and goes on, while the outer one
// gives up when the list itself cannot be fetched.
QCoro::Task<std::optional<PendingInvitation>> pendingInvitation(locator::Locator* registry, QString chatId) {
    try {
        const QList<QJsonObject> rows = co_await registry->get<ChatService>().getMyInvitations();
        for (const QJsonObject& row : rows) {
            // The check sits inside the loop so that one malformed row cannot hide a valid
            // invitation further down the list.
            try {
                const ChatInvitation invitation = ChatInvitation::fromJson(row);
                if (invitation.chatId == chatId) {
                    co_return PendingInvitation{invitation.chatTitle, invitation.inviterUsername};
                }
            } catch (const std::exception&) {
                // An unreadable row is nobody's invitation.
            }
        }
    } catch (const std::exception& error) {
        qCInfo(lcRootNotifications).noquote() << "Invitation for a desktop notification:" << failureOf(error);
    }
    co_return std::nullopt;
}

// Finds the text that one user wrote when asking to join a chat. The result has no value when the
// fetch fails or takes too long, when that user has no request, or when the request has no text.
QCoro::Task<std::optional<QString>> joinRequestMessage(locator::Locator* registry, QString chatId,
                                                       QString userId) {
    try {
        async::SharedResult<QList<QJsonObject>> fetch =
            async::shared(registry->get<ChatService>().getChatJoinRequests(chatId));
        const std::optional<QList<QJsonObject>> rows =
            co_await async::waitAtMost(async::defaultClock(), kNotifierLookupLimitMs, fetch);
        if (!rows) {
            qCInfo(lcRootNotifications).noquote() << "Join request for a desktop notification: timed out";
            co_return std::nullopt;
        }
        for (const QJsonObject& row : *rows) {
            try {
                const JoinRequest request = JoinRequest::fromJson(row);
                // The list holds requests of the whole chat, so rows of other people are passed
                // over.
                if (request.invitedUserId != userId) {
                    continue;
                }
                // Blanks are trimmed and an empty rest counts as no message: "  Hello " gives
                // "Hello", and "   " gives none. Either way the search ends at this row.
                const QString message = request.message.value_or(QString()).trimmed();
                co_return message.isEmpty() ? std::nullopt : std::optional<QString>(message);
            } catch (const std::exception&) {
                // An unreadable row is nobody's request.
            }
        }
    } catch (const std::exception& error) {
        qCInfo(lcRootNotifications).noquote()
            << "Join request for a desktop notification:" << failureOf(error);
    }
    co_return std::nullopt;
}

std::optional<QString> signedInUser(AuthBloc* auth) {
    const AuthState& state = auth->state();
    // Both parts are required: a user object may be present while the status is something other
    // than authenticated, and that does not count as signed in.
    if (state.status != AuthStatus::authenticated || !state.user) {
        return std::nullopt;
    }
    return state.user->id;
}

// A notified message as the local cache keeps it; none when a part is missing or unreadable.
std::optional<MessageModel> messageFrom(const QString& chatId, const std::optional<QString>& messageId,
                                        const std::optional<QString>& senderId,
                                        const std::optional<QString>& content,
                                        const std::optional<QString>& messageType,
                                        std::optional<std::int64_t> createdAtMs,
                                        const std::optional<QString>& characterId) {
    // The chat, the message id, the sender, the content and the time are required. The type and
    // the character may be missing: the type gets a default, and the character is left out.
    if (chatId.isEmpty() || !messageId || !senderId || !content || !createdAtMs) {
        return std::nullopt;
    }
    // Builds the same field names that MessageModel::fromJson reads, so a notified message goes
    // through the ordinary parsing. The time is stored as a double, which is exact for
    // milliseconds since the epoch: a value such as 1700000000000 is far below 2^53.
    QJsonObject json{{QStringLiteral("message_id"), *messageId},
                     {QStringLiteral("chat_id"), chatId},
                     {QStringLiteral("user_id"), *senderId},
                     {QStringLiteral("content"), *content},
                     {QStringLiteral("message_type"), messageType.value_or(QStringLiteral("ic"))},
                     {QStringLiteral("created_at"), double(*createdAtMs)}};
    // The key is added only when there is a character, so that its absence is not turned into an
    // empty value.
    if (characterId) {
        json.insert(QStringLiteral("character_id"), *characterId);
    }
    // A parsing error means the message is not cached; it must not stop the handling of the
    // notification.
    try {
        return MessageModel::fromJson(json);
    } catch (const std::exception& error) {
        qCInfo(lcRootNotifications).noquote() << "Notified message not cached:" << failureOf(error);
        return std::nullopt;
    }
}

QCoro::Task<void> cacheModel(locator::Locator* registry, std::optional<MessageModel> message) {
    // Without a readable message or a registered cache there is nothing to store, and the task
    // simply finishes. Callers can therefore pass on the result of messageFrom without checking
    // it.
    if (!message || !registry->isRegistered<MessageCacheDataSource>()) {
        co_return;
    }
    QList<MessageModel> one{*message};
    co_await registry->get<MessageCacheDataSource>().cacheMessages(std::move(one));
}

}  // namespace

// Gathers the questions the notifier asks into functions. They capture pointers instead of the
// context reference, which may end with this call, and they read their answers at the time of
// asking, so a changed setting, mute or user counts from the next notification on.
DesktopNotifier::Inputs desktopNotifierInputs(const RootNotificationContext& context) {
    locator::Locator* registry = context.registry;
    DesktopNotifier::Inputs inputs;
    inputs.isOn = [registry](NotificationSwitch value) {
        // The settings and mute services are looked up without a check, so both must be registered
        // before the notifier asks its first question.
        return registry->get<NotificationSettingsService>().isOn(value);
    };
    inputs.isMuted = [registry](const QString& chatId) {
        return registry->get<ChatMuteService>().isMuted(chatId);
    };
    AuthBloc* auth = context.auth;
    inputs.currentUserId = [auth] { return signedInUser(auth); };
    inputs.appInFront = context.appInFront;
    inputs.isViewingChat = [](const QString& chatId) {
        return CurrentChatService::instance().isViewingChat(chatId);
    };
    LocalizationScope* localization = context.localization;
    // The return type is spelled out because a lambda would otherwise return a copy. Asking the
    // scope each time also means that the texts follow a change of language.
    inputs.l10n = [localization]() -> const AppLocalizations& { return localization->localizations(); };
    // Only the cache is asked, so this answers at once and never waits for the server. A character
    // that is not cached, has no name or cannot be read gives no value.
    inputs.characterName = [registry](const QString& characterId) -> std::optional<QString> {
        if (!registry->isRegistered<CharacterCacheDataSource>()) {
            return std::nullopt;
        }
        try {
            const std::optional<QJsonObject> cached =
                registry->get<CharacterCacheDataSource>().getCachedCharacter(characterId);
            // When nothing is cached the value is a JSON null. That is not a string, so it takes
            // the same way out as a name of the wrong type.
            const QJsonValue name = cached ? cached->value(QStringLiteral("name")) : QJsonValue();
            return name.isString() ? std::optional<QString>(name.toString()) : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    // Captures the whole context by value, because the lookup needs several of its parts long
    // after this function has returned.
    inputs.notifiedChat = [context](QString chatId) { return notifiedChat(context, chatId); };
    inputs.pendingInvitation = [registry](QString chatId) { return pendingInvitation(registry, chatId); };
    inputs.joinRequestMessage = [registry](QString chatId, QString userId) {
        return joinRequestMessage(registry, chatId, userId);
    };
    return inputs;
}

// Supplies the reminders with their two ends: a function that loads the user's sessions and one
// that shows a reminder. Both go through the registry at each call, so the notifier may be
// registered after the reminders are made.
std::shared_ptr<SessionReminders> makeSessionReminders(locator::Locator& registry) {
    locator::Locator* locator = &registry;
    auto load = [locator]() -> QCoro::Task<QList<SessionReminders::Session>> {
        // An error from the World service is not caught here and leaves through the task to
        // whoever awaits the load.
        const QList<MySession> mine = co_await locator->get<WorldService>().mySessions();
        QList<SessionReminders::Session> sessions;
        for (const MySession& session : mine) {
            // The start time is turned into milliseconds since the epoch, a number that does not
            // depend on the time zone the session was given in.
            sessions.append({session.chatId, session.title, session.sessionAt.toMSecsSinceEpoch()});
        }
        co_return sessions;
    };
    auto remind = [locator](const SessionReminders::Session& session, int minutes) {
        // Before the notifier is registered a reminder is dropped silently, not kept for later.
        if (locator->isRegistered<DesktopNotifier>()) {
            // The reminder function returns nothing, so the notifier's task is detached and
            // finishes on its own.
            async::detach(
                locator->get<DesktopNotifier>().sessionReminder(session.chatId, session.title, minutes),
                QStringLiteral("SessionReminder"));
        }
    };
    return std::make_shared<SessionReminders>(load, SessionsSwitch::on(), remind, async::defaultClock());
}

QIcon inAppNoticeIcon(InAppNoticeIcon icon) {
    // The pill tints the glyph in its disc, so the colour drawn here does not show.
    const auto glyph = [icon] {
        // There is no default branch, so a compiler that checks switches can point out a newly
        // added icon. The chat case, and any value outside the list, ends at the bubble below.
        switch (icon) {
            case InAppNoticeIcon::personAdd:
                return Glyph::personAdd;
            case InAppNoticeIcon::family:
                return Glyph::people;
            case InAppNoticeIcon::mail:
                return Glyph::mail;
            case InAppNoticeIcon::approval:
                return Glyph::howToReg;
            case InAppNoticeIcon::event:
                return Glyph::event;
            case InAppNoticeIcon::gift:
                return Glyph::gift;
            case InAppNoticeIcon::dice:
                return Glyph::casino;
            case InAppNoticeIcon::heart:
                return Glyph::favorite;
            case InAppNoticeIcon::chat:
                break;
        }
        return Glyph::chatBubble;
    }();
    return glyphIcon(glyph, Qt::white, 16);
}

// Sets the ports that need notification services or the chats bloc. Most are overwritten, but
// showChatSection and refreshIncomingJoinRequests get an empty function only when they are still
// unset. A real one set before this call is kept, and both can be called without a check
// afterwards.
void fillNotificationPorts(RoutingPorts& ports, const RootNotificationContext& context) {
    // The parts are copied out first because the functions below outlive the context reference.
    locator::Locator* registry = context.registry;
    ChatsBloc* chats = context.chats;
    ChatRepository* repository = context.chatRepository;
    ports.isViewingChat = [](const QString& chatId) {
        return CurrentChatService::instance().isViewingChat(chatId);
    };
    ports.showMessage = [](const QString& chatId, const QString& messageId) {
        CurrentChatService::instance().showMessage(chatId, messageId);
    };
    ports.requestRefresh = [] { CurrentChatService::instance().requestRefresh(); };
    ports.messageExists = [registry](QString messageId) -> QCoro::Task<bool> {
        if (!registry->isRegistered<MessageCacheDataSource>()) {
            // Without a cache a message cannot be known, so it is reported as not there.
            co_return false;
        }
        const bool exists = co_await registry->get<MessageCacheDataSource>().messageExists(messageId);
        co_return exists;
    };
    ports.cacheMessage = [registry](NotificationNavigation nav) {
        // The model is built before the task starts, from a notification that the port owns by
        // value. If it cannot be built, cacheModel receives no value and stores nothing.
        return cacheModel(registry, messageFrom(nav.chatId, nav.messageId, nav.senderId, nav.content,
                                                nav.messageType, nav.createdAt, nav.characterId));
    };
    ports.cacheNotifiedMessage = [registry](InAppNotification n) {
        // This kind of notification carries its time in another form, so it is converted to
        // milliseconds first. One without a time yields no model and is not cached.
        const std::optional<std::int64_t> createdMs = n.createdAt ? epochMsFrom(*n.createdAt) : std::nullopt;
        return cacheModel(registry, messageFrom(n.chatId.value_or(QString()), n.messageId, n.senderId,
                                                n.content, n.messageType, createdMs, n.characterId));
    };
    // Finds the chat through chatToOpen and reports whether it is direct. The sources are passed
    // as functions, and those for the direct messages and the cache stay empty when their service
    // is not registered. Errors are not caught here: a chat that cannot be found is the caller's
    // to handle, unlike in the notifier's lookups.
    ports.chatToOpenIsDirect = [registry, chats, repository](QString chatId) -> QCoro::Task<bool> {
        std::function<std::optional<Chat>(const QString&)> direct;
        if (registry->isRegistered<DirectMessagesService>()) {
            DirectMessagesService* service = &registry->get<DirectMessagesService>();
            direct = [service](const QString& id) { return service->byId(id); };
        }
        std::function<QCoro::Task<std::optional<Chat>>(QString)> cached;
        if (registry->isRegistered<ChatCacheDataSource>()) {
            ChatCacheDataSource* cache = &registry->get<ChatCacheDataSource>();
            cached = [cache](QString id) { return cache->getCachedChat(id); };
        }
        // The loaded chats are passed along, and the repository's function makes a request only if
        // chatToOpen calls it.
        const Chat chat = co_await chatToOpen(chatId, direct, chats->state().chats, cached,
                                              [repository](QString id) { return repository->getChat(id); });
        co_return chat.kind == ChatKind::direct;
    };
    if (!ports.showChatSection) {
        ports.showChatSection = [](int) {};
    }
    ports.chatRefreshRequested = [chats] { chats->add(ChatRefreshRequested{}); };
    std::function<Navigator*()> navigator = context.navigator;
    ports.notice = [navigator](const QString& text, NoticeKind kind) {
        // The navigator is asked for at each notice, because the ports may be filled before there
        // is one.
        Navigator* context = navigator ? navigator() : nullptr;
        switch (kind) {
            case NoticeKind::error:
                showTopErrorSnackBar(context, text);
                return;
            case NoticeKind::info:
                showTopInfoSnackBar(context, text);
                return;
            case NoticeKind::success:
                showTopSuccessSnackBar(context, text);
                return;
            case NoticeKind::plain:
                showTopSnackBar(context, text);
                return;
        }
    };
    // In-app notices come from pushes, which the desktop never receives; their ports still answer.
    ports.chatMessageCountIncremented = [chats](const QString& chatId, const QDateTime& time) {
        chats->add(ChatMessageCountIncremented{chatId, time, QString()});
    };
    ports.unreadOnNewMessage = [registry](const QString& chatId, const QDateTime& time,
                                          const QString& senderId) {
        // Whether the chat is on screen is read at the moment the message arrives and passed
        // along, so the unread service does not need to know about the current chat.
        registry->get<ChatUnreadService>().onNewMessage(chatId, time, senderId,
                                                        CurrentChatService::instance().isViewingChat(chatId));
    };
    ports.placesOnNewMessage = [registry](const QString& chatId, const QString& senderId) {
        registry->get<ChatPlacesService>().onNewMessage(chatId, senderId);
    };
    ports.silenced = [registry](const InAppNotification& n) {
        ChatMuteService* mutes = &registry->get<ChatMuteService>();
        // The notification decides for itself which chat to ask about; this port only lends it the
        // mute lookup.
        return n.silencedBy([mutes](const QString& chatId) { return mutes->isMuted(chatId); });
    };
    ports.turnedOff = [registry](const InAppNotification& n, bool isDirect) {
        NotificationSettingsService* settings = &registry->get<NotificationSettingsService>();
        // The same arrangement for the switches. The caller has to say whether the chat is direct,
        // which it can learn from isDirectChat.
        return n.turnedOffBy([settings](NotificationSwitch value) { return settings->isOn(value); },
                             isDirect);
    };
    ports.isDirectChat = [registry](const QString& chatId) {
        // The registration check comes first, so without the service no chat counts as direct.
        return registry->isRegistered<DirectMessagesService>() &&
               registry->get<DirectMessagesService>().byId(chatId).has_value();
    };
    ports.showInAppNotice = [navigator](InAppNotice notice) {
        Navigator* context = navigator ? navigator() : nullptr;
        // False tells the caller that the notice was not shown. It is logged and then dropped, as
        // nothing here keeps it for a later try.
        if (!context) {
            qCInfo(lcRootNotifications).noquote()
                << QStringLiteral("⚠️ No navigator context for in-app notification");
            return false;
        }
        showTopSnackBar(
            context, notice.text,
            {.icon = inAppNoticeIcon(notice.icon), .onTap = notice.onTap, .title = notice.heading});
        return true;
    };
    if (!ports.refreshIncomingJoinRequests) {
        ports.refreshIncomingJoinRequests = [] {};
    }
}

}  // namespace zt
