/*
 * Produces a chat's summary and turns the service's streamed pieces into published states.
 * generateSummaryStream lets checkCredits settle the price, then creates a Run and gives the
 * service a callback into onChunk, which gathers the text and publishes it; exceptions become
 * states once the await has ended. The Run is shared by the holder, the callback and the waiting
 * coroutine, and its cancelled flag is how close or a newer generation silences it. Work that
 * resumes after a suspension tests a life token before publishing.
 */
#include "features/chat/presentation/cubit/chat_summary_cubit.h"

#include <QLoggingCategory>
#include <exception>

#include "core/errors/app_exception.h"
#include "core/services/ai_exceptions.h"
#include "core/services/credits_service.h"
#include "features/chat/data/services/chat_summary_service.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcChatSummary, "zt.chat.state.summary")
}  // namespace

// One generation: what has arrived, and whether it was replaced or the holder closed.
struct ChatSummaryCubit::Run {
    // A shared flag rather than a plain bool, because the service receives this same one and can
    // still read it after run_ has been dropped.
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    QString text;
    std::optional<AiProvider> provider;
    qint64 lastPublishedMs = 0;
    qint64 price = 0;
};

ChatSummaryCubit::ChatSummaryCubit(QString chatId, ChatSummaryService& summaries, CreditsService& credits,
                                   ModelSettingsSource modelSettings, async::Clock* clock)
    : Cubit(ChatSummaryInitial{}),
      chatId_(std::move(chatId)),
      summaries_(summaries),
      credits_(credits),
      modelSettings_(std::move(modelSettings)),
      clock_(clock ? *clock : async::defaultClock()) {
    setObjectName(u"ChatSummaryCubit"_s);
}

// Covers a holder destroyed without close; after close the run is already dropped and this does
// nothing.
ChatSummaryCubit::~ChatSummaryCubit() {
    cancelRun();
}

void ChatSummaryCubit::close() {
    cancelRun();
    Cubit::close();
}

// Sets the flag before letting go of the Run: the callback and the waiting coroutine hold their
// own references and read it later. Without a running generation it does nothing.
void ChatSummaryCubit::cancelRun() {
    if (run_) {
        *run_->cancelled = true;
        run_.reset();
    }
}

void ChatSummaryCubit::refreshBalance() {
    async::detach(credits_.getBalance(), u"ChatSummaryCubit"_s);
}

QCoro::Task<void> ChatSummaryCubit::loadCachedSummary(qint64 messageCount) {
    auto alive = lifeToken();
    std::optional<SummaryRecord> stored;
    try {
        QCoro::Task<std::optional<SummaryRecord>> reading = summaries_.getCachedSummary(chatId_);
        stored = co_await std::move(reading);
    } catch (...) {
        const std::exception& e = caughtException();
        qCDebug(lcChatSummary).noquote() << "[ChatSummaryCubit] stored summary unreadable: " + failureText(e);
        co_return;
    }
    if (alive && stored) {
        // Outdated only when the count has grown: for a summary stored at 40 messages, 45 now
        // gives true, 40 or fewer gives false.
        emit(ChatSummaryLoaded{stored->summary, aiProviderFromString(stored->provider),
                               stored->messageCountAtGeneration < messageCount});
    }
}

