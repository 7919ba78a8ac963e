#pragma once
// A group card's nameplate backdrop: the chat's plate, blurred and calmed, behind the card's header
// band, and continued down the body as mirrored and upright tiles of the header's picture. The card
// is a painted row of the chat list, so the pieces are painters over a shared scene, not widgets:
//
//     std::shared_ptr<GroupBackdrop> backdrop = backdrops.of(row.key);   // held by the row's layout
//     backdrop->setBackdrop(chat.nameplate);                 // resolves again only for another drawable
//     GroupScene* scene = backdrop->scene();                 // none without a plate or its art
//     GroupBackdropHeader::paint(painter, scene, colour, radius, band);   // reports the band's height
//     GroupBackdropBody::paint(painter, scene, card);        // below the band, down to the card's end
//
// The backdrop never moves: the art is drawn at its still time, as a half-resolution still blurred
// with σ 10 (mirrored edges), cached per nameplate and size (24 at most, least recently used out; all
// dropped when the cosmetic sprites become ready). A plate that bakes on a worker has its still drawn
// on the bake worker by a fresh plate of the drawable; until it arrives the header and body show the
// calm veil alone, and whoever paints them repaints on `GroupBackdrop::onRepaintNeeded`. Without a plate
// the header is a plain band and the body paints nothing. UI thread only.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/theme/toolkit_theme.h"
#include "core/theme/zt_tokens.h"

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

// One card's backdrop: resolves the chat's nameplate reference to a drawable and its art, once per
// drawable id, and shares the scene with the card's header and body.
class GroupBackdrop : public QObject {
    Q_OBJECT
public:
    explicit GroupBackdrop(std::optional<QString> backdrop, QObject* parent = nullptr);
    ~GroupBackdrop() override;

    // A new reference; the art is resolved again only when it names another drawable.
    void setBackdrop(std::optional<QString> backdrop);
    GroupScene* scene() const { return scene_; }

    // Runs `repaint` (while `context` lives) whenever what the backdrops show may have changed
    // without a new layout: the cosmetic sprites or a still drawn on the worker arrived.
    static void onRepaintNeeded(QObject* context, std::function<void()> repaint);

Q_SIGNALS:
    void sceneChanged();

private:
    void load();

    std::optional<QString> backdrop_;
    std::optional<QString> drawable_;
    std::unique_ptr<NameplateArt> art_;
    GroupScene* scene_ = nullptr;
};

// The backdrops of the cards of one list by row key: a card's row layouts hold its backdrop, so the
// art is kept across layouts while any layout of the card lives.
class GroupBackdrops {
public:
    std::shared_ptr<GroupBackdrop> of(const QString& key);

private:
    QHash<QString, std::weak_ptr<GroupBackdrop>> backdrops_;
};

// The card's header band.
struct GroupBackdropHeader {
    // Without a scene: the band filled with `colour` in its rounded shape. With one: clipped to that
    // shape, filled with `colour`, the scene's still over it under the calm veil; and the band's
    // height is reported to the scene for the body.
    static void paint(QPainter& painter, GroupScene* scene, const QColor& colour, qreal borderRadius,
                      const QRectF& band);
    // The design tokens the band's content reads over the scene: those of `groupHeaderTheme`.
    static ZtTokens tokens(const ToolkitTheme& theme, const GroupScene& scene, bool paceCapped);
};

// The card's body below the header band.
struct GroupBackdropBody {
    // Whether a body of `size` under a header `headerHeight` tall paints anything.
    static bool paints(QSizeF size, double headerHeight);
    // Over `card` (whose top is the band's), below the reported header height; nothing without a
    // scene or while the header has not been laid out.
    static void paint(QPainter& painter, const GroupScene* scene, const QRectF& card);
};

}  // namespace zt
