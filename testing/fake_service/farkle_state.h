#pragma once
// The stand-in's Farkle referee: the "farkle" command of the socket (routes_realtime.cpp hands it
// here). One instance per service (`service.state<FarkleState>()`), kept in the state folder.
//
// Moves are the JSON text of {"op", ...}: "start" (target, turn_secs; "game_running" while the chat
// has a game in the lobby or in turn), and on a game message ("game", "rev", optional "keep"):
// "join" ("full", "started"), "begin" (the starter, two players at least), "cancel" (the starter, in
// the lobby), "leave" (a seat in the lobby; a player in turn, the game ending when one would be
// left), "roll" (the turn holder; the kept positions must score; server dice from the seed, or the
// scripted `throws` first; a throw that scores nothing is a farkle and passes the turn; six kept dice
// are hot dice), "bank" (adds the turn's points; reaching the target wins) and "skip" (only past the
// deadline and for the game's current revision). Every change is the next `rev` with "updated_at",
// sent to every member as "gameUpdated"; refusals are "commandError" with "code" and "game".
// A start answers with the new game message, echoing the command's "temp_message_id".

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <map>
#include <optional>

namespace zt::fake {

class FakeService;

struct FarkleState {
    // Message id → chat id and the game's current object.
    std::map<QString, QString> chatOf;
    std::map<QString, QJsonObject> games;
    // Faces of the next throws, taken before any random dice (tests and scripted plays).
    QList<QList<int>> throws;
    qint64 nextSeed = 7001;
    // Commands are swallowed without any answer.
    bool silent = false;
    // The games history repeats its cursor on every page (a faulty service).
    bool repeatCursor = false;
};

// What one command leads to: a new game message, an update of a game message, or a refusal.
struct FarkleOutcome {
    std::optional<QJsonObject> newGame;  // the message fields "content" and "game"
    QString messageId;                   // of an update
    std::optional<QJsonObject> update;   // the game object
    QString content;
    std::optional<QString> code;  // a refusal
    std::optional<QString> game;  // the game it names
    bool silent = false;
};

FarkleOutcome farkleCommand(FakeService& service, const QString& chatId, const QString& userId,
                            const QString& userName, const QString& args, qint64 nowSecs);
// A game message was posted: the referee keeps its game and lists it in the chat's history.
void farkleStarted(FakeService& service, const QString& chatId, const QJsonObject& message);
// An update was decided: the stored message and the history follow it.
void farkleUpdated(FakeService& service, const QString& chatId, const QString& messageId,
                   const QJsonObject& game, const QString& content);

QJsonObject farkleToJson(const FarkleState& s);
void farkleFromJson(FarkleState& s, const QJsonObject& json);

}  // namespace zt::fake