QCoro::Task<std::optional<qint64>> ChatSummaryCubit::checkCredits(QList<Message> messages) {
    auto alive = lifeToken();
    qint64 chars = 0;
    for (const Message& m : messages) {
        chars += m.content.size();
    }
    const CreditEstimate estimate = estimateCredits(AiActionType::summarization, chars);
    const ModelSettings settings = modelSettings_ ? modelSettings_() : ModelSettings{};
    const qint64 price = settings.tokenCredits(estimate.credits, estimate.inputTokens, estimate.outputTokens);
    // With an own key the price is returned without a comparison, so a low balance cannot stop the
    // generation.
    if (settings.usesOwnKey()) {
        co_return price;
    }
    qint64 balance = 0;
    if (credits_.balance()) {
        balance = *credits_.balance();
    } else {
        QCoro::Task<qint64> fetching = credits_.getBalance();
        balance = co_await std::move(fetching);
    }
    // A balance equal to the price is enough: at a price of 5, a balance of 5 passes and 4 is
    // refused.
    if (balance < price) {
        qCInfo(lcChatSummary).noquote()
            << u"[ChatSummaryCubit] a summary costs %1 credits, the balance is %2"_s.arg(price).arg(balance);
        if (alive) {
            emit(ChatSummaryInsufficientCredits{price});
        }
        co_return std::nullopt;
    }
    co_return price;
}

QCoro::Task<void> ChatSummaryCubit::generateSummaryStream(QString locale, qint64 messageCount,
                                                          QList<Message> messages) {
    auto alive = lifeToken();
    if (!alive) {
        co_return;
    }
    QCoro::Task<std::optional<qint64>> checking = checkCredits(messages);
    const std::optional<qint64> price = co_await std::move(checking);
    if (!alive || !price) {
        co_return;
    }
    emit(ChatSummaryLoading{});
    refreshBalance();
    // The old run must be flagged before run_ is overwritten, or its late pieces would still pass
    // the callback's check and mix with the new states.
    cancelRun();
    auto run = std::make_shared<Run>();
    run->lastPublishedMs = clock_.monotonicMs();
    run->price = *price;
    run_ = run;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> generating = summaries_.startSummaryGeneration(
            chatId_, locale, messageCount, std::move(messages),
            [this, alive, run](const AiStreamChunk& chunk) {
                // The token is tested first because the holder may be gone when a late piece
                // arrives.
                if (alive && !*run->cancelled) {
                    onChunk(run, chunk);
                }
            },
            run->cancelled);
        co_await std::move(generating);
    } catch (...) {
        // Kept instead of handled here, so that the one check below silences success and failure
        // alike for a closed holder or a replaced run.
        failure = std::current_exception();
    }
    if (!alive || *run->cancelled) {
        co_return;
    }
    if (run_ == run) {
        run_.reset();
    }
    if (!failure) {
        co_return;
    }
    // Rethrown to choose the state by type. A refusal by the service reports the price estimated
    // before the start, and only a key problem fills the error code.
    try {
        std::rethrow_exception(failure);
    } catch (const InsufficientCreditsException&) {
        refreshBalance();
        emit(ChatSummaryInsufficientCredits{run->price});
    } catch (const ModelKeyException& e) {
        emit(ChatSummaryError{failureText(e), e.ownKey()});
    } catch (...) {
        const std::exception& e = caughtException();
        emit(ChatSummaryError{AiSummaryStrings::errorMessage(failureText(e)), std::nullopt});
    }
}

void ChatSummaryCubit::onChunk(const std::shared_ptr<Run>& run, const AiStreamChunk& chunk) {
    run->text += chunk.text;
    if (chunk.provider) {
        run->provider = chunk.provider;
    }
    if (!chunk.isDone) {
        const qint64 now = clock_.monotonicMs();
        // Text that comes too soon stays in the run and goes out with a later piece: for a run
        // started at 1000 ms, pieces at 1040 and 1090 wait, and one at 1100 publishes all three.
        if (now - run->lastPublishedMs < kStreamIntervalMs) {
            return;
        }
        run->lastPublishedMs = now;
        emit(ChatSummaryStreaming{run->text, run->provider});
        return;
    }
    refreshBalance();
    if (run->text.isEmpty()) {
        emit(ChatSummaryError{AiSummaryStrings::errorMessage(u"No summary was generated"_s), std::nullopt});
    } else {
        // The last piece ignores the interval. If no piece named a provider, venice is reported.
        emit(ChatSummaryLoaded{run->text, run->provider.value_or(AiProvider::venice), false});
    }
}

}  // namespace zt
