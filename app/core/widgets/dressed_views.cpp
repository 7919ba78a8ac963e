/*
 * Puts the cosmetics a user or character wears onto avatars, bubbles and nameplates, both as
 * widgets and as painting inside list rows. DressedLooks reads a user's look from the appearance
 * service and passes its ids through the catalog. The widgets that show a user share one pattern:
 * follow() moves the subscription to the current user's notifier, then dress() applies the worn
 * ids, and a change signal runs dress() again. DressedRows does the same for rows without widgets,
 * announcing changes through lookChanged, while DressedRowTicker repaints the list as the clock
 * steps and supplies the rows' DressedRowTime.
 */
#include "core/widgets/dressed_views.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

#include "core/cosmetics/appearance_service.h"
#include "core/cosmetics/cosmetic_clock.h"
#include "core/cosmetics/cosmetic_clock_scope.h"
#include "core/cosmetics/cosmetic_settings.h"
#include "core/cosmetics/nameplate_art.h"
#include "core/images/instant_image.h"
#include "core/widgets/user_profile_avatar.h"
#include "features/character/domain/character.h"
#include "features/character/presentation/widgets/character_avatar.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// The sender id of the assistant. It shows a bubble given to it but is never looked up in the
// appearance service.
const QString kAiSender = QStringLiteral("ai");

}  // namespace

// ---- DressedLooks ----

DressedLooks DressedLooks::fromLocator() {
    // Either pointer may be null here: known() and lookOf() then answer as if nothing were worn.
    return DressedLooks(locator::find<AppearanceService>(), locator::find<CosmeticsCatalog>());
}

std::optional<QString> DressedLooks::known(const std::optional<QString>& id, CosmeticKind kind) const {
    return catalog_ != nullptr ? catalog_->known(id, kind) : std::nullopt;
}

// Null means there is nobody to follow: the id is empty or there is no appearance service.
// Otherwise the pointer refers to the service's own notifier, which the caller may connect to but
// does not own.
const LookNotifier* DressedLooks::lookOf(const QString& userId) const {
    if (userId.isEmpty() || appearance_ == nullptr) {
        return nullptr;
    }
    return &appearance_->lookOf(userId);
}

// The values are matched to WornLook by position, so their order must stay that of its fields. The
// ids go through the catalog; bubbleOnCharacters is a plain flag and is copied as it is.
WornLook DressedLooks::worn(const AvatarLook& look) const {
    return {known(look.border, CosmeticKind::border), known(look.avatarEffect, CosmeticKind::avatarEffect),
            known(look.bubble, CosmeticKind::bubble), look.bubbleOnCharacters,
            known(look.nameplate, CosmeticKind::nameplate)};
}

WornLook DressedLooks::wornBy(const QString& userId) const {
    const LookNotifier* look = lookOf(userId);
    return look != nullptr ? worn(look->value()) : WornLook{};
}

// A given bubble wins over the worn one, and the assistant gets the given one or none. Otherwise
// the sender's own bubble is used, except when speaking as a character without bubbleOnCharacters.
// For example, a user wearing "x" with that flag off shows "x" on their own messages and none on a
// character's.
std::optional<QString> DressedLooks::bubbleOn(const std::optional<QString>& given, const QString& senderId,
                                              bool speaksAsCharacter, const WornLook& look) {
    if (given || senderId == kAiSender) {
        return given;
    }
    if (!speaksAsCharacter || look.bubbleOnCharacters) {
        return look.bubble;
    }
    return std::nullopt;
}

// ---- dressedAvatar ----

QWidget* dressedAvatar(bool animate, QWidget* child, std::optional<QString> borderId,
                       std::optional<QString> effectId, double radius, bool stillAsPicture, QWidget* parent) {
    // With nothing to draw around it, the child itself is returned without a wrapper. It is moved
    // under `parent` when one is given and otherwise keeps the parent it had. A null child comes
    // back as null.
    if (!borderId && !effectId) {
        if (child != nullptr && parent != nullptr) {
            child->setParent(parent);
        }
        return child;
    }
    return new cosmetics::AvatarDecoration(child, radius, std::move(borderId), std::move(effectId), animate,
                                           stillAsPicture, parent);
}

// ---- DressedUserAvatar ----

