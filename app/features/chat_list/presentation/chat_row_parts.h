#pragma once
// The parts of a chat row, as painters the painted rows call and as thin widgets other screens
// place (chat settings, channel groups, notification settings, direct-message rows):
// - ChatRowThumbnail: the round chat picture, or a chat bubble on the primary container colour while
//   there is none (no thumbnail, not loaded yet, failed);
// - ThreadFaces: up to two overlapping member avatars, 22 px apart, each a 32 px circle with a 2 px
//   ring; one person icon when there is nobody else;
// - PinnedChatIcon, MutedChatIcon: 15 px marks with their tooltip;
// - UnreadRowAccent: the 4 px bar at the start edge of an unread row;
// - dressChatListFab, placeChatListFab: the chats tab's floating button (the group section's
//   "New Chat", the direct section's "New Message"), one look for both.
// Painters read everything from their arguments; the widgets pass the theme of where they sit.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/images/painted_pictures.h"
#include "core/theme/zt_tokens.h"
#include "features/chat/domain/chat.h"
#include "features/chat/domain/chat_member.h"

class QPainter;
class QPushButton;

namespace zt {

struct ZtTokens;
enum class Glyph;
class InstantImage;
class InstantImagePaint;

// Pictures of the rows by address and size, through PaintedPictures (the memory cache's budget, a
// back-off after a failure); null until at hand.
class ChatRowPictures : public QObject {
    Q_OBJECT
public:
    explicit ChatRowPictures(QObject* parent = nullptr);
    ~ChatRowPictures() override;
    QImage picture(const QString& url, int logicalSize, qreal ratio);
    bool failed(const QString& url) const { return pictures_.failed(url); }

Q_SIGNALS:
    // A picture came or failed, or a failed one may be asked for again.
    void arrived(const QString& url);

private:
    PaintedPictures pictures_;
};

struct ThreadFace {
    QString name;
    std::optional<QString> picture;
    bool operator==(const ThreadFace&) const = default;
};

// The circle of `box` with the picture (cover fit) or the placeholder. With `instant` the picture is
// that view's at `nowMs`, fading in over the placeholder.
void paintChatRowThumbnail(QPainter& painter, const QRectF& box, const QImage* picture,
                           const ZtTokens& tokens, const InstantImagePaint* instant = nullptr,
                           qint64 nowMs = 0);
// The width of the faces for `count` people: 32 for none or one, 54 for two or more.
double threadFacesWidth(int count);
// Paints the faces with their top-left at `origin`; `pictures` may be null.
void paintThreadFaces(QPainter& painter, QPointF origin, const QList<ThreadFace>& people, const QColor& ring,
                      const ZtTokens& tokens, ChatRowPictures* pictures, qreal ratio);
void paintPinnedChatIcon(QPainter& painter, const QRectF& box, const QColor& colour);
void paintMutedChatIcon(QPainter& painter, const QRectF& box, const QColor& colour);
// The bar over the start edge of `row` (the left, or the right with `direction` right-to-left),
// clipped to its rounded rectangle of `radius`.
void paintUnreadRowAccent(QPainter& painter, const QRectF& row, qreal radius, bool muted,
                          const ZtTokens& tokens, Qt::LayoutDirection direction = Qt::LeftToRight);
// The muted unread colour: on-surface-variant at 0.6 over the surface.
QColor mutedAccentColor(const ZtTokens& tokens);

// With a thumbnail, the picture as an instant image (a 180 ms fade when it comes later than 64 ms,
// the bare primary-container circle until then); without one, or when it fails, the chat bubble on
// the circle.
class ChatRowThumbnail : public QWidget {
    Q_OBJECT
public:
    ChatRowThumbnail(Chat chat, int size = 48, QWidget* parent = nullptr);
    // The picture's view; null without a thumbnail.
    InstantImage* picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Chat chat_;
    InstantImage* picture_ = nullptr;
};

class ThreadFaces : public QWidget {
    Q_OBJECT
public:
    ThreadFaces(QList<ThreadFace> people, QColor ringColor, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ThreadFace> people_;
    QColor ring_;
    ChatRowPictures pictures_;
};

class PinnedChatIcon : public QWidget {
    Q_OBJECT
public:
    explicit PinnedChatIcon(std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> color_;
};

class MutedChatIcon : public QWidget {
    Q_OBJECT
public:
    explicit MutedChatIcon(std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> color_;
};

// The child with the bar laid over its start edge (the right one in a right-to-left layout); the bar
// lets the pointer through.
class UnreadRowAccent : public QWidget {
    Q_OBJECT
public:
    UnreadRowAccent(QWidget* child, qreal radius, bool muted, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* bar_ = nullptr;
    qreal radius_;
    bool muted_;
};

// The extended floating button of the chats tab: the glyph and the label's colours follow the theme.
void dressChatListFab(QPushButton* fab, Glyph glyph);
// Places the button 16 px from its parent's bottom-right corner, above its siblings.
void placeChatListFab(QPushButton* fab);

}  // namespace zt
