#include "features/chat/presentation/direct/open_direct_message.h"

#include <QPointer>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/services/current_chat_service.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat_list/presentation/chat_sections.h"
#include "features/friends/data/direct_messages_service.h"
#include "features/home/main_navigation_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"

namespace zt {

QCoro::Task<void> openDirectMessage(QWidget* context, DirectMessagesService* direct, QString userId,
                                    QString via) {
    QPointer<QWidget> alive(context);
    Navigator* root = rootNavigatorOf(context);
    QPointer<Navigator> navigator(root);
    if (!direct) {
        co_return;
    }
    try {
        const Chat chat = co_await direct->open(userId, via);
        if (navigator) {
            showConversation(navigator, chat);
        }
    } catch (const DirectMessageNotFriends&) {
        if (alive) {
            showTopErrorSnackBar(alive, AppLocalizations::of(alive).dmNotFriends());
        }
    } catch (...) {
        if (alive) {
            showTopErrorSnackBar(alive, AppLocalizations::of(alive).dmOpenFailed());
        }
    }
}

void showConversation(Navigator* navigator, const Chat& chat) {
    if (!navigator) {
        return;
    }
    // Dialogs, sheets and menus over the current page close first.
    navigator->popUntil([navigator](const Route* route) {
        return route->kind() == Route::Kind::page || navigator->routes().value(0) == route;
    });
    if (CurrentChatService::instance().isViewingChat(chat.id)) {
        return;
    }
    Route* top = navigator->top();
    if (top && navigator->routes().value(0) != top) {
        pushChatOver(navigator, chat);
        return;
    }
    // On the main screen. With a chat in the desktop pane and the chats tab in front (or no main screen
    // to ask), the conversation goes over that chat inside the pane.
    ChatPaneController& pane = ChatPaneController::instance();
    const MainNavigationScreen* main = MainNavigationScreen::globalKey();
    if (pane.showsChat() && (!main || main->currentIndex() == 0) && pane.paneNavigator()) {
        pushChatOver(pane.paneNavigator(), chat);
        return;
    }
    // Else the chats tab, its direct-messages section, then the chat.
    ChatSections::show(1);
    openChatFrom(
        navigator, chat,
        [] {
            if (MainNavigationScreen* main = MainNavigationScreen::globalKey()) {
                main->switchToTab(0);
            }
        },
        false);
}

}  // namespace zt
