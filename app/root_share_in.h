#pragma once
// The shell's side of share-in: the hooks a share-in coordinator is given (the chooser page, opening
// the chosen chat, the notices as top banners). The desktop has no share target and builds no
// coordinator, so nothing calls these there; the mobile shells hand them to `ShareInCoordinator`.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "core/share_in/share_in_service.h"
#include "features/chat/domain/chat.h"
#include "features/chat/presentation/share_in/share_in_chooser_screen.h"

class QWidget;

namespace zt::async {
class Clock;
}

namespace zt {

class AppLocalizations;
class Navigator;
class ShareInPending;

struct ShareInRootContext {
    std::function<Navigator*()> navigator;              // the root navigator, null while there is none
    std::function<QCoro::Task<QWidget*>()> mainScreen;  // the main screen once it is there (null: never)
    ShareInChooserSources sources;
    std::function<bool(const QString& chatId)> onScreen;  // the chat is already the one shown
    std::function<void(int section)> showSection;         // 0 group chats, 1 direct messages
    std::function<void()> showChatsTab;
    async::Clock* clock = nullptr;
};

// Waits for the main screen, pushes the chooser over the pending pictures and gives the chat tapped.
QCoro::Task<std::optional<Chat>> chooseShareInChat(ShareInRootContext context, ShareInPending* files);
// Opens the chat through the chat pane (instant) on the chats tab and its section, unless it is
// already on screen.
void openShareInChat(const ShareInRootContext& context, const Chat& chat);
// Waits for the root navigator (at most 60 × 50 ms), then shows the notice as a top banner.
QCoro::Task<void> tellShareIn(ShareInRootContext context, ShareInNotice notice);

// The banner's text, and whether it takes the error look.
QString shareInNoticeText(ShareInNotice notice, const AppLocalizations& texts);
bool shareInNoticeIsError(ShareInNotice notice);

}  // namespace zt
