#pragma once
// What a Farkle card shows for one game and one viewer at one moment: the lobby with its status line
// and buttons, the scoreboard, the kept row, the rolled dice, the hint, the roll and bank buttons,
// the leave link and the result line. A pure function of the game, the viewer, the move bookkeeping
// and the card's pick, so every situation can be checked without a window; `FarkleCard` draws it.

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"
#include "features/dice/domain/entities/dice_theme_spec.h"

namespace zt {

class AppLocalizations;

struct FarkleCardInputs {
    Message message;  // holds the game
    std::optional<QString> me;
    QMap<QString, ChatParticipant> participants;
    bool pending = false;   // a move of this game waits for an answer
    bool watching = false;  // marked watched on this client
    QSet<int> selected;     // the pick of this roll (already reset by the card)
    bool throwClaimed = false;
    qint64 serverNowMs = 0;
};

struct FarkleCardModel {
    enum class Body { lobby, cancelled, turn, finished };
    enum class Style { filled, quiet, text };
    enum class Action { none, begin, cancel, leave, join, watch, roll, bank, leaveGame };
    enum class Tone { muted, error, ink, warning };

    struct Button {
        QString key;
        QString text;
        Style style = Style::filled;
        bool enabled = true;
        Action action = Action::none;
    };
    struct Seat {
        QString userId;
        QString name;
        std::optional<QString> picture;
    };
    struct ScoreRow {
        QString userId;
        QString name;
        std::optional<QString> picture;
        bool holder = false;
        bool winner = false;
        std::optional<QString> countdown;
        QString score;
        double progress = 0;
    };
    struct Line {
        QString text;
        Tone tone = Tone::muted;
        int weight = 500;
    };

    Body body = Body::lobby;
    QString target;  // "First to 2,000"

    // Lobby.
    QString lobbyLine;
    QList<Seat> seats;
    std::optional<QString> lobbyStatus;
    QList<Button> lobbyButtons;  // side by side when they fit, or one centred text button

    // Running and finished games.
    QList<ScoreRow> scoreboard;
    bool nothingKept = false;
    QList<int> keptFaces;
    QString keptPoints;
    QString turnLabel;  // "· this turn" with kept dice, else "this turn"
    QList<int> rolled;  // the faces shown
    bool live = false;  // the faces are the game's dice
    bool rollerTheme = false;
    bool tumble = false;
    QSet<int> dimmed;
    bool tappable = false;
    QList<Line> hint;
    bool controls = false;
    Button roll;
    Button bank;
    QList<int> keep;  // the pick, ascending
    std::optional<Button> leaveGame;

    std::optional<Line> result;
};

FarkleCardModel farkleCardModel(const FarkleCardInputs& in, const AppLocalizations& l10n,
                                const QLocale& locale);

// The shown name of a player: the participant's name, else the game's, else "Unknown User".
QString farklePlayerName(const QString& userId, const QString& nameInGame,
                         const QMap<QString, ChatParticipant>& participants, const AppLocalizations& l10n);
// "m:ss" of the whole seconds left until `endsAt` on the service's clock; 0:00 once past.
QString farkleTimeLeft(qint64 serverNowMs, const QDateTime& endsAt);
// The roller's dice theme: the game's theme snapshot and id.
DiceThemeSpec farkleRollerTheme(const FarkleGame& game);
// The leave dialog's body for me, or none when I am not seated.
std::optional<QString> farkleLeaveBody(const FarkleGame& game, const std::optional<QString>& me,
                                       const QMap<QString, ChatParticipant>& participants,
                                       const AppLocalizations& l10n, const QLocale& locale);

}  // namespace zt
