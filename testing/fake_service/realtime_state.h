#pragma once
// The stand-in's realtime behaviour: what the socket actions of the client answer, and the knobs
// tests turn. One instance per service (`service.state<RealtimeState>()`).
//
// Handshakes must carry a non-empty "token" (else 401) and "p" (else 400). The user of a connection
// is the "sub" of a JWT token, or the token itself.
//
// Actions: "ping" → "pong" (or nothing, or late); "joinChat" and "leaveChat" keep the membership
// (answered "joinedChat" / "leftChat"; the other members hear "participantJoined"; a scripted refusal of
// chat_room_state.h answers "error" instead); "readUpTo" is kept among the chat's read receipts
// (ChatsState) and goes to every member of the chat; "typing" to the other members; "editMessage", "deleteMessage" and
// "reactToMessage" go to the members, or answer the error texts the service uses; "command" makes
// the dice, coin and game messages of dice_state.h into a "newMessage" for the members, or answers
// "commandError";
// "aiSummarize" and "aiQa" answer chunks and "aiDone" (or "aiError", or nothing); "estimateSummaryCost"
// answers an estimate.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>

namespace zt::fake {

class FakeService;

struct RealtimeState {
    enum class PongMode { answer, silent, delayed };
    PongMode pong = PongMode::answer;
    int pongDelayMs = 0;

    // Chat id → the connections in it.
    std::map<QString, std::set<int>> members;
    // Message ids the edit, delete and react actions know; an unknown id answers "Message not found".
    std::set<QString> messages;

    // The answer of the AI requests: these chunks one every `aiChunkIntervalMs`, then "aiDone"; or, when
    // `aiError` is set, that "aiError" frame after the chunks; nothing at all while `aiSilent`.
    QStringList aiChunks{QStringLiteral("The party met"), QStringLiteral(" at the inn.")};
    std::optional<QJsonObject> aiError;
    bool aiSilent = false;
    int aiChunkIntervalMs = 0;
    // Sent to the asking connection after the first chunk (an unrelated event in the middle).
    std::optional<QJsonObject> aiInterjection;

    QJsonObject estimate{{QStringLiteral("action"), QStringLiteral("estimateSummaryCost")},
                         {QStringLiteral("creditsNeeded"), 4},
                         {QStringLiteral("inputTokens"), 1200},
                         {QStringLiteral("outputTokens"), 300}};

    // How "estimateSummaryCost" is met: the estimate above, an "error" event, or no answer at all.
    enum class EstimateMode { answer, error, silent };
    EstimateMode estimateMode = EstimateMode::answer;

    int nextMessage = 1;
};

// The user id a handshake's token names.
QString userOfToken(const QString& token);

// Frames the client must survive (for SocketHub::sendText): not JSON, a JSON list, "action" as a number,
// a gateway notice, an action nobody knows.
namespace badframes {
inline const QString notJson = QStringLiteral("{not json");
inline const QString notAnObject = QStringLiteral("[1,2]");
inline const QString numericAction = QStringLiteral(R"({"action":7})");
inline const QString gatewayNotice =
    QStringLiteral(R"({"message":"Internal server error","connectionId":"x"})");
inline const QString unknownAction = QStringLiteral(R"({"action":"somethingNew","x":1})");
}  // namespace badframes

}  // namespace zt::fake
