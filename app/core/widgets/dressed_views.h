#pragma once
// Avatars, bubbles and names dressed in what their owner wears.
//
//     auto* avatar = new DressedUserAvatar(userId, name, picture, AvatarSize::medium, true, row);
//     auto* bubble = new DressedBubble(content, {.senderId = senderId, .color = colour, .radius = 18}, row);
//     auto* name = new UserNameplate(userId, label, QMarginsF(12, 6, 12, 6), std::nullopt, true, row);
//     // in a painted list row, with the list's clock scope:
//     rows.paintAvatar(painter, box, userId, 24, time, [&](QPainter& p) { paintFace(p); });
//
// Every view and row helper reads a user's look through one lookup (`DressedLooks`): the look the
// appearance service has now (asking for it when stale), kept to the ids the catalogue knows for
// each kind; a character wears its own ids. The widget forms follow the user's look notifier and
// dress themselves when it changes, so every open view of a user changes together; the row helper
// tells its host (`DressedRows::lookChanged`) to repaint the rows of that user. A view with nothing
// known to wear shows exactly the plain avatar, bubble or name.
//
// A dressed avatar keeps the avatar's box for layout and input; its painting reaches up to
// 0.75 r + 6 beyond that box (the border and effect overlays), which hosts leave room for. UI thread
// only.

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/cosmetics/avatar_decoration.h"
#include "core/cosmetics/bubble_decoration.h"
#include "core/cosmetics/cosmetics_catalog.h"
#include "core/cosmetics/nameplate_decoration.h"
#include "core/cosmetics/plate_bakes.h"
#include "core/widgets/avatar_size.h"

class QAbstractScrollArea;
class QPainter;

namespace zt {

class AppearanceService;
class LookNotifier;
class MediaAvatar;
class MediaService;
class NameplateArt;
class UserProfileAvatar;
struct AvatarLook;
struct Character;

class CosmeticClockScope;
class CosmeticEffectsScope;
class CosmeticMotionScope;
class CosmeticTicking;

// A look with only the ids the catalogue knows for their kinds.
struct WornLook {
    std::optional<QString> border;
    std::optional<QString> avatarEffect;
    std::optional<QString> bubble;
    bool bubbleOnCharacters = false;
    std::optional<QString> nameplate;

    bool operator==(const WornLook&) const = default;
};

// The one look lookup of the dressed views. Either service may be absent (then nothing is worn).
class DressedLooks {
public:
    DressedLooks() = default;
    DressedLooks(AppearanceService* appearance, const CosmeticsCatalog* catalog)
        : appearance_(appearance), catalog_(catalog) {}
    // The services registered in the service locator (none that is not).
    static DressedLooks fromLocator();

    AppearanceService* appearance() const { return appearance_; }
    const CosmeticsCatalog* catalog() const { return catalog_; }
    bool complete() const { return appearance_ != nullptr && catalog_ != nullptr; }

    std::optional<QString> known(const std::optional<QString>& id, CosmeticKind kind) const;
    // The user's look notifier, asked for when stale; null for an empty id or without the service.
    const LookNotifier* lookOf(const QString& userId) const;
    WornLook worn(const AvatarLook& look) const;
    WornLook wornBy(const QString& userId) const;

    // The bubble on a message: a given bubble wins; the sender "ai" wears none; else the sender's
    // bubble, on messages written as a character only when the look says so.
    static std::optional<QString> bubbleOn(const std::optional<QString>& given, const QString& senderId,
                                           bool speaksAsCharacter, const WornLook& look);

private:
    AppearanceService* appearance_ = nullptr;
    const CosmeticsCatalog* catalog_ = nullptr;
};

// `child` itself (moved to `parent`) when neither id is given, else an avatar decoration round it.
// With `stillAsPicture` the decoration draws from still pictures shared by every avatar wearing the
// same ids at the same size while it does not move.
QWidget* dressedAvatar(bool animate, QWidget* child, std::optional<QString> borderId,
                       std::optional<QString> effectId, double radius, bool stillAsPicture = false,
                       QWidget* parent = nullptr);

class DressedUserAvatar : public cosmetics::AvatarDecoration {
    Q_OBJECT

public:
    DressedUserAvatar(QString userId, std::optional<QString> userName, std::optional<QString> picture,
                      AvatarSize size = AvatarSize::medium, bool animate = true, QWidget* parent = nullptr,
                      std::optional<DressedLooks> looks = std::nullopt);

    void setUser(QString userId, std::optional<QString> userName, std::optional<QString> picture);
    const QString& userId() const { return userId_; }
    UserProfileAvatar* avatar() const { return avatar_; }

private:
    void follow();
    void dress();

    QString userId_;
    AvatarSize size_;
    bool animate_;
    DressedLooks looks_;
    UserProfileAvatar* avatar_;
    QMetaObject::Connection lookChanged_;
};

// A character in its own border and effect (no look is asked for).
class DressedCharacterAvatar : public cosmetics::AvatarDecoration {
    Q_OBJECT

public:
    DressedCharacterAvatar(const Character& character, AvatarSize size = AvatarSize::medium,
                           bool animate = true, MediaService* media = nullptr, QWidget* parent = nullptr,
                           std::optional<DressedLooks> looks = std::nullopt);

