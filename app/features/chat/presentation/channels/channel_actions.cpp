/*
 * Implements the steps that channel views share, on top of services looked up at the moment of the
 * call. The confirmations resolve texts and colours from the widget, wait for the dialog and
 * return its answer without leaving or deleting anything. The joining and request steps call the
 * server first and touch the chat list, the join requests and analytics after it succeeded, so an
 * exception leaves that local state as it was.
 */
#include "features/chat/presentation/channels/channel_actions.h"

#include <QPointer>
#include <QWidget>

#include "core/analytics/analytics.h"
#include "core/services/chat_service.h"
#include "core/services/chat_service_types.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/data/models/chat_model.h"
#include "features/chat/domain/feature_switches.h"
#include "features/chat/presentation/badges/thread_labels.h"
#include "features/chat/presentation/bloc/chats_bloc.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/world/world_services.h"
#include "l10n/app_localizations.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// Answers null for a type that was not registered, so callers can tell a required service, where
// they throw, from an optional one, which they skip.
template <typename T>
T* registered() {
    locator::Locator& registry = locator::locator();
    return registry.isRegistered<T>() ? &registry.get<T>() : nullptr;
}

}  // namespace

// Returns a reference to one function-local static, so assigning to the result installs the lookup
// for the whole process. It stays an empty function until then.
std::function<ChatsBloc*(const QWidget*)>& ChannelChatList::lookup() {
    static std::function<ChatsBloc*(const QWidget*)> resolve;
    return resolve;
}

// The test guards against calling an empty `std::function`, which would throw
// `std::bad_function_call`. The result can be null either way, so callers must check it.
ChatsBloc* ChannelChatList::of(const QWidget* context) {
    return lookup() ? lookup()(context) : nullptr;
}

bool shownAsChannel(const Chat& chat) {
    return ChannelsSwitch::on().value() && chat.channel.has_value();
}

bool hasChannelsShown(const Chat& chat) {
    return ChannelsSwitch::on().value() && !chat.channels.isEmpty();
}

// Looks at the channel facts alone and ignores the channels switch, unlike the two checks above. A
// chat without channel facts is skipped, and an empty list gives false.
bool inChannelOf(const QList<Chat>& chats, const QString& chatId) {
    for (const Chat& chat : chats) {
        if (chat.channel && chat.channel->parentId == chatId) {
            return true;
        }
    }
    return false;
}

QString channelErrorText(const AppLocalizations& texts, const std::exception& error) {
    // Casting the pointer gives null for any other exception type, where casting the reference
    // would throw `std::bad_cast`.
    if (const auto* channel = dynamic_cast<const ChannelException*>(&error);
        channel != nullptr && channel->kind() == ChannelErrorKind::nameRefused) {
        return texts.channelNameRefused();
    }
    return texts.somethingWentWrong();
}

void showChannelError(QWidget* context, const std::exception& error) {
    if (!context) {
        return;
    }
    showTopErrorSnackBar(context, channelErrorText(AppLocalizations::of(context), error));
}

void showChannelError(QWidget* context, const std::exception_ptr& error) {
    if (!error) {
        return;
    }
    // An `exception_ptr` gives no direct access to its exception, so it is thrown again here to
    // reach the overload that takes a `std::exception`.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        showChannelError(context, e);
    } catch (...) {
    }
}

// The title is taken by value because the coroutine outlives the call: a reference to the caller's
// string could dangle once the dialog is awaited.
QCoro::Task<bool> confirmLeaveMainChat(QWidget* context, bool inChannels, QString mainTitle) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    QString body = texts.leaveChatConfirmation(mainTitle);
    if (inChannels) {
        body += QStringLiteral("\n\n") + texts.channelMainLeaveNote();
    }
    const ZtTokens tokens = zt(context);
    const bool yes = co_await askToConfirm(context, texts.leaveChat(), body, texts.leave(),
                                           QStringLiteral("channel-leave-main-confirm"),
                                           tokens.colors.warning, tokens.onWarning());
    co_return yes;
}

QCoro::Task<bool> confirmLeaveMainFromList(QWidget* context, Chat mainChat) {
    // Settled before the dialog opens, so the note reflects the list at the moment of asking and
    // does not follow later changes.
    const bool inChannels = inChannelOf(listedChats(context), mainChat.id);
    const bool yes = co_await confirmLeaveMainChat(context, inChannels, mainChat.title);
    co_return yes;
}

QCoro::Task<bool> confirmLeaveChannel(QWidget* context, QString channelName) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const ZtTokens tokens = zt(context);
    const bool yes = co_await askToConfirm(
        context, texts.channelLeave(), texts.channelLeaveConfirmation(channelName), texts.leave(),
        QStringLiteral("channel-leave-confirm"), tokens.colors.warning, tokens.onWarning());
    co_return yes;
}

QCoro::Task<bool> confirmDeleteChannel(QWidget* context, QString channelName) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const auto theme = ThemeScope::of(context);
    // Without a theme both colours are passed as invalid `QColor` values, which avoids
    // dereferencing a null theme.
    const bool yes = co_await askToConfirm(
        context, texts.channelDelete(), texts.channelDeleteConfirmation(channelName), texts.delete_(),
        QStringLiteral("channel-delete-confirm"), theme ? theme->scheme.error : QColor(),
        theme ? theme->scheme.onError : QColor());
    co_return yes;
}

QCoro::Task<Chat> joinChannel(QWidget* context, QString channelId, QString parentId) {
    // The widget may be destroyed while the server answers, and a raw pointer would then dangle.
    // `QPointer` turns null instead, in which case the join still counts and the chat is still
    // returned, but the list is not told.
    QPointer<QWidget> guard(context);
    ChatService* service = registered<ChatService>();
    if (!service) {
        throw std::runtime_error("No chat service");
    }
    // The service takes the parent first and the channel second, the reverse of this function's
    // own parameters. Both are strings, so the compiler would not notice a swap.
    const QJsonObject row = co_await service->joinChannel(parentId, channelId);
    const Chat chat = ChatModel::fromJson(row);
    if (guard) {
        if (ChatsBloc* chats = ChannelChatList::of(guard.data())) {
            chats->add(ChatAdded{chat});
        }
    }
    Analytics::channelJoined();
    co_return chat;
}

QCoro::Task<void> askToJoinChannel(QString channelId, QString parentId) {
    ChatService* service = registered<ChatService>();
    if (!service) {
        throw std::runtime_error("No chat service");
    }
    co_await service->requestChannel(parentId, channelId);
    // The request has already been sent at this point, so a missing cubit just skips the local
    // mark and is no error.
    if (JoinRequestsCubit* requests = registered<JoinRequestsCubit>()) {
        requests->markRequested(channelId);
    }
    Analytics::channelJoinRequested();
}

QCoro::Task<void> cancelChannelRequest(QString channelId) {
    WorldService* world = registered<WorldService>();
    if (!world) {
        throw std::runtime_error("No World service");
    }
    // Awaited before the mark is removed: if the call throws, the request still shows as pending.
    co_await world->cancelJoinRequest(channelId);
    if (JoinRequestsCubit* requests = registered<JoinRequestsCubit>()) {
        requests->markCancelled(channelId);
    }
}

}  // namespace zt