DressedUserAvatar::DressedUserAvatar(QString userId, std::optional<QString> userName,
                                     std::optional<QString> picture, AvatarSize size, bool animate,
                                     QWidget* parent, std::optional<DressedLooks> looks)
    : cosmetics::AvatarDecoration(new UserProfileAvatar(size), diameterOf(size) / 2, std::nullopt,
                                  std::nullopt, animate, true, parent),
      userId_(std::move(userId)),
      size_(size),
      animate_(animate),
      looks_(looks ? *looks : DressedLooks::fromLocator()),
      avatar_(static_cast<UserProfileAvatar*>(child())) {
    setObjectName(QStringLiteral("dressed-user-avatar"));
    // The decoration keeps the avatar's plain size, so putting on or taking off a border does not
    // shift the layout around it.
    const int d = int(diameterOf(size));
    setFixedSize(d, d);
    avatar_->setUser(userName.value_or(QString()), picture);
    // The base was built with no border and no effect; this puts on the user's current look and
    // starts listening for changes.
    follow();
}

void DressedUserAvatar::setUser(QString userId, std::optional<QString> userName,
                                std::optional<QString> picture) {
    // Name and picture are refreshed even for the same user. The look is followed again only for a
    // new id, since the existing subscription still fits otherwise.
    avatar_->setUser(userName.value_or(QString()), picture);
    if (userId != userId_) {
        userId_ = std::move(userId);
        follow();
    }
}

// Drops the old connection before making the new one, so a previous user's changes no longer reach
// this avatar. dress() runs even when there is no look to follow, which clears what the previous
// user wore.
void DressedUserAvatar::follow() {
    disconnect(lookChanged_);
    lookChanged_ = {};
    if (const LookNotifier* look = looks_.lookOf(userId_)) {
        lookChanged_ = connect(look, &LookNotifier::changed, this, &DressedUserAvatar::dress);
    }
    dress();
}

// Reads the whole look afresh, so it serves the first dressing and later change signals alike.
// Half the diameter as radius makes the shape a circle: a diameter of 40 gives 20.
void DressedUserAvatar::dress() {
    const WornLook worn = looks_.wornBy(userId_);
    set(diameterOf(size_) / 2, worn.border, worn.avatarEffect, animate_, true);
}

// ---- DressedCharacterAvatar ----

DressedCharacterAvatar::DressedCharacterAvatar(const Character& character, AvatarSize size, bool animate,
                                               MediaService* media, QWidget* parent,
                                               std::optional<DressedLooks> looks)
    : cosmetics::AvatarDecoration(new MediaAvatar(media != nullptr ? media : locator::find<MediaService>()),
                                  diameterOf(size) / 2, std::nullopt, std::nullopt, animate, true, parent),
      size_(size),
      animate_(animate),
      looks_(looks ? *looks : DressedLooks::fromLocator()),
      avatar_(static_cast<MediaAvatar*>(child())) {
    setObjectName(QStringLiteral("dressed-character-avatar"));
    const int d = int(diameterOf(size));
    // The inner avatar needs its own fixed size here, besides that of the decoration around it.
    avatar_->setFixedSize(d, d);
    setFixedSize(d, d);
    setCharacter(character);
}

// A character carries its border and effect in its own data, so there is no notifier to follow:
// the owner has to call this again when the character changes. The ids still go through the
// catalog first.
void DressedCharacterAvatar::setCharacter(const Character& character) {
    avatar_->setAvatar({.name = character.name, .avatarImageId = character.avatarImageId, .size = size_});
    set(diameterOf(size_) / 2, looks_.known(character.border, CosmeticKind::border),
        looks_.known(character.avatarEffect, CosmeticKind::avatarEffect), animate_, true);
}

// ---- DressedBubble ----

DressedBubble::DressedBubble(QWidget* child, Inputs inputs, QWidget* parent,
                             std::optional<DressedLooks> looks)
    : cosmetics::BubbleDecoration(child, std::nullopt, inputs.color, inputs.radius, inputs.mirrored, true,
                                  parent),
      inputs_(std::move(inputs)),
      looks_(looks ? *looks : DressedLooks::fromLocator()) {
    setObjectName(QStringLiteral("dressed-bubble"));
    // The base starts without a bubble id; follow() decides which bubble applies from the stored
    // inputs.
    follow();
}

