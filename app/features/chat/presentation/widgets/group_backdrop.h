#pragma once
// A group card's nameplate backdrop: the chat's plate, blurred and calmed, behind the card's header
// band, and continued down the body as mirrored and upright tiles of the header's picture.
//
//     auto* card = new GroupBackdrop(chat.nameplateId, content);   // resolves the art once per drawable
//     header = new GroupBackdropHeader(colour, radius, headerRow);  // inside `content`
//     body = new GroupBackdropBody;                                 // the first layer of `content`
//
// The backdrop never moves: the art is drawn at its still time, as a half-resolution still blurred
// with σ 10 (mirrored edges), cached per nameplate and size (24 at most, least recently used out; all
// dropped when the cosmetic sprites become ready). A plate that bakes on a worker has its still drawn
// on the bake worker by a fresh plate of the drawable; until it arrives the header and body show the
// calm veil alone, and repaint when it does. Without a plate the header is a plain band and the body
// paints nothing. UI thread only.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/theme/toolkit_theme.h"

class QPainter;

namespace zt {

class NameplateArt;

enum class GroupBackdropLook { still };
QString toString(GroupBackdropLook look);

// What a card shares with its header and body.
class GroupScene : public QObject {
    Q_OBJECT
public:
    GroupScene(QString drawable, NameplateArt* art, QObject* parent = nullptr);
    const QString& drawable() const { return drawable_; }
    NameplateArt& art() const { return *art_; }
    GroupBackdropLook look() const { return GroupBackdropLook::still; }
    bool moving() const { return false; }
    double headerHeight() const { return headerHeight_; }
    // Tells `headerHeightChanged` only on a change.
    void setHeaderHeight(double height);

Q_SIGNALS:
    void headerHeightChanged(double height);

private:
    QString drawable_;
    NameplateArt* art_;
    double headerHeight_ = 0;
};

// The stills cache (process-wide).
class GroupStills : public QObject {
    Q_OBJECT

public:
    static constexpr int kCapacity = 24;
    static GroupStills& instance();
    // "id|WxH" with the size printed without decimals.
    static QString keyFor(const QString& drawable, QSizeF size);
    // The blurred still of the art at `size`, drawn once per key: by a fresh plate of the drawable on
    // the bake worker when the art bakes on one (null until it arrives and `ready` is told), else here.
    QImage of(const QString& drawable, NameplateArt& art, QSizeF size);
    int size() const { return int(order_.size()); }
    bool contains(const QString& key) const { return images_.contains(key); }
    // How many stills are being drawn on the worker.
    int baking() const { return int(baking_.size()); }
    // Forgets every still; those on the worker are dropped when they arrive.
    void clear();

Q_SIGNALS:
    // A still drawn on the worker arrived.
    void ready();

private:
    GroupStills();
    QImage store(const QString& key, QImage still);

    QHash<QString, QImage> images_;
    QStringList order_;  // least recently used first
    QSet<QString> baking_;
    quint64 generation_ = 0;  // counts `clear`
};

// The blurred scene of the art over (0, 0, size), drawn at `pixelRatio`.
QImage paintBlurredScene(NameplateArt& art, QSizeF size, double pixelRatio);
// The calm veil: with the tint the calm colour at 0.45, then the scrim from the left edge (strength S
// fading to 0 by min(0.8 w, 430)).
void calmOver(QPainter& painter, const NameplateArt& art, const QRectF& rect, bool tint);
// The header band's theme over the art: the inked theme, its primary moved towards the art's ink until
// it contrasts with the calm colour as much as the muted ink does.
ToolkitTheme groupHeaderTheme(const ToolkitTheme& theme, const NameplateArt& art, bool paceCapped);
// That primary alone: `primary` moved towards the art's ink until it contrasts enough.
QColor groupHeaderPrimary(const QColor& primary, const NameplateArt& art);

// The header band's picture over `rect`: the still and its veil.
void paintGroupHeaderScene(QPainter& painter, const QString& drawable, NameplateArt& art, const QRectF& rect);
// The body's picture under a header `headerHeight` tall, down to the bottom of `card` (whose top is
// the header's): tiles as tall as the header, the first mirrored, then alternating, and the veil.
void paintGroupBodyScene(QPainter& painter, const QString& drawable, NameplateArt& art, const QRectF& card,
                         double headerHeight);

class GroupBackdrop : public QWidget {
    Q_OBJECT
public:
    GroupBackdrop(std::optional<QString> backdrop, QWidget* child, QWidget* parent = nullptr);
    ~GroupBackdrop() override;

    // A new reference; the art is resolved again only when it names another drawable.
    void setBackdrop(std::optional<QString> backdrop);
    GroupScene* scene() const { return scene_; }
    // The scene of the nearest card above `widget`; null without one or without a plate.
    static GroupScene* sceneOf(const QWidget* widget);

Q_SIGNALS:
    void sceneChanged();

private:
    void load();

    std::optional<QString> backdrop_;
    std::optional<QString> drawable_;
    std::unique_ptr<NameplateArt> art_;
    GroupScene* scene_ = nullptr;
};

class GroupBackdropHeader : public QWidget {
    Q_OBJECT
public:
    GroupBackdropHeader(QColor colour, qreal borderRadius, QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    QColor colour_;
    qreal radius_;
    QPointer<GroupScene> scene_;
};

class GroupBackdropBody : public QWidget {
    Q_OBJECT
public:
    explicit GroupBackdropBody(QWidget* parent = nullptr);
    // Whether a body of `size` under a header `headerHeight` tall paints anything.
    static bool paints(QSizeF size, double headerHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    QPointer<GroupScene> scene_;
};

}  // namespace zt
