#pragma once
// The AI summary of one chat on the settings page: the stored one, or a new one streamed piece by piece.
//
//     ChatSummaryCubit summary(chatId, summaries, credits, [&] { return models.settings().value(); });
//     co_await summary.loadCachedSummary(chat.messageCount);
//     co_await summary.generateSummaryStream(u"en"_s, chat.messageCount, messages);
//     if (const auto* poor = std::get_if<ChatSummaryInsufficientCredits>(&summary.state())) { ... }
//
// - Before each generation the price is checked against the balance (the known one, else fetched): a
//   user short of it gets ChatSummaryInsufficientCredits and nothing is asked. An own provider key pays
//   instead (unless an age restriction holds), and then no balance is looked at.
// - The growing text is published at most once per 100 ms (on the injected clock); the last piece always
//   ends the generation: ChatSummaryLoaded, or ChatSummaryError when no text arrived.
// - Storing the summary is the summary service's work. A new generation replaces a running one; close()
//   cancels it, and nothing is published after close. The stored-summary read fails silently.
// UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/ai_features/model_settings.h"
#include "core/services/ai/ai_stream_chunk.h"
#include "features/chat/domain/message.h"
#include "libs/bloc/cubit.h"

namespace zt::async {
class Clock;
}

namespace zt {

class ChatSummaryService;
class CreditsService;

struct ChatSummaryInitial {
    bool operator==(const ChatSummaryInitial&) const = default;
};
struct ChatSummaryLoading {
    bool operator==(const ChatSummaryLoading&) const = default;
};
struct ChatSummaryStreaming {
    QString partialSummary;
    std::optional<AiProvider> provider;
    bool operator==(const ChatSummaryStreaming&) const = default;
};
struct ChatSummaryLoaded {
    QString summary;
    AiProvider provider = AiProvider::venice;
    bool isOutdated = false;  // the chat has more messages now than when the summary was made
    bool operator==(const ChatSummaryLoaded&) const = default;
};
struct ChatSummaryError {
    QString message;
    std::optional<QString> errorCode;  // the problem of a refused own provider key
    bool operator==(const ChatSummaryError&) const = default;
};
struct ChatSummaryInsufficientCredits {
    qint64 requiredCredits = 0;
    bool operator==(const ChatSummaryInsufficientCredits&) const = default;
};

using ChatSummaryState = std::variant<ChatSummaryInitial, ChatSummaryLoading, ChatSummaryStreaming,
                                      ChatSummaryLoaded, ChatSummaryError, ChatSummaryInsufficientCredits>;

class ChatSummaryCubit final : public bloc::Cubit<ChatSummaryState> {
public:
    using ModelSettingsSource = std::function<ModelSettings()>;
    static constexpr qint64 kStreamIntervalMs = 100;

    // `modelSettings` gives the user's current settings (none: the defaults, no own key); the clock
    // defaults to the default clock.
    ChatSummaryCubit(QString chatId, ChatSummaryService& summaries, CreditsService& credits,
                     ModelSettingsSource modelSettings = {}, async::Clock* clock = nullptr);
    ~ChatSummaryCubit() override;

    QCoro::Task<void> loadCachedSummary(qint64 messageCount);
    // `locale`: the UI locale's text form; `messages`: the loaded ones, oldest first.
    QCoro::Task<void> generateSummaryStream(QString locale, qint64 messageCount, QList<Message> messages);

    // Cancels the running generation, then closes.
    void close() override;

private:
    struct Run;

    // The price when the user may go ahead; none after publishing the shortfall.
    QCoro::Task<std::optional<qint64>> checkCredits(QList<Message> messages);
    void onChunk(const std::shared_ptr<Run>& run, const AiStreamChunk& chunk);
    void refreshBalance();
    void cancelRun();

    QString chatId_;
    ChatSummaryService& summaries_;
    CreditsService& credits_;
    ModelSettingsSource modelSettings_;
    async::Clock& clock_;
    std::shared_ptr<Run> run_;  // the running generation
};

}  // namespace zt