void DressedBubble::setInputs(Inputs inputs) {
    // Compared before inputs_ is overwritten. These two fields decide whose look is followed,
    // while a change of speaksAsCharacter affects just the choice made in dress().
    const bool refollow = inputs.senderId != inputs_.senderId || inputs.bubbleId != inputs_.bubbleId;
    inputs_ = std::move(inputs);
    setColor(inputs_.color);
    setRadius(inputs_.radius);
    setMirrored(inputs_.mirrored);
    if (refollow) {
        follow();
    } else {
        dress();
    }
}

// Subscribes when the sender's look can matter. An id the catalog does not know does not count as
// given, so such a message falls back to the sender's own bubble.
void DressedBubble::follow() {
    disconnect(lookChanged_);
    lookChanged_ = {};
    const QString sender = inputs_.senderId.value_or(QString());
    const bool given = looks_.known(inputs_.bubbleId, CosmeticKind::bubble).has_value();
    // A given bubble, or the assistant, never asks for a look.
    if (!sender.isEmpty() && !given && sender != kAiSender) {
        if (const LookNotifier* look = looks_.lookOf(sender)) {
            lookChanged_ = connect(look, &LookNotifier::changed, this, &DressedBubble::dress);
        }
    }
    dress();
}

void DressedBubble::dress() {
    const QString sender = inputs_.senderId.value_or(QString());
    // Without a sender the bubble stays plain, even if the inputs name a bubble id.
    if (sender.isEmpty()) {
        setBubbleId(std::nullopt);
        return;
    }
    const std::optional<QString> given = looks_.known(inputs_.bubbleId, CosmeticKind::bubble);
    // A live connection doubles as the sign that the sender's look counts. Where follow() made
    // none, as for the assistant, an empty look goes into bubbleOn.
    const WornLook worn = lookChanged_ ? looks_.wornBy(sender) : WornLook{};
    setBubbleId(DressedLooks::bubbleOn(given, sender, inputs_.speaksAsCharacter, worn));
}

// ---- UserNameplate ----

UserNameplate::UserNameplate(QString userId, QWidget* child, QMarginsF padding, std::optional<qreal> radius,
                             bool animate, QWidget* parent, std::optional<DressedLooks> looks)
    : NameplateDecoration(child, std::nullopt, padding, radius, true, animate, parent),
      userId_(std::move(userId)),
      looks_(looks ? *looks : DressedLooks::fromLocator()) {
    setObjectName(QStringLiteral("user-nameplate"));
    follow();
}

void UserNameplate::setUserId(QString userId) {
    if (userId != userId_) {
        userId_ = std::move(userId);
        follow();
    }
}

// When the looks are incomplete or the user has none, the connection stays empty, and dress()
// reads that as no nameplate.
void UserNameplate::follow() {
    disconnect(lookChanged_);
    lookChanged_ = {};
    if (looks_.complete()) {
        if (const LookNotifier* look = looks_.lookOf(userId_)) {
            lookChanged_ = connect(look, &LookNotifier::changed, this, &UserNameplate::dress);
        }
    }
    dress();
}

void UserNameplate::dress() {
    setNameplateId(lookChanged_ ? looks_.wornBy(userId_).nameplate : std::nullopt);
}

// ---- Rows ----

std::optional<double> DressedRowTime::seconds() const {
    // Gives no time when the list is not animating, even if the clock itself has one; clockTime()
    // leaves that flag out.
    return animate ? clockTime() : std::nullopt;
}

// A `motion` already worked out is used as it is; without one, the setting is looked up from the
// scope's root. The null test on `scope` must come first because that lookup and the clock read
// both go through it.
std::optional<double> DressedRowTime::clockTime() const {
    if (scope == nullptr || !(motion ? *motion : CosmeticMotionScope::animatesOf(scope->root()))) {
        return std::nullopt;
    }
    return scope->shared().clock().value();
}

// seconds() has a value only when `scope` is not null, so the scope can be used here without its
// own check.
std::optional<double> DressedRowTime::next() const {
    return seconds() ? scope->nextOf(scope->shared().clock()) : std::nullopt;
}

