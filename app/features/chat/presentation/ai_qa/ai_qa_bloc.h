#pragma once
// The state of one chat's questions screen: the stored conversation, a question asked with every earlier
// turn as history, its answer growing chunk by chunk, and clearing.
//
//     AiQaBloc qa(chatId, credits, u"en"_s, modelSettings, questions, store);   // loads the stored turns
//     qa.add(AiQaSendMessage{u"Who is Ann?"_s});
//     if (const auto* c = std::get_if<AiQaConversationState>(&qa.state())) { ... c->messages ... }
//
// - A question appends its turn and an empty answer, then fills the answer with each chunk (one state per
//   chunk, loading). Only an answer that ended normally stores the conversation, whole; then the balance
//   is reloaded (not awaited).
// - Lack of credits removes the question and its answer and tells the price of asking again
//   (`AiQaInsufficientCredits`, the question's UTF-16 length priced by the settings' `tokenCredits`).
//   Any other failure keeps the question and a partial answer (an empty one is removed), sets `error`
//   (and `ownKeyError` for the own key's code) and stores nothing.
// - Clearing empties the list and the chat's stored turns; a question still streaming then stops and
//   neither shows nor stores anything more.
// - Events run as they come; the screen asks one question at a time. UI thread only.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "libs/bloc/bloc.h"

namespace zt {

namespace async {
class Clock;
}

class AiQaService;
class CreditsService;
class ModelSettingsNotifier;
class QaStore;

// One turn shown on the screen.
struct AiQaMessage {
    QString role;  // "user" or "assistant"
    QString content;
    QDateTime timestamp;

    bool operator==(const AiQaMessage&) const = default;
};

struct AiQaLoadConversation {};
struct AiQaSendMessage {
    QString question;
};
struct AiQaClearConversation {};
using AiQaEvent = std::variant<AiQaLoadConversation, AiQaSendMessage, AiQaClearConversation>;

struct AiQaInitial {
    bool operator==(const AiQaInitial&) const = default;
};
struct AiQaConversationState {
    QList<AiQaMessage> messages;  // oldest first
    bool isLoading = false;
    std::optional<QString> error = std::nullopt;        // set when the last question failed
    std::optional<QString> ownKeyError = std::nullopt;  // the own key's error code, when it failed

    bool operator==(const AiQaConversationState&) const = default;
};
struct AiQaInsufficientCredits {
    qint64 needed = 0;
    QString question;

    bool operator==(const AiQaInsufficientCredits&) const = default;
};
using AiQaState = std::variant<AiQaInitial, AiQaConversationState, AiQaInsufficientCredits>;

class AiQaBloc final : public bloc::Bloc<AiQaEvent, AiQaState> {
public:
    // `clock` none: the default clock (turn times).
    AiQaBloc(QString chatId, CreditsService& credits, QString locale, ModelSettingsNotifier& modelSettings,
             AiQaService& questions, QaStore& store, async::Clock* clock = nullptr);

    const QList<AiQaMessage>& messages() const { return messages_; }

private:
    QCoro::Task<> load(Emitter& emit);
    QCoro::Task<> send(QString question, Emitter& emit);
    QCoro::Task<> clear(Emitter& emit);
    AiQaConversationState conversation(bool loading) const;

    QString chatId_;
    CreditsService& credits_;
    QString locale_;
    ModelSettingsNotifier& modelSettings_;
    AiQaService& questions_;
    QaStore& store_;
    async::Clock& clock_;
    QList<AiQaMessage> messages_;
    // Bumped by every clear: a question of an older generation is over.
    quint64 generation_ = 0;
};

}  // namespace zt
