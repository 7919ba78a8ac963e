/*
 * Lets a test decide what the questions screen receives and when. The test queues one script of
 * pieces per expected question; each ask records its arguments, takes the front script and returns
 * a stream that plays one piece per next(). Streams report cancellation into a flag owned by the
 * service, so the service must outlive them. The store keeps its records in a public map that a
 * test can fill and read directly.
 */
#pragma once
// Test fakes of the questions screen: an answer stream scripted piece by piece (chunks, failures, waits
// for the test) and a questions store in memory.

#include <deque>
#include <map>

#include "core/ai_features/ai_services.h"
#include "features/chat/data/datasources/qa_store.h"
#include "libs/async/shared_result.h"

namespace zt::testing {

// One step of a scripted answer: a chunk, a failure, or a wait for the test.
struct Piece {
    QString text;
    std::exception_ptr failure = nullptr;
    std::shared_ptr<async::Completer<void>> gate = nullptr;
};

class ScriptedStream final : public AiQaAnswerStream {
public:
    explicit ScriptedStream(std::deque<Piece> pieces, bool* cancelled)
        : pieces_(std::move(pieces)), cancelled_(cancelled) {}
    QCoro::Task<std::optional<AiQaStreamChunk>> next() override {
        // Once the script is used up, the first call gives an empty chunk flagged true and later
        // calls give nullopt, so even an empty script yields one chunk.
        if (pieces_.empty()) {
            if (ended_) {
                co_return std::nullopt;
            }
            ended_ = true;
            co_return AiQaStreamChunk{QString(), true};
        }
        // Copied and removed before any wait, so the piece outlives the suspension and is not
        // played twice.
        Piece piece = pieces_.front();
        pieces_.pop_front();
        // The wait comes first: a piece with both a gate and a failure throws only after the test
        // completes the gate.
        if (piece.gate) {
            co_await piece.gate->result();
        }
        if (piece.failure) {
            std::rethrow_exception(piece.failure);
        }
        co_return AiQaStreamChunk{piece.text, false};
    }
    void cancel() override { *cancelled_ = true; }

private:
    std::deque<Piece> pieces_;
    bool* cancelled_;
    bool ended_ = false;
};

class ScriptedQuestions final : public AiQaService {
public:
    std::unique_ptr<AiQaAnswerStream> askQuestionStream(QString chatId,
                                                        QList<AiQaConversationMessage> history,
                                                        QString locale, QString question) override {
        asked.append({chatId, history, locale, question});
        std::deque<Piece> pieces;
        // With no script left, the stream has no pieces and goes straight to its closing chunk.
        if (!answers.empty()) {
            pieces = answers.front();
            answers.pop_front();
        }
        return std::make_unique<ScriptedStream>(std::move(pieces), &cancelled);
    }

    struct Asked {
        QString chatId;
        QList<AiQaConversationMessage> history;
        QString locale;
        QString question;
    };
    QList<Asked> asked;
    std::deque<std::deque<Piece>> answers;
    // Shared by the streams handed out; a new question does not reset it.
    bool cancelled = false;
};

class MemoryQaStore final : public QaStore {
public:
    // operator[] adds an empty entry for an unknown chat, so a load can change rows.size().
    QCoro::Task<QList<QaRecord>> load(QString chatId) override { co_return rows[chatId]; }
    QCoro::Task<void> replace(QString chatId, QList<QaRecord> records) override {
        ++replaces;
        rows[chatId] = std::move(records);
        co_return;
    }
    QCoro::Task<void> clear(QString chatId) override {
        rows.erase(chatId);
        co_return;
    }
    QCoro::Task<void> clearAll() override {
        rows.clear();
        co_return;
    }
    std::map<QString, QList<QaRecord>> rows;
    int replaces = 0;
};

}  // namespace zt::testing