// The waiters are the strings handed to paintPlate, user ids in the case of paintNameplate.
// Reporting them through lookChanged lets a host repaint for a ready plate the same way as for a
// changed look.
DressedRows::DressedRows(DressedLooks looks, QObject* parent)
    : QObject(parent), looks_(looks), plateBakes_([this](const QStringList& waiters) {
          for (const QString& userId : waiters) {
              Q_EMIT lookChanged(userId);
          }
      }) {}

DressedRows::~DressedRows() = default;

// Painting a row is what subscribes to its user: the first call for an id connects, and later
// calls find it in followed_. Without that check, each repaint would add a connection and one
// change would be announced many times over.
WornLook DressedRows::wornBy(const QString& userId) {
    const LookNotifier* look = looks_.lookOf(userId);
    if (look == nullptr) {
        return {};
    }
    if (!followed_.contains(userId)) {
        followed_.insert(userId, connect(look, &LookNotifier::changed, this,
                                         [this, userId] { Q_EMIT lookChanged(userId); }));
    }
    return looks_.worn(look->value());
}

void DressedRows::paintAvatar(QPainter& painter, const QRectF& box, const QString& userId, double radius,
                              const DressedRowTime& time, const std::function<void(QPainter&)>& avatar) {
    const WornLook worn = wornBy(userId);
    paintDecorated(painter, box, worn.border, worn.avatarEffect, radius, time, avatar);
}

// For ids that come from the caller instead of a user's look, so they are checked against the
// catalog here. paintAvatar gets ids that worn() has already checked.
bool DressedRows::paintWornAvatar(QPainter& painter, const QRectF& box,
                                  const std::optional<QString>& borderId,
                                  const std::optional<QString>& effectId, double radius,
                                  const DressedRowTime& time, const std::function<void(QPainter&)>& avatar) {
    return paintDecorated(painter, box, looks_.known(borderId, CosmeticKind::border),
                          looks_.known(effectId, CosmeticKind::avatarEffect), radius, time, avatar);
}

bool DressedRows::moves(const std::optional<QString>& borderId, const std::optional<QString>& effectId,
                        const std::optional<QString>& plateId) {
    return borderId || effectId || plateId;
}

// Used for painting and for wornAvatarStepRect alike, so the area reported for a step is worked
// out from the same values as the drawing. The ids are expected to have passed the catalog
// already.
cosmetics::AvatarDecoration::RowDecoration DressedRows::rowDecoration(const std::optional<QString>& borderId,
                                                                      const std::optional<QString>& effectId,
                                                                      double radius,
                                                                      const DressedRowTime& time) {
    cosmetics::AvatarDecoration::RowDecoration decoration;
    decoration.radius = radius;
    decoration.borderId = borderId;
    decoration.effectId = effectId;
    decoration.animate = time.animate;
    decoration.stillAsPicture = true;
    decoration.effectsShown = time.effectsShown;
    decoration.scope = time.scope;
    decoration.pixelRatio = time.pixelRatio;
    return decoration;
}

std::optional<QRectF> DressedRows::wornAvatarStepRect(const QRectF& box,
                                                      const std::optional<QString>& borderId,
                                                      const std::optional<QString>& effectId, double radius,
                                                      const DressedRowTime& time, double seconds) const {
    const std::optional<QString> border = looks_.known(borderId, CosmeticKind::border);
    const std::optional<QString> effect = looks_.known(effectId, CosmeticKind::avatarEffect);
    // Matches the plain path of paintDecorated: where no decoration is drawn, there is no area to
    // repaint for a step.
    if (!border && !effect) {
        return std::nullopt;
    }
    return cosmetics::AvatarDecoration::stepRectInRow(box, rowDecoration(border, effect, radius, time),
                                                      seconds);
}

