#pragma once
// Where a game is started in a chat: the list of games (only Farkle plays; five more are announced
// as coming) and, after a tap on Farkle, its setup: points to win, the turn timer and the start. The
// sheet also leads to the chat's game history.
//
//     showGamesSheet(composer, chatId, onOpenGame, {.games = &games, .history = gameHistoryOf(chats,
//     chatId)});
//
// A start that is handed over closes the sheet (the game arrives as a new message, a refusal through
// the service's refusals); one that is not keeps the setup open with the "offline" banner above.
// A game chosen in the history closes the sheet and goes to `onOpenGame`. UI thread only.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/glyphs.h"
#include "features/chat/domain/message.h"
#include "features/games/data/game_history.h"

class QPushButton;
class QVBoxLayout;

namespace zt {

namespace async {
class Clock;
}
class AppLocalizations;
class TimedAnimation;
class GamesService;
class SegmentedButton;

struct GamesSheetServices {
    GamesService* games = nullptr;
    GameHistoryLoader history;
    // Shows the history and gives the chosen game (tests give their own).
    std::function<QCoro::Task<std::optional<Message>>(QWidget* context, GameHistoryLoader load,
                                                      std::optional<QString> userId)>
        showHistory;
    async::Clock* clock = nullptr;  // the size change between pages; the app's when none
};

class GamesSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThreeColumnsFrom = 520;
    static constexpr double kTileGap = 10;
    static constexpr qint64 kGrowMs = 200;

    struct Game {
        QString key;
        Glyph icon;
        QString name;
        QString tagline;
        bool ready = false;
    };

    // `context`: where the texts and colours are read (the sheet is built before it is shown).
    GamesSheet(QString chatId, GamesSheetServices services, std::function<void(const Message&)> onOpenGame,
               const QWidget* context, QWidget* parent = nullptr);
    ~GamesSheet() override;

    static QList<Game> gamesOf(const AppLocalizations& l10n);
    // 3 from 520 px of available width, else 2.
    static int columnsFor(double width) { return width >= kThreeColumnsFrom ? 3 : 2; }
    static double tileWidth(double width) {
        const int n = columnsFor(width);
        return (width - (n - 1) * kTileGap) / n;
    }

    bool farkle() const { return farkle_; }
    int target() const { return target_; }
    int turnSecs() const { return turnSecs_; }
    bool starting() const { return starting_; }
    int columns() const { return columns_; }

    void showSetup();
    void startGame();
    void openHistory();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // The page's own height, or on the way from the last page's to it for 200 ms after a switch.
    int heightForWidth(int width) const override;
    bool growing() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> starting();
    QCoro::Task<> history();
    void buildList();
    void buildSetup();
    void placeTiles();

    QString chatId_;
    const AppLocalizations& l10n_;
    const QWidget* context_;
    GamesSheetServices services_;
    std::function<void(const Message&)> onOpenGame_;
    bool farkle_ = false;
    int target_ = 2000;
    int turnSecs_ = 120;
    bool starting_ = false;
    int columns_ = 2;
    QWidget* page_ = nullptr;
    QWidget* grid_ = nullptr;
    QList<QWidget*> tiles_;
    QPushButton* start_ = nullptr;
    TimedAnimation* grow_ = nullptr;
    int growFrom_ = -1;  // the last page's height at the width it was left at
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void showGamesSheet(QWidget* context, const QString& chatId, std::function<void(const Message&)> onOpenGame,
                    GamesSheetServices services);

}  // namespace zt
