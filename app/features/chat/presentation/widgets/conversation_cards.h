#pragma once
// Small cards around and inside messages that other screens use too: the safety warning's text, the
// bubble of the message written with a request to join a chat, and the simplified bubble of the
// first-run tour's sample conversations. (The safety card under a message is painted by the message
// row, message_row.h, with the same text.)
//
//     auto* bubble = new JoinRequestMessage(username, text, filter, parent);
//     auto* sample = new TourMessage({MessageType::narrator, u"Mira"_s, u"20:14"_s, ...}, parent);
//
// All text is plain text with formats. UI thread only.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

#include "features/chat/domain/message.h"

class QPainter;
class QRectF;

namespace zt {

class AppLocalizations;
struct DiceRoll;

// The dice of a dice-roll message, thrown from the roll's seed: while the roll tumbles the throw plays
// over 1,500 ms, else the dice stand settled on their values. At most `kShown` dice are drawn, side by
// side in `area`; every client draws the same throw for the same roll.
struct DiceRollMessageBlock {
    static constexpr qint64 kThrowMs = 1500;
    static constexpr int kShown = 3;
    // `t`: how far the throw is, 0 to 1 (1: settled).
    static void paintDice(QPainter& painter, const QRectF& area, const DiceRoll& roll, double t);
    // The width the shown dice take at `side` px each, 4 px apart.
    static double diceWidth(const DiceRoll& roll, double side);
};

struct SafetyWarningCard {
    static QString textFor(const AppLocalizations& l10n, SafetyWarning warning);
};

// What someone wrote with a request to join, through the reader's content filter (none: as written).
class JoinRequestMessage : public QWidget {
    Q_OBJECT
public:
    JoinRequestMessage(const QString& username, const QString& message,
                       const std::function<QString(const QString&)>& filter, QWidget* parent = nullptr);
    const QString& shownText() const { return text_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class TourMessage : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        MessageType type = MessageType::ic;
        QString name;
        QString time;  // a ready-made time label
        QString text;
        bool isCurrentUser = false;
        bool isAi = false;
    };
    // The story text's pieces: split at "*", pieces at odd places italic, empty pieces dropped.
    static QList<std::pair<QString, bool>> storyPieces(const QString& text);

    explicit TourMessage(Fields fields, QWidget* parent = nullptr);
    const Fields& fields() const { return fields_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields fields_;
};

}  // namespace zt