bool DressedRows::paintDecorated(QPainter& painter, const QRectF& box, const std::optional<QString>& borderId,
                                 const std::optional<QString>& effectId, double radius,
                                 const DressedRowTime& time, const std::function<void(QPainter&)>& avatar) {
    // Nothing worn: the avatar is drawn directly, with the painter still in the caller's
    // coordinates.
    if (!borderId && !effectId) {
        avatar(painter);
        return false;
    }
    cosmetics::AvatarDecoration::RowDecoration decoration = rowDecoration(borderId, effectId, radius, time);
    if (avatarStillsArrived_) {
        // Told once that decoration's stills are back, the host repaints the avatars wearing it alone.
        std::shared_ptr<std::function<void()>>& told =
            avatarStillsBaked_[(borderId ? *borderId : QString()) + QLatin1Char('\n') +
                               (effectId ? *effectId : QString())];
        // `told` refers to the stored entry, so one callback is made for a pair and reused on
        // later paints. The newline in the key keeps the two ids apart: border "a" alone gives "a"
        // plus newline, effect "a" alone gives newline plus "a".
        if (!told) {
            told = std::make_shared<std::function<void()>>(
                [arrived = avatarStillsArrived_, borderId, effectId] { arrived(borderId, effectId); });
        }
        decoration.stillsBaked = told;
    }
    // The decoration moves the painter to the box; the callers draw their avatar where the box is in
    // their own coordinates, as on the plain path above, so the move is undone around the avatar.
    const QPointF origin = box.topLeft();
    // With a box at (10, 20) the painter arrives moved by that much, and translating by (-10, -20)
    // puts the caller's coordinates back. Save and restore keep this from affecting what the
    // decoration draws afterwards.
    return cosmetics::AvatarDecoration::paintInRow(painter, box, decoration, [&](QPainter& moved) {
        moved.save();
        moved.translate(-origin);
        avatar(moved);
        moved.restore();
    });
}

void DressedRows::bakeFirstAvatarStills(AvatarStillsArrived arrived) {
    avatarStillsArrived_ = std::move(arrived);
    // The stored callbacks hold copies of the previous `arrived`. Clearing them makes the next
    // paint build new ones, which would otherwise go on telling the old receiver.
    avatarStillsBaked_.clear();
}

void DressedRows::paintBubble(QPainter& painter, const QString& rowKey, const QRectF& bubble,
                              const QString& senderId, const std::optional<QString>& bubbleId,
                              bool speaksAsCharacter, const QColor& color, double radius, bool mirrored,
                              const DressedRowTime& time, quint64 contentKey,
                              const cosmetics::BubbleLayers::Content& content) {
    std::optional<QString> worn;
    if (!senderId.isEmpty()) {
        const std::optional<QString> given = looks_.known(bubbleId, CosmeticKind::bubble);
        // wornBy also subscribes to the sender, so it is called just when the look can decide the
        // bubble, not for a given bubble or the assistant.
        const WornLook look = !given && senderId != kAiSender ? wornBy(senderId) : WornLook{};
        worn = DressedLooks::bubbleOn(given, senderId, speaksAsCharacter, look);
    }
    // A missing time means a still bubble: the animate flag becomes false and the 0 merely fills
    // the argument.
    const std::optional<double> seconds = time.seconds();
    bubbles_.paint(painter, rowKey, worn, bubble, color, radius, mirrored, seconds.has_value(),
                   seconds.value_or(0), contentKey, content, time.next());
}

// Builds the art of an id once and shares it between rows. A null result is stored too, so that id
// is not tried again on the next paint. plates_ keeps ownership; the returned pointer is for use
// during painting.
NameplateArt* DressedRows::plateOf(const std::optional<QString>& id) {
    if (!id) {
        return nullptr;
    }
    auto found = plates_.find(*id);
    if (found == plates_.end()) {
        found = plates_.insert(*id, std::shared_ptr<NameplateArt>(nameplateArtFor(id)));
    }
    return found.value().get();
}

bool DressedRows::paintNameplate(QPainter& painter, const QRectF& plate, const QString& userId, double radius,
                                 const DressedRowTime& time) {
    if (!looks_.complete()) {
        return false;
    }
    const std::optional<double> seconds = time.seconds();
    // The user id doubles as the waiter, so the constructor's callback can name this user when the
    // plate is ready.
    return paintPlate(painter, plate, wornBy(userId).nameplate, radius, seconds,
                      seconds ? time.next() : std::nullopt, time.pixelRatio, userId);
}

