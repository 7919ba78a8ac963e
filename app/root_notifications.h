#pragma once
// The root's notification wiring: the desktop notifier with the shell's look-ups (the chat, the
// pending invitation and the join request's message, each failing soft and the fetches limited to
// 5 s), the session reminders over the World service, and the routing ports a notification tap and
// an in-app notice need.

#include <qcoro/qcorotask.h>

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/desktop/desktop_notifier.h"
#include "root_routing.h"

namespace zt::locator {
class Locator;
}

namespace zt {

class AuthBloc;
class ChatsBloc;
class ChatRepository;
class LocalizationScope;
class Navigator;
class SessionReminders;

struct RootNotificationContext {
    locator::Locator* registry = nullptr;
    AuthBloc* auth = nullptr;
    ChatsBloc* chats = nullptr;
    ChatRepository* chatRepository = nullptr;
    LocalizationScope* localization = nullptr;
    std::function<bool()> appInFront;
    std::function<Navigator*()> navigator;  // null while there is none
};

// The limit of the chat and join-request fetches behind a desktop notice.
inline constexpr qint64 kNotifierLookupLimitMs = 5'000;

// The notifier's inputs of the shell.
DesktopNotifier::Inputs desktopNotifierInputs(const RootNotificationContext& context);
// The session reminders over WorldService.mySessions, reminding through the registered notifier.
std::shared_ptr<SessionReminders> makeSessionReminders(locator::Locator& registry);
// The glyph an in-app notice wears in its disc.
QIcon inAppNoticeIcon(InAppNoticeIcon icon);
// Fills the ports of notification taps and in-app notices that the shell's services answer.
void fillNotificationPorts(RoutingPorts& ports, const RootNotificationContext& context);

}  // namespace zt
