#pragma once
// Routes for outbox tests: a socket route whose connection, writes and probe the test sets, and a
// backup route whose sends wait until the test answers them.

#include <QList>
#include <deque>
#include <memory>

#include "core/errors/app_exception.h"
#include "core/services/outbox_transport.h"
#include "libs/async/shared_result.h"

namespace zt::testing {

class FakeOutboxTransport : public OutboxTransport {
public:
    bool send(const OutboxEntry& entry) override {
        if (!connected || !acceptWrites) {
            ++refusedWrites;
            return false;
        }
        sent.append(entry);
        return true;
    }
    bool isConnected() const override { return connected; }
    QCoro::Task<bool> probe() override {
        ++probes;
        if (holdProbe) {
            auto gate = std::make_shared<async::Completer<bool>>();
            heldProbes.push_back(gate);
            const async::SharedResult<bool> answer = gate->result();
            // Held by the test alone: one it drops unanswered ends this wait rather than keeping the
            // frame and itself alive through each other.
            gate.reset();
            co_return co_await answer;
        }
        co_return probeAnswer;
    }
    void reconnectNow(const QString&) override { ++reconnects; }

    void setConnected(bool now) {
        if (now != connected) {
            connected = now;
            Q_EMIT connectedChanged(now);
        }
    }
    void deliver(const WebSocketResponsePtr& response) { Q_EMIT responses(response); }
    void ack(const QString& tempId, const QString& messageId = QStringLiteral("m1"),
             const QString& chatId = QStringLiteral("c1")) {
        deliver(std::make_shared<MessageAckResponse>(messageId, chatId, tempId));
    }
    void answerProbes(bool alive) {
        auto held = std::exchange(heldProbes, {});
        for (auto& gate : held) {
            gate->complete(alive);
        }
    }

    bool connected = true;
    bool acceptWrites = true;
    bool probeAnswer = true;
    bool holdProbe = false;
    QList<OutboxEntry> sent;
    int refusedWrites = 0;
    int probes = 0;
    int reconnects = 0;
    std::vector<std::shared_ptr<async::Completer<bool>>> heldProbes;
};

class FakeBackupRoute : public OutboxBackupRoute {
public:
    QCoro::Task<BackupAnswer> send(OutboxEntry entry) override {
        sent.append(entry);
        auto gate = std::make_shared<async::Completer<BackupAnswer>>();
        pending.push_back(gate);
        const async::SharedResult<BackupAnswer> answer = gate->result();
        gate.reset();  // held by the test alone, as in probe()
        co_return co_await answer;
    }
    void abortSend() override {
        ++aborts;
        if (!pending.empty()) {
            auto gate = pending.back();
            pending.pop_back();
            gate->fail(std::make_exception_ptr(NetworkException(QStringLiteral("The request was aborted"))));
        }
    }
    void announce(const MessageAckResponse& ack) override { announced.append(ack); }

    // Answers the oldest send still waiting.
    void answer(int status, const QJsonObject& body = {}, std::optional<qint64> retryAfterMs = std::nullopt) {
        auto gate = pending.front();
        pending.pop_front();
        gate->complete(BackupAnswer{status, body, retryAfterMs});
    }
    void fail() {
        auto gate = pending.front();
        pending.pop_front();
        gate->fail(std::make_exception_ptr(NetworkException(QStringLiteral("Connection refused"))));
    }

    QList<OutboxEntry> sent;
    QList<MessageAckResponse> announced;
    std::deque<std::shared_ptr<async::Completer<BackupAnswer>>> pending;
    int aborts = 0;
};

}  // namespace zt::testing