bool DressedRows::paintPlate(QPainter& painter, const QRectF& plate, const std::optional<QString>& id,
                             double radius, std::optional<double> seconds, std::optional<double> next,
                             double pixelRatio, const QString& waiter) {
    NameplateArt* shared = plateOf(id);
    // False tells the caller that no plate was drawn, either because there is no id or because it
    // has no art.
    if (shared == nullptr) {
        return false;
    }
    NameplateArt* art = plateBakes_.plateFor(
        *id, *shared, PlateBakeInputs::of(plate.size(), radius, true, pixelRatio, seconds), waiter);
    // Without a baked plate for these inputs, a plain one is drawn from the shared art and still
    // counts as painted. A known next step goes through platesAhead_, which takes both times;
    // otherwise the row plate is drawn for `seconds` alone.
    if (art == nullptr) {
        NameplateDecoration::paintPlainPlate(painter, plate, *shared, radius, true, pixelRatio);
    } else if (next) {
        platesAhead_.paint(painter, plate, *id, *art, seconds, next, radius, true, pixelRatio);
    } else {
        NameplateDecoration::paintRowPlate(painter, plate, *art, seconds, radius, true, pixelRatio);
    }
    return true;
}

// ---- DressedRowTicker ----

DressedRowTicker::DressedRowTicker(QAbstractScrollArea* list)
    : QObject(list), list_(list), ticking_(new CosmeticTicking(list)) {
    // Built on the list but then owned by the ticker, so that it goes away together with it.
    ticking_->setParent(this);
    connect(ticking_, &CosmeticTicking::ticked, this, [this] {
        ++steps_;
        // A host that sets repaint_ decides what to redraw on a step; without one, the list's
        // whole viewport is updated. The list is tested first because it may be gone by then.
        if (repaint_) {
            repaint_();
        } else if (list_) {
            list_->viewport()->update();
        }
    });
}

DressedRowTicker::~DressedRowTicker() = default;

void DressedRowTicker::setAnimating(bool animating) {
    // Repeated calls with the same value do nothing, so a host can call this freely on each
    // update.
    if (animating == animating_) {
        return;
    }
    animating_ = animating;
    ticking_->sync(animating);
    // The first read attaches the on-screen clock, whose steps are the repaints.
    ticking_->clock();
}

// The scopes are looked up on the first call and again after eventFilter has marked them stale,
// which saves walking the ancestors on each paint. A missing effects or motion scope counts as
// shown and moving.
DressedRowTime DressedRowTicker::time() const {
    if (!scopesKnown_) {
        findScopes();
    }
    DressedRowTime time;
    time.scope = clockScope_.data();
    time.animate = animating_;
    time.effectsShown = effectsScope_ == nullptr || effectsScope_->shown();
    // Always filled in here, so that DressedRowTime::clockTime() does not have to look the motion
    // scope up again for each row.
    time.motion = motionScope_ == nullptr || motionScope_->animates();
    time.pixelRatio = list_ ? list_->devicePixelRatioF() : 1;
    return time;
}

void DressedRowTicker::findScopes() const {
    // The filters on the former ancestors come off first, since the list may have moved and they
    // no longer concern it. Objects destroyed in the meantime read as null and are skipped.
    for (const QPointer<QObject>& object : std::as_const(watched_)) {
        if (object) {
            object->removeEventFilter(const_cast<DressedRowTicker*>(this));
        }
    }
    watched_.clear();
    clockScope_ = list_ ? CosmeticClockScope::of(list_) : nullptr;
    effectsScope_ = list_ ? CosmeticEffectsScope::nearest(list_.data()) : nullptr;
    // Looked up from the clock scope's root, as the rows' time asks it: its ancestors are the list's,
    // watched below.
    motionScope_ = clockScope_ ? CosmeticMotionScope::nearest(clockScope_->root()) : nullptr;
    // Watches the list and its ancestors up to the top, because a move anywhere along that chain
    // can change which scope is nearest. The const_cast is needed as time() is const and does this
    // lookup on demand.
    for (QObject* object = list_.data(); object != nullptr; object = object->parent()) {
        object->installEventFilter(const_cast<DressedRowTicker*>(this));
        watched_.append(object);
    }
    scopesKnown_ = true;
}

// Just marks the scopes as stale; the next time() call looks them up, so a burst of changes costs
// one lookup. The event is passed on to the base and not swallowed.
bool DressedRowTicker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            scopesKnown_ = false;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zt