    void setCharacter(const Character& character);
    MediaAvatar* avatar() const { return avatar_; }

private:
    AvatarSize size_;
    bool animate_;
    DressedLooks looks_;
    MediaAvatar* avatar_;
};

class DressedBubble : public cosmetics::BubbleDecoration {
    Q_OBJECT

public:
    struct Inputs {
        std::optional<QString> senderId = {};
        std::optional<QString> bubbleId = {};
        bool speaksAsCharacter = false;
        QColor color = {};
        double radius = 18;
        bool mirrored = false;
    };

    DressedBubble(QWidget* child, Inputs inputs, QWidget* parent = nullptr,
                  std::optional<DressedLooks> looks = std::nullopt);

    void setInputs(Inputs inputs);
    // Whether the bubble follows the sender's look (no given bubble and a sender other than "ai").
    bool followsLook() const { return bool(lookChanged_); }

private:
    void follow();
    void dress();

    Inputs inputs_;
    DressedLooks looks_;
    QMetaObject::Connection lookChanged_;
};

class UserNameplate : public NameplateDecoration {
    Q_OBJECT

public:
    UserNameplate(QString userId, QWidget* child, QMarginsF padding = {},
                  std::optional<qreal> radius = std::nullopt, bool animate = true, QWidget* parent = nullptr,
                  std::optional<DressedLooks> looks = std::nullopt);

    void setUserId(QString userId);

private:
    void follow();
    void dress();

    QString userId_;
    DressedLooks looks_;
    QMetaObject::Connection lookChanged_;
};

// What a painted row is drawn at: the list's clock scope (its time, while animating) and whether
// effects are shown there.
struct DressedRowTime {
    CosmeticClockScope* scope = nullptr;
    bool animate = true;
    bool effectsShown = true;
    double pixelRatio = 1;
    // Whether motion is allowed where the scope is, when the host looked that up already (none: the
    // scope is asked at every read).
    std::optional<bool> motion;

    // The scope's clock time while it animates; none otherwise (each art then rests at its still time).
    std::optional<double> seconds() const;
    // The scope's clock time where motion is allowed, whether or not the rows animate yet: the time a
    // row about to animate (its host has not seen it yet) is first drawn at.
    std::optional<double> clockTime() const;
    // While it animates, the time the scope's clock will most likely show next (frames drawn ahead),
    // as the scope guesses it (`CosmeticClockScope::nextOf`).
    std::optional<double> next() const;
};

// The paint helpers of the painted list's row delegates: the same looks and painters as the widget
// forms, drawn into the row. The helper follows the look of every user it painted and reports
// changes, so the host repaints that user's rows.
class DressedRows : public QObject {
    Q_OBJECT

public:
    explicit DressedRows(DressedLooks looks = DressedLooks::fromLocator(), QObject* parent = nullptr);
    ~DressedRows() override;

    WornLook wornBy(const QString& userId);

    // The user's avatar drawn by `avatar` into `box` with the border and effect they wear. `avatar`
    // draws in the painter's coordinates as given, dressed or not.
    void paintAvatar(QPainter& painter, const QRectF& box, const QString& userId, double radius,
                     const DressedRowTime& time, const std::function<void(QPainter&)>& avatar);
    // An avatar in the given border and effect (a character's own), each kept only when the catalogue
    // knows it; no look is asked for. Answers whether anything worn was drawn round it: false when the
    // avatar was drawn alone (nothing known is worn, or the decoration's first stills are out), as it
    // stays until `bakeFirstAvatarStills` tells otherwise.
    bool paintWornAvatar(QPainter& painter, const QRectF& box, const std::optional<QString>& borderId,
                         const std::optional<QString>& effectId, double radius, const DressedRowTime& time,
                         const std::function<void(QPainter&)>& avatar);
    // What a step of the clock to `seconds` repaints of the decoration `paintWornAvatar` paints with
    // these arguments, in the painter's coordinates (`AvatarDecoration::stepRectInRow`); none: the
    // whole of it.
    std::optional<QRectF> wornAvatarStepRect(const QRectF& box, const std::optional<QString>& borderId,
                                             const std::optional<QString>& effectId, double radius,
                                             const DressedRowTime& time, double seconds) const;
    // A bubble in what its message wears (see `DressedLooks::bubbleOn`); `content` paints the
    // bubble's content in bubble coordinates.
    void paintBubble(QPainter& painter, const QString& rowKey, const QRectF& bubble, const QString& senderId,
                     const std::optional<QString>& bubbleId, bool speaksAsCharacter, const QColor& color,
                     double radius, bool mirrored, const DressedRowTime& time, quint64 contentKey,
                     const cosmetics::BubbleLayers::Content& content);
    // The user's nameplate behind `plate`; answers whether one was drawn (the caller then inks the
    // name for it). A plate new at that size shows its plain form until its bake arrives, when
    // `lookChanged` tells the host to repaint the rows of the users who waited for it.
    bool paintNameplate(QPainter& painter, const QRectF& plate, const QString& userId, double radius,
                        const DressedRowTime& time);
    // The plate `id` (a character's own) behind `plate` (clipped to its corners), at `seconds` of the
    // list's clock while it animates, else at rest, its next frame drawn ahead when `next` is given;
    // answers whether one was drawn. Baked like a user's: `lookChanged` names `waiter` when the bake
    // it waited for arrived.
    bool paintPlate(QPainter& painter, const QRectF& plate, const std::optional<QString>& id, double radius,
                    std::optional<double> seconds, std::optional<double> next, double pixelRatio,
                    const QString& waiter);
    // The plate painter of an id, kept for the rows (null: none).
    NameplateArt* plateOf(const std::optional<QString>& id);
    // Whether anything is worn (every art moves, so a host keeps its clock running for it).
    static bool moves(const std::optional<QString>& borderId, const std::optional<QString>& effectId,
                      const std::optional<QString>& plateId);
    const DressedLooks& looks() const { return looks_; }

