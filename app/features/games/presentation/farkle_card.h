#pragma once
// One Farkle game in a chat's message list: its head, then by status the lobby, the turn panel
// (scoreboard, kept row, rolled dice, hint, roll and bank, the leave link), or the scoreboard and the
// result line. The card never changes a game: it sends moves through GamesService and is rebuilt
// with every new revision and every change of the service's busy and watched sets.
//
//     auto* card = new FarkleCard({.games = &games, .preferences = &prefs}, listViewport);
//     card->setInputs(message, myUserId, participants, highlighted);
//
// State of its own: the pick of the current roll (cleared with each new roll and off my turn) and
// the throw claim (a roll heard live tumbles once, in the first card that asks). While the game is in
// turn a one-second ticker asks the service to skip a turn whose time is out and refreshes the
// countdown. A measuring card (`measuring`) only lays out: it claims no throw and runs no ticker.
// Timers come from the injectable clock. UI thread only.

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/domain/chat_participant.h"
#include "features/chat/domain/message.h"
#include "features/games/presentation/farkle_card_model.h"
#include "features/games/presentation/farkle_dice.h"

class QVBoxLayout;

namespace zt {

namespace async {
class Clock;
class Timer;
}  // namespace async
namespace prefs {
class Preferences;
}

class GamesService;
class TimedAnimation;

struct FarkleCardServices {
    GamesService* games = nullptr;
    prefs::Preferences* preferences = nullptr;  // the dice theme chosen for the chat
    async::Clock* clock = nullptr;              // default: the app's clock
    // Asks whether to leave a running game (tests answer it): true to leave, false or none otherwise.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, QString title, QString body)>
        confirmLeave;
};

class FarkleCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 440;
    static constexpr qint64 kTickMs = 1000;
    static constexpr qint64 kBorderMs = 250;

    FarkleCard(FarkleCardServices services, QWidget* parent = nullptr, bool measuring = false);
    ~FarkleCard() override;

    void setInputs(const Message& message, std::optional<QString> me,
                   QMap<QString, ChatParticipant> participants, bool highlighted);
    const Message& message() const { return message_; }
    // Whether these inputs are the ones shown (participants by count).
    bool shows(const Message& message, const std::optional<QString>& me, qsizetype participants,
               bool highlighted) const {
        return hasInputs_ && message_ == message && me_ == me && participants_.size() == participants &&
               highlighted_ == highlighted;
    }
    const FarkleCardModel& model() const { return model_; }
    const QSet<int>& selected() const { return selected_; }
    bool throwClaimed() const { return throwClaimed_; }
    bool ticking() const;
    // The border between plain (0) and highlighted (1); it moves over 250 ms when the shown card's
    // highlight changes.
    double borderEmphasis() const;
    FarkleDice* rolledDice() const { return rolled_; }

    // My dice theme for this chat (the dice tray's choice); "" when none can be read.
    QString myThemeId() const;
    // Asks to leave a running game and sends the move only if, after the answer, the card is still
    // shown and I am still seated in a game that is in the lobby or in turn.
    QCoro::Task<> confirmLeave();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // The card's height at its width changed (the row around it needs laying out again).
    void heightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void syncTimer();
    void tick();
    void act(FarkleCardModel::Action action);
    void toggle(int die);
    QWidget* buildContent(int width);
    QWidget* buildHead(QWidget* parent);
    QWidget* buildLobby(QWidget* parent);
    QWidget* buildScoreboard(QWidget* parent);
    QWidget* buildKept(QWidget* parent, int width);
    QWidget* buildRolled(QWidget* parent, int width);
    QWidget* buildHint(QWidget* parent);
    QWidget* buildControls(QWidget* parent);
    QWidget* buildResult(QWidget* parent);

    FarkleCardServices services_;
    async::Clock& clock_;
    bool measuring_;
    Message message_;
    std::optional<QString> me_;
    QMap<QString, ChatParticipant> participants_;
    bool highlighted_ = false;
    TimedAnimation* border_ = nullptr;  // 0 the plain border, 1 the highlighted one
    bool hasInputs_ = false;
    FarkleCardModel model_;
    QSet<int> selected_;
    int selectionRoll_ = -1;
    bool throwClaimed_ = false;
    int claimedRoll_ = -1;
    std::unique_ptr<async::Timer> ticker_;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<FarkleDice> rolled_;
    QString rolledKey_;
    int builtWidth_ = -1;
    int lastHeight_ = -1;
    bool heightNoticePending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zt
