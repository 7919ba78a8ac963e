/*
 * Runs the questions of one chat as coroutines that load, extend and clear a single list of turns,
 * and emits states for the screen. A question goes out with the earlier turns, its answer is
 * rebuilt from streamed chunks, and the whole list is stored once the stream ends well. The
 * coroutines can interleave wherever they wait, so loading and asking note the generation at their
 * start and compare it after waiting. Clearing raises the generation, which makes that older work
 * stop without touching the list again.
 */
#include "features/chat/presentation/ai_qa/ai_qa_bloc.h"

#include <QLoggingCategory>
#include <exception>

#include "core/ai_features/ai_services.h"
#include "core/ai_features/model_settings.h"
#include "core/errors/app_exception.h"
#include "core/services/ai/qa_record.h"
#include "core/services/ai_exceptions.h"
#include "core/services/credits_service.h"
#include "features/chat/data/datasources/qa_store.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcAiQa, "zt.ai.questions")

namespace {

const QString kUser = u"user"_s;
const QString kAssistant = u"assistant"_s;

// A failure is only logged, since the answer this follows is already complete. The task runs
// detached and holds a reference, so the service must outlive it.
QCoro::Task<void> reloadBalance(CreditsService& credits) {
    try {
        QCoro::Task<qint64> fetching = credits.getBalance();
        co_await std::move(fetching);
    } catch (const std::exception& e) {
        qCInfo(lcAiQa).noquote() << u"[AiQa] the balance was not reloaded: %1"_s.arg(failureText(e));
    }
}

}  // namespace

AiQaBloc::AiQaBloc(QString chatId, CreditsService& credits, QString locale,
                   ModelSettingsNotifier& modelSettings, AiQaService& questions, QaStore& store,
                   async::Clock* clock)
    : Bloc(AiQaInitial{}),
      chatId_(std::move(chatId)),
      credits_(credits),
      locale_(std::move(locale)),
      modelSettings_(modelSettings),
      questions_(questions),
      store_(store),
      clock_(clock ? *clock : async::defaultClock()) {
    on<AiQaLoadConversation>([this](const AiQaLoadConversation&, Emitter& emit) { return load(emit); });
    on<AiQaSendMessage>([this](const AiQaSendMessage& e, Emitter& emit) { return send(e.question, emit); });
    on<AiQaClearConversation>([this](const AiQaClearConversation&, Emitter& emit) { return clear(emit); });
    // Added last, once the handlers above are registered to receive it.
    add(AiQaLoadConversation{});
}

AiQaConversationState AiQaBloc::conversation(bool loading) const {
    return AiQaConversationState{messages_, loading};
}

QCoro::Task<> AiQaBloc::load(Emitter& emit) {
    const quint64 generation = generation_;
    QCoro::Task<QList<QaRecord>> loading = store_.load(chatId_);
    const QList<QaRecord> records = co_await std::move(loading);
    // With nothing stored no state is emitted, so the screen keeps the one it has. Records read
    // before a clear are dropped here, or they would bring the cleared turns back.
    if (emit.isDone() || generation != generation_ || records.isEmpty()) {
        co_return;
    }
    QList<AiQaMessage> stored;
    for (const QaRecord& r : records) {
        stored.append({r.role, r.content, QDateTime::fromMSecsSinceEpoch(r.timestampMs)});
    }
    // A question asked before the store answered stays after the stored turns.
    messages_ = stored + messages_;
    emit(conversation(false));
}

QCoro::Task<> AiQaBloc::send(QString question, Emitter& emit) {
    const quint64 generation = generation_;
    QList<AiQaConversationMessage> history;
    // Copied before the new turn is appended, because the question is passed to the service
    // separately and would otherwise be sent twice.
    for (const AiQaMessage& m : messages_) {
        history.append({m.role, m.content});
    }
    // One time serves both turns, and the answer keeps it however long the stream takes.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_.nowMs());
    messages_.append({kUser, question, now});
    messages_.append({kAssistant, QString(), now});
    const qsizetype answerAt = messages_.size() - 1;
    emit(conversation(true));

    // Over when the screen closed or the conversation was cleared meanwhile.
    const auto over = [&] { return emit.isDone() || generation != generation_; };
    std::unique_ptr<AiQaAnswerStream> stream =
        questions_.askQuestionStream(chatId_, std::move(history), locale_, question);
    std::exception_ptr failure;
    try {
        QString answer;
        while (true) {
            QCoro::Task<std::optional<AiQaStreamChunk>> reading = stream->next();
            const std::optional<AiQaStreamChunk> chunk = co_await std::move(reading);
            // Tested after each wait and before the list is touched, as a clear in the meantime
            // has emptied it.
            if (over()) {
                stream->cancel();
                co_return;
            }
            // The stream ends either with no chunk or with one marked done; text in a chunk marked
            // done is not added.
            if (!chunk || chunk->done) {
                break;
            }
            answer += chunk->text;
            // The turn is replaced with the text so far: chunks "He" and "llo" show "He", then
            // "Hello".
            messages_[answerAt] = {kAssistant, answer, now};
            emit(conversation(true));
        }
    } catch (...) {
        // Kept for later so that the check below comes first: a failure that arrives after a clear
        // or a closed screen is not shown.
        failure = std::current_exception();
    }
    if (over()) {
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const InsufficientCreditsException&) {
            messages_.remove(answerAt - 1, 2);
            const CreditEstimate estimate = estimateCredits(AiActionType::aiChatResponse, question.size());
            const qint64 needed = modelSettings_.value().tokenCredits(estimate.credits, estimate.inputTokens,
                                                                      estimate.outputTokens);
            // This state carries no turns; messages() still gives the list, now without the
            // question.
            emit(AiQaInsufficientCredits{needed, question});
        } catch (...) {
            const std::exception& e = caughtException();
            // An empty answer left in the list would go to the service as history with the next
            // question. A partial one stays and does go along.
            if (messages_[answerAt].content.isEmpty()) {
                messages_.removeAt(answerAt);
            }
            AiQaConversationState failed = conversation(false);
            failed.error = failureText(e);
            // This handler takes other failures too, so the cast picks out the own key's; for the
            // rest ownKeyError stays unset.
            if (const auto* ownKey = dynamic_cast<const ModelKeyException*>(&e)) {
                failed.ownKeyError = ownKey->ownKey();
            }
            emit(failed);
        }
        co_return;
    }

    // Built from the whole list, so a question whose answer failed earlier is stored along with
    // the next answer that succeeds.
    QList<QaRecord> records;
    for (const AiQaMessage& m : messages_) {
        records.append({m.role, m.content, m.timestamp.toMSecsSinceEpoch()});
    }
    QCoro::Task<void> storing = store_.replace(chatId_, std::move(records));
    co_await std::move(storing);
    // Storing is another wait, so the screen may have closed or the chat been cleared by now.
    if (over()) {
        co_return;
    }
    async::detach(reloadBalance(credits_), u"AiQa"_s);
    emit(conversation(false));
}

QCoro::Task<> AiQaBloc::clear(Emitter& emit) {
    // Raised before the first wait, so a load or question resuming while the store is being
    // cleared already finds itself outdated.
    ++generation_;
    messages_.clear();
    QCoro::Task<void> clearing = store_.clear(chatId_);
    co_await std::move(clearing);
    if (emit.isDone()) {
        co_return;
    }
    // Emitted only after the store has finished clearing, though the list itself was emptied at
    // once.
    emit(AiQaInitial{});
}

}  // namespace zt