    // The first still pictures of the avatars' borders and effects are baked off the UI thread
    // (`cosmetics::StillDecorations::awaitBaked`): an avatar shows plain until its decoration's are
    // back, when `arrived` is told that border and effect (the catalogue's ids, as `looks().known`
    // gives them) for the host to paint the avatars wearing them again.
    using AvatarStillsArrived =
        std::function<void(const std::optional<QString>& borderId, const std::optional<QString>& effectId)>;
    void bakeFirstAvatarStills(AvatarStillsArrived arrived);

    cosmetics::BubbleRowDecorations& bubbles() { return bubbles_; }
    const NameplateRowAhead& platesAhead() const { return platesAhead_; }
    const BakedPlates& plateBakes() const { return plateBakes_; }
    int followed() const { return int(followed_.size()); }

Q_SIGNALS:
    void lookChanged(const QString& userId);

private:
    // The decoration `paintDecorated` paints with, less what the bake tells.
    static cosmetics::AvatarDecoration::RowDecoration rowDecoration(const std::optional<QString>& borderId,
                                                                    const std::optional<QString>& effectId,
                                                                    double radius,
                                                                    const DressedRowTime& time);
    bool paintDecorated(QPainter& painter, const QRectF& box, const std::optional<QString>& borderId,
                        const std::optional<QString>& effectId, double radius, const DressedRowTime& time,
                        const std::function<void(QPainter&)>& avatar);

    DressedLooks looks_;
    QHash<QString, QMetaObject::Connection> followed_;
    cosmetics::BubbleRowDecorations bubbles_;
    // One per border and effect, held here alone: a bake that lands after the helper went calls
    // nobody.
    AvatarStillsArrived avatarStillsArrived_;
    QHash<QString, std::shared_ptr<std::function<void()>>> avatarStillsBaked_;
    QHash<QString, std::shared_ptr<NameplateArt>> plates_;
    // The moving plates drawn ahead, with plate objects of their own (the shared ones in `plates_`
    // stay on the UI thread).
    NameplateRowAhead platesAhead_;
    // The plates baked for the rows' sizes, which the rows are painted with.
    BakedPlates plateBakes_;
};

// Keeps the clock of the scope above a painted list running while its rows show moving cosmetics,
// and repaints on every step (rows have no decoration widgets of their own to retain the clock): the
// host's repaint when it set one (the moving pieces of the rows on screen), else the list's viewport.
// Like a decoration, it stands while the list is hidden or the scope pauses.
class DressedRowTicker : public QObject {
    Q_OBJECT

public:
    explicit DressedRowTicker(QAbstractScrollArea* list);
    ~DressedRowTicker() override;

    // What a step repaints; empty: the whole viewport.
    void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }
    // Steps of the clock seen (tests).
    int steps() const { return steps_; }

    // The host's word: some shown row wears moving art.
    void setAnimating(bool animating);
    bool animating() const { return animating_; }
    // The time the rows are painted at (the clock scope's, through the list's on-screen gate).
    DressedRowTime time() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list's clock and effects scopes, looked up once for every row's paint: again after the list
    // or an object above it moves, or a child comes to or leaves one of them (a scope made or gone).
    void findScopes() const;

    QPointer<QAbstractScrollArea> list_;
    CosmeticTicking* ticking_;
    std::function<void()> repaint_;
    bool animating_ = false;
    int steps_ = 0;
    mutable bool scopesKnown_ = false;
    mutable QPointer<CosmeticClockScope> clockScope_;
    mutable QPointer<CosmeticEffectsScope> effectsScope_;
    mutable QPointer<CosmeticMotionScope> motionScope_;
    mutable QList<QPointer<QObject>> watched_;
};

}  // namespace zt
