/*
 * Resolves a chat id to a chat through the registered repository and then shows it, coping with
 * the loss of either the calling widget or the navigator while the fetch is pending.
 */
#include "features/chat/presentation/settings/open_thread.h"

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/navigation/app_tab.h"
#include "core/navigation/navigator.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/home/main_navigation_screen.h"
#include "l10n/app_localizations.h"
#include "libs/locator/locator.h"

namespace zt {

QCoro::Task<> openThread(QWidget* context, QString chatId) {
    // Both are taken before the co_await, because afterwards context may be a destroyed widget;
    // the QPointers then read null instead of dangling.
    const QPointer<Navigator> navigator(rootNavigatorOf(context));
    const QPointer<QWidget> guard(context);
    std::optional<Chat> chat;
    try {
        locator::Locator& registry = locator::locator();
        if (registry.isRegistered<ChatRepository>()) {
            chat = co_await registry.get<ChatRepository>().getChat(chatId);
        }
    } catch (...) {
    }
    QWidget* at = navigator ? static_cast<QWidget*>(navigator.data()) : guard.data();
    if (!at) {
        co_return;
    }
    // An unregistered repository and a getChat that threw both end here, since the exception is
    // swallowed and chat stays empty.
    if (!chat) {
        showTopErrorSnackBar(at, AppLocalizations::of(at).somethingWentWrong());
        co_return;
    }
    if (!navigator) {
        openChat(at, *chat);
        co_return;
    }
    openChatFrom(navigator, *chat, [] {
        if (MainNavigationScreen* screen = MainNavigationScreen::globalKey()) {
            screen->switchToTab(static_cast<int>(AppTab::chats));
        }
    });
}

}  // namespace zt
