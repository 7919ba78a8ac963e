/*
 * Links incoming pictures to the user interface through the callbacks in a `ShareInRootContext`,
 * keeping no state between calls. The chooser and the notice are coroutines that take the context
 * by value, so its callbacks stay alive across each suspension, while opening a chat is
 * synchronous and borrows it. Each path looks the navigator up when it needs it and ends quietly
 * if there is none.
 */
#include "root_share_in.h"

#include <QPointer>

#include "core/navigation/navigator.h"
#include "core/share_in/share_in_coordinator.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "l10n/app_localizations.h"
#include "libs/async/clock.h"
#include "libs/async/sleep.h"

namespace zt {

namespace {

constexpr int kNavigatorChecks = 60;
constexpr int kNavigatorCheckMs = 50;

}  // namespace

QString shareInNoticeText(ShareInNotice notice, const AppLocalizations& texts) {
    switch (notice) {
        case ShareInNotice::unsupported:
            return texts.shareInUnsupported();
        case ShareInNotice::tooLarge:
            return texts.shareInTooLarge();
        case ShareInNotice::unreadable:
            return texts.shareInUnreadable();
        case ShareInNotice::tooMany:
            return texts.shareInTooMany(ShareInService::kMaxFiles);
        case ShareInNotice::signInFirst:
            return texts.shareInSignInFirst();
        case ShareInNotice::notAttached:
            return texts.shareInNotAttached();
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // about a notice that lacks a text.
    return texts.shareInUnreadable();
}

bool shareInNoticeIsError(ShareInNotice notice) {
    // A newly added notice takes the error look until it is excluded here.
    return notice != ShareInNotice::tooMany && notice != ShareInNotice::signInFirst;
}

QCoro::Task<std::optional<Chat>> chooseShareInChat(ShareInRootContext context, ShareInPending* files) {
    // The pending files may be destroyed while the main screen is awaited; the pointer then turns
    // null and the check below gives up.
    const QPointer<ShareInPending> pending(files);
    if (context.mainScreen) {
        QWidget* screen = co_await context.mainScreen();
        if (!screen) {
            co_return std::nullopt;
        }
    }
    // Looked up after the wait, since the navigator may have appeared, changed or gone during it.
    Navigator* navigator = context.navigator ? context.navigator() : nullptr;
    if (!navigator || !pending) {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<Chat>> choosing =
        showShareInChooser(navigator, pending.data(), context.sources);
    const std::optional<Chat> chat = co_await std::move(choosing);
    co_return chat;
}

void openShareInChat(const ShareInRootContext& context, const Chat& chat) {
    if (context.onScreen && context.onScreen(chat.id)) {
        return;
    }
    Navigator* navigator = context.navigator ? context.navigator() : nullptr;
    if (!navigator) {
        return;
    }
    const int section = chat.kind == ChatKind::direct ? 1 : 0;
    // The callbacks are copied into the lambda, so it holds no reference to the borrowed context.
    const auto showSection = context.showSection;
    const auto showChatsTab = context.showChatsTab;
    openChatFrom(
        navigator, chat,
        [showSection, showChatsTab, section] {
            if (showChatsTab) {
                showChatsTab();
            }
            if (showSection) {
                showSection(section);
            }
        },
        true);
}

QCoro::Task<void> tellShareIn(ShareInRootContext context, ShareInNotice notice) {
    async::Clock& clock = context.clock ? *context.clock : async::defaultClock();
    QPointer<Navigator> navigator = context.navigator ? context.navigator() : nullptr;
    // The lookup above comes first, so an existing navigator costs no delay; otherwise up to 60
    // sleeps each precede another lookup, and then the notice is dropped.
    for (int i = 0; !navigator && i < kNavigatorChecks; ++i) {
        co_await async::sleep(clock, kNavigatorCheckMs);
        navigator = context.navigator ? context.navigator() : nullptr;
    }
    if (!navigator) {
        co_return;
    }
    const QString text = shareInNoticeText(notice, AppLocalizations::of(navigator));
    if (shareInNoticeIsError(notice)) {
        showTopErrorSnackBar(navigator, text);
    } else {
        showTopInfoSnackBar(navigator, text);
    }
}

}  // namespace zt
