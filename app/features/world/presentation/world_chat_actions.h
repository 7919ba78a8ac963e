#pragma once
// What a visitor can do with a public World chat: ask to join it, withdraw the request, block its
// owner, report it and say whether they come to its next session; and `openWorldChat`, the way into a
// World chat from a link or a session reminder.
//
//     const bool finished = co_await WorldChatActions::requestToJoin(this, listing, services, onGone);
//     co_await openWorldChat(rootNavigator, chatId, selectChatsTab, userId, services);
//
// Each action keeps the pending join requests in line and tells the outcome in one top notice, and
// only while its caller is still on screen; after the caller went away nothing is shown, and the
// pending set changes only when a request or a withdrawal succeeded. Failures other than the World
// service's own reach the caller. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/world/domain/discover_chat.h"
#include "features/world/presentation/chat_detail_sheet.h"
#include "features/world/presentation/join_request_sheet.h"

class QWidget;

namespace zt {

class FriendsService;
class JoinRequestsCubit;
class ModerationService;
class Navigator;
class WorldService;

struct WorldActionServices {
    WorldService* world = nullptr;
    JoinRequestsCubit* joinRequests = nullptr;
    FriendsService* friends = nullptr;
    ModerationService* moderation = nullptr;
    ContentFilterService* filter = nullptr;
    // The desktop session reminders' refresh, when they are registered.
    std::function<void()> refreshReminders;
    // ChatRepository::getChatAsMember.
    std::function<QCoro::Task<std::optional<Chat>>(QString chatId, QString userId)> chatAsMember;
    // Whether the chat is the one on screen.
    std::function<bool(const QString& chatId)> isViewingChat;
    // Opens a chat for a member from a navigator (the chat pane's openChatFrom).
    std::function<void(Navigator* navigator, const Chat& chat, std::function<void()> onOpened)> openChatFrom;
    // The join request sheet (tests answer it themselves).
    std::function<QCoro::Task<bool>(QWidget* context, DiscoverChat chat, JoinRequestSheet::OnSend onSend)>
        showJoinSheet;
    // The detail sheet.
    std::function<QCoro::Task<void>(QWidget* context, ChatDetailRequest request)> showDetail;

    static WorldActionServices fromLocator();
};

class WorldChatActions {
public:
    // True when the flow is finished (sent, or nothing to do), false when it should be offered again.
    static QCoro::Task<bool> requestToJoin(QWidget* context, DiscoverChat listing,
                                           WorldActionServices services, std::function<void()> onGone = {});
    // The join sheet's send step: true closes the sheet.
    static QCoro::Task<bool> sendJoinRequest(QPointer<QWidget> context, DiscoverChat listing, QString message,
                                             WorldActionServices services, std::function<void()> onGone);
    static QCoro::Task<void> cancelRequest(QWidget* context, DiscoverChat listing,
                                           WorldActionServices services);
    // Returns at once; the block runs after the user's confirmation.
    static void blockOwner(QWidget* context, DiscoverChat listing, WorldActionServices services,
                           std::function<void()> onBlocked = {});
    static QCoro::Task<void> blockOwnerConfirmed(QPointer<QWidget> context, DiscoverChat listing,
                                                 WorldActionServices services,
                                                 std::function<void()> onBlocked);
    static void report(QWidget* context, DiscoverChat listing, WorldActionServices services);
    // The listing with the new attendance, or none on failure.
    static QCoro::Task<std::optional<DiscoverChat>> toggleRsvp(QWidget* context, DiscoverChat listing,
                                                               WorldActionServices services,
                                                               std::function<void()> onGone);
};

// Opens the chat for a member; otherwise shows its detail sheet wired to the actions above. Nothing
// when the chat is on screen already. Completes when the sheet closes or the chat is open.
QCoro::Task<void> openWorldChat(Navigator* navigator, QString chatId, std::function<void()> onOpened,
                                QString userId, WorldActionServices services);
QCoro::Task<void> openWorldChat(Navigator* navigator, QString chatId, std::function<void()> onOpened,
                                QString userId);

}  // namespace zt
