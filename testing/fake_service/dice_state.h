#pragma once
// The stand-in's dice: the themes, prices and ready-made sets of one account, the dice routes of the
// chat interface, and the socket commands that make dice, coin and game messages. One instance per
// service (`service.state<DiceState>()`); tests change the members, scripts/run starts from the
// defaults (the ten built-in themes and three sets for sale).
//
//   GET    base::chat/dice/themes                    200 {"builtin", "custom", prices…, "sets"}
//   GET    base::chat/dice/themes/<id>               200 theme; a painting theme answers "pending"
//                                                    `pendingFetches` times, then "ready"; 404
//   POST   base::chat/dice/themes                    201 {"theme" (pending), "credits_spent", "new_balance"};
//                                                    400 blank prompt, 402 too few credits, 409 at the limit
//   POST   base::chat/dice/themes/upload             201 an uploaded theme (ready); 400 no picture, 402, 409
//   PATCH  base::chat/dice/themes/<id>               200 theme; 400 blank name, 404
//   POST   base::chat/dice/themes/<id>/regenerate    200 theme (pending); 402; 404; 409 while painting
//   DELETE base::chat/dice/themes/<id>               204 (200 {"deleted"} for a set's theme); 404
//   POST   base::chat/dice/themes/restore-starters   200 the catalogue, missing starters put back first
//   POST   base::chat/dice/sets/<id>/buy             200 {"theme", "credits_spent", "new_balance"};
//                                                    402, 404, 409 owned and present; an owned set whose
//                                                    theme was hidden comes back for 0 credits
// Paid routes spend the caller's credits (the one balance of CosmeticsState, GET /balance) unless a
// test sets `balance`, the dice's own purse. `refusePaid` makes that many paid requests answer 402
// whatever the balance (the balance changed after the client's check).
// Refusals carry {"error": text}; tests script the bare statuses (429, 500, a body that is not JSON).
// A painted theme's artwork and an uploaded picture are files of this service under /files/dice-art/
// ("painted-<hash>.png" painted on request, "upload-<n>.png" the picture as sent; routes_dice_art.cpp).
//
// Socket commands (the realtime "command" action): "roll" takes a notation of up to four groups and
// constants (20 dice at most) and an optional label, and puts a `theme` snapshot beside a known theme
// id; "flip" takes an optional label; "farkle" with "start" posts a game message in the lobby. Every
// such message is also kept in the chat's messages (messages_state.h). `forcedSeed`, when not null,
// is sent as the "seed" of rolls and flips (a text, a huge number).
//
// Lasts as "dice" (the themes, owned sets, uploads, a purse of its own, themes being painted and counters;
// the knobs `pendingFetches`, `refusePaid` and `forcedSeed` stay out). A new world adds the own themes of
// seed/dice.json.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <map>
#include <optional>

namespace zt::fake {

class FakeService;

struct DiceState {
    DiceState();

    QJsonArray builtin;    // theme objects
    QJsonArray custom;     // the account's own themes, in order
    QJsonArray sets;       // {"id", "name", "theme", "cost_credits"}; "owned" is added from `ownedSets`
    QJsonArray ownedSets;  // set ids
    int costCredits = 25;
    int maxCustom = 24;
    int regenerateCostCredits = 25;
    int uploadCostCredits = 10;
    std::optional<qint64> balance;  // none: the caller's credits
    int refusePaid = 0;

    // How many fetches of a painting theme still answer "pending" (set when painting starts).
    int pendingFetches = 2;
    std::map<QString, int> fetchesLeft;  // theme id → pending answers left
    int nextId = 1;
    QJsonObject uploads;  // "upload-<n>.png" → the uploaded picture's bytes in base64

    QJsonValue forcedSeed;  // null: the stand-in's own seeds
    int rolls = 0;
    int flips = 0;
    int games = 0;
};

// The path of a dice artwork file of this service, "/files/dice-art/<name>" (made absolute in answers).
QString diceArtPath(const QString& name);

// Adds the own themes of a seed document ({"custom": [theme objects]}) that are not there yet.
void seedDice(FakeService& service, const QJsonObject& seed);

// The message fields of a dice or coin command ("dice_roll" or "coin_flip" and the
// content), or the text of its commandError; none for a command name that is not one of these.
struct DiceCommandResult {
    QJsonObject fields;
    QString error;
};
std::optional<DiceCommandResult> diceCommand(FakeService& service, const QString& name, const QString& args,
                                             const QJsonObject& frame, const QString& userId);

}  // namespace zt::fake
