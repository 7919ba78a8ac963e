/*
 * Keeps the open chat screens in a list whose last entry is the one on top, and derives the
 * current chat id from that entry. Entering and leaving first change the list, then publish the
 * id, and only then pause or resume a screen, so those callbacks already see the new state. The
 * asked message is stored apart from the list: it waits until its chat takes it, a newer request
 * replaces it, or a reset drops it.
 */
#include "core/services/current_chat_service.h"

namespace zt {

CurrentChatService& CurrentChatService::instance() {
    static CurrentChatService* service = new CurrentChatService();  // lives for the process
    return *service;
}

void CurrentChatService::publish() {
    current_ = open_.isEmpty() ? std::nullopt : std::optional<QString>(open_.last().chatId);
    Q_EMIT currentChatChanged(current_);
}

void CurrentChatService::enterChat(const QString& chatId, Callbacks callbacks, Screen screen) {
    // A copy, because the removal and the append below would invalidate a reference into the list.
    const std::optional<OpenChat> previousTop = open_.isEmpty() ? std::nullopt : std::optional(open_.last());
    open_.removeIf([screen](const OpenChat& o) { return o.screen == screen; });
    open_.append(OpenChat{chatId, screen, std::move(callbacks)});
    publish();
    // Entering again from the top pauses nothing: with A below B, B entering is silent, while A
    // entering pauses B.
    if (previousTop && previousTop->screen != screen && previousTop->callbacks.onPaused) {
        previousTop->callbacks.onPaused();
    }
}

void CurrentChatService::leaveChat(Screen screen) {
    qsizetype index = -1;
    for (qsizetype i = open_.size() - 1; i >= 0; --i) {
        if (open_[i].screen == screen) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return;
    }
    const bool wasTop = index == open_.size() - 1;
    open_.removeAt(index);
    publish();
    if (wasTop && !open_.isEmpty()) {
        // Copied out first, since the callback may itself enter or leave a chat and so destroy the
        // entry that holds it.
        const Callback resumed = open_.last().callbacks.onResumed;
        if (resumed) {
            resumed();
        }
    }
}

void CurrentChatService::requestRefresh() {
    if (open_.isEmpty()) {
        return;
    }
    const Callback refresh = open_.last().callbacks.onRefresh;
    if (refresh) {
        refresh();
    }
}

void CurrentChatService::showMessage(const QString& chatId, const QString& messageId) {
    asked_ = std::make_pair(chatId, messageId);
    Q_EMIT askedMessageChanged();
}

std::optional<QString> CurrentChatService::takeMessageToShow(const QString& chatId) {
    if (!asked_ || asked_->first != chatId) {
        return std::nullopt;
    }
    const QString messageId = asked_->second;
    // Cleared before the signal, so a listener that looks at once finds no request.
    asked_.reset();
    Q_EMIT askedMessageChanged();
    return messageId;
}

void CurrentChatService::reset() {
    open_.clear();
    asked_.reset();
    publish();
    Q_EMIT askedMessageChanged();
}

}  // namespace zt
