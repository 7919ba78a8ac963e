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
#include <memory>
#include <utility>

#include "features/chat/domain/message.h"

class QFont;
class QPainter;
class QPointF;
class QRectF;

namespace zt {

class AppLocalizations;
struct ZtTokens;
struct DiceRoll;
class DiceRollView;

// The body of a dice-roll message: the roll view of the message's roll, thrown over 1,500 ms when the
// row tumbles, else settled on its values; `onSettled` is the row's, called once when a throw ends.
struct DiceRollMessageBlock {
    static constexpr qint64 kThrowMs = 1500;
    static std::shared_ptr<DiceRollView> viewFor(const DiceRoll& roll, bool tumble,
                                                 std::function<void()> onSettled);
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
    // The bubble's height for `text` at `width`, and the bubble drawn into `box`: the same drawing
    // for painted rows, which show the bubble without a widget.
    static double heightFor(const QString& text, double width);
    static void paintBubble(QPainter& painter, const QRectF& box, const QString& text,
                            const ZtTokens& tokens);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The simplified message of the first-run tour's sample conversations. The tour paints its previews
// as still pictures, so the drawing is static (`paint`); the widget shows the same drawing.
class TourMessage : public QWidget {
    Q_OBJECT
public:
    static constexpr double kAvatarSize = 34;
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

    // Draws the 34 px face beside the message; none leaves the place empty.
    using AvatarPainter = std::function<void(QPainter&, const QRectF&)>;
    // The message's height at `width` (avatar included), its text in `base`'s family.
    static double heightFor(const Fields& fields, double width, const QFont& base);
    // Paints the message at `at`, `width` wide; answers its height.
    static double paint(QPainter& painter, const QPointF& at, double width, const Fields& fields,
                        const AvatarPainter& avatar, const ZtTokens& tokens, const AppLocalizations& l10n,
                        const QFont& base);

    explicit TourMessage(Fields fields, QWidget* parent = nullptr);
    const Fields& fields() const { return fields_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields fields_;
};

}  // namespace zt
