#pragma once
// The game history of one chat in a bottom sheet: every game started there, newest first, page by
// page; choosing one closes the sheet with its message.
//
//     const std::optional<Message> chosen = co_await showGameHistorySheet(this, load, userId);
//
// The list asks for its first page when it starts and for the next one whenever its footer comes
// into view with a cursor left. Repeated messages are shown once; a page whose cursor equals the one
// just sent ends the paging (a service repeating its cursor would be asked again for ever). A failed
// first page shows a notice with Retry, a failed later page a Retry in the footer. Answers arriving
// after the sheet closed are ignored. UI thread only.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/glyphs.h"
#include "features/chat/domain/message.h"
#include "features/games/data/game_history.h"

namespace zt {

class AppLocalizations;

// The tile's texts, shared with its tests.
struct GameHistoryStatus {
    enum class Tone { warning, primary, muted };
    QString text;
    Glyph icon = Glyph::flagOutline;
    Tone tone = Tone::muted;
};
// The players by name (scores after the lobby), sorted by score once the game is over.
QString gameHistoryPlayers(const FarkleGame& game, const AppLocalizations& l10n, const QLocale& locale);
GameHistoryStatus gameHistoryStatus(const FarkleGame& game, const std::optional<QString>& userId,
                                    const AppLocalizations& l10n, const QLocale& locale);
// The time of day on the same day, month and day in the same year, else the full date.
QString gameHistoryStarted(const QDateTime& created, const QDateTime& now, const QLocale& locale);

class GameHistoryTile : public QWidget {
    Q_OBJECT
public:
    GameHistoryTile(const Message& message, std::optional<QString> userId, std::function<void()> onTap,
                    const AppLocalizations& l10n, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onTap_;
};

class GameHistoryView : public QScrollArea {
    Q_OBJECT
public:
    // `context`: where the texts and colours are read (the sheet is built before it is shown).
    GameHistoryView(GameHistoryLoader load, std::function<void(const Message&)> onOpen,
                    std::optional<QString> userId, const QWidget* context, QWidget* parent = nullptr);
    ~GameHistoryView() override;

    const QList<Message>& items() const { return items_; }
    const std::optional<qint64>& nextBefore() const { return nextBefore_; }
    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    bool loaded() const { return loaded_; }

    // Asks for the next page (the first, then each cursor), unless one is on its way or all is shown.
    void more();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> load();
    void rebuild();
    void reachedEnd();

    GameHistoryLoader load_;
    const AppLocalizations& l10n_;
    const QWidget* context_;
    std::function<void(const Message&)> onOpen_;
    std::optional<QString> userId_;
    QList<Message> items_;
    std::optional<qint64> nextBefore_;
    bool loading_ = false;
    bool failed_ = false;
    bool loaded_ = false;
    bool endAsked_ = false;
    QWidget* footer_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the history; the chosen game message, or none when the sheet was dismissed.
QCoro::Task<std::optional<Message>> showGameHistorySheet(QWidget* context, GameHistoryLoader load,
                                                         std::optional<QString> userId);

}  // namespace zt
