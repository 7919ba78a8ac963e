#include "features/chat/presentation/settings/open_thread.h"

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/utils/top_snackbar.h"
#include "features/chat/data/repositories/chat_repository.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "l10n/app_localizations.h"
#include "libs/locator/locator.h"

namespace zt {

QCoro::Task<> openThread(QWidget* context, QString chatId) {
    const QPointer<QWidget> guard(context);
    std::optional<Chat> chat;
    try {
        locator::Locator& registry = locator::locator();
        if (registry.isRegistered<ChatRepository>()) {
            chat = co_await registry.get<ChatRepository>().getChat(chatId);
        }
    } catch (...) {
    }
    if (!guard) {
        co_return;
    }
    if (!chat) {
        showTopErrorSnackBar(guard, AppLocalizations::of(guard).somethingWentWrong());
        co_return;
    }
    openChat(guard, *chat);
}

}  // namespace zt
