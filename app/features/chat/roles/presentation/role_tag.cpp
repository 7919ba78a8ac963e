/*
 * Draws chat roles as small pills, a colour dot followed by a name, and keeps the pills beside a
 * user in step with the chat's roles. RoleTag::paint and RoleTag::sizeFor are static and share one
 * geometry, so text is measured and drawn in the same proportions. ChatRoleTag shows one user's
 * top role and ChatRoleTags shows all the roles held, wrapped over lines. Both take their roles
 * from a slot found through ChatRolesScope, look it up again when they are reparented or shown,
 * and rebuild their child RoleTags from its value. The colour and width caches are function
 * statics without locks, so they belong to the UI thread.
 */
#include "features/chat/roles/presentation/role_tag.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/theme/contrast.h"
#include "core/theme/theme_scope.h"
#include "features/chat/roles/data/chat_roles_store.h"

namespace zt {

namespace {

constexpr quint32 kNearBlack = 0xFF111111u;

// Mixes the channels linearly and ignores the alpha of both inputs, so the result is always
// opaque.
QColor blend(const QColor& top, double alpha, const QColor& bottom) {
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

// Scales the alpha the colour already has instead of replacing it: a half-transparent fill asked
// for 0.18 ends at 0.09.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QColor surroundingText(const QWidget* widget) {
    const auto theme = ThemeScope::of(widget);
    if (theme && theme->scheme.onSurface.isValid()) {
        return theme->scheme.onSurface;
    }
    return widget->palette().color(QPalette::WindowText);
}

}  // namespace

QColor roleFill(const QWidget* context, std::optional<quint32> colour) {
    // The value is read as AARRGGBB, so a colour whose top byte is zero would paint fully
    // transparent.
    if (colour) {
        return QColor::fromRgba(*colour);
    }
    const auto theme = context ? ThemeScope::of(context) : ThemeScope::appTheme();
    const QColor onSurface =
        theme && theme->scheme.onSurface.isValid() ? theme->scheme.onSurface : QColor(Qt::black);
    const QColor surface =
        theme && theme->scheme.surface.isValid() ? theme->scheme.surface : QColor(Qt::white);
    // A role without a colour gets a neutral tone that follows the theme. With no theme, black at
    // 0.45 over white gives 0.55 per channel, a grey of about 140 out of 255.
    return blend(onSurface, 0.45, surface);
}

// Picks white or near-black, whichever contrasts more with the fill; a tie goes to white. The
// answer depends on the fill alone, so cached entries never need to be dropped.
QColor inkOn(const QColor& fill) {
    static QHash<quint32, QColor> cache;
    const quint32 key = fill.rgba();
    if (const auto found = cache.constFind(key); found != cache.constEnd()) {
        return *found;
    }
    const QColor white(Qt::white);
    const QColor nearBlack = QColor::fromRgba(kNearBlack);
    const QColor ink = contrastRatio(white, fill) >= contrastRatio(nearBlack, fill) ? white : nearBlack;
    cache.insert(key, ink);
    return ink;
}

RoleColorDot::RoleColorDot(std::optional<quint32> colour, QWidget* parent)
    : QWidget(parent), colour_(colour) {
    setFixedSize(kSize, kSize);
}

void RoleColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(roleFill(this, colour_));
    painter.drawEllipse(QRectF(0, 0, kSize, kSize));
}

RoleTag::RoleTag(ChatRole role, qreal size, QWidget* parent)
    : QWidget(parent), role_(std::move(role)), size_(size) {
    setObjectName(QStringLiteral("role-tag"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Reads the member because the parameter has already been moved from.
    setAccessibleName(role_.name);
}

void RoleTag::setRole(const ChatRole& role) {
    // An equal role stops here, which spares a relayout and a repaint when a rebuild brings
    // nothing new.
    if (role == role_) {
        return;
    }
    role_ = role;
    setAccessibleName(role_.name);
    // The size hint depends on the name, so the layout has to ask again; the repaint alone would
    // leave the old width.
    updateGeometry();
    update();
}

QFont RoleTag::fontFor(qreal size, const QFont& base) {
    QFont font = base;
    // Qt rejects pixel sizes of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::DemiBold);
    return font;
}

QSizeF RoleTag::sizeFor(const QString& name, qreal size, const QFont& base) {
    // Message rows ask once per row and layout pass; the widths of a chat's few role names repeat.
    // One table per font family and size; a name is looked up without building a key.
    static QString family;
    static QHash<int, QHash<QString, qreal>> widths;
    if (base.family() != family) {
        // The clear has to come before the reference into the table is taken below, or that
        // reference would dangle.
        family = base.family();
        widths.clear();
    }
    QHash<QString, qreal>& bySize = widths[int(std::lround(size * 100))];
    auto found = bySize.constFind(name);
    if (found == bySize.constEnd()) {
        found = bySize.insert(name, QFontMetricsF(fontFor(size, base)).horizontalAdvance(name));
    }
    // Left padding, dot, gap, text and right padding, in the order paint() lays them out; change
    // both together. At size 10 a name 40 wide gives 20.5 + 40, rounded up to 61, and the height
    // is 15 whatever the name.
    const qreal width = 0.5 * size + 0.7 * size + 0.35 * size + *found + 0.5 * size;
    const qreal height = 0.1 * size + 1.3 * size + 0.1 * size;
    return {std::ceil(width), std::ceil(height)};
}

void RoleTag::paint(QPainter& painter, const QRectF& box, const QString& name, qreal size, const QColor& fill,
                    const QColor& textColour, const QFont& base) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Insets by half the 0.8 pen width so the outline stays inside the box and isn't clipped.
    const QRectF pill = box.adjusted(0.4, 0.4, -0.4, -0.4);
    const qreal radius = 0.5 * size;
    painter.setPen(QPen(withAlpha(fill, 0.55), 0.8));
    painter.setBrush(withAlpha(fill, 0.18));
    painter.drawRoundedRect(pill, radius, radius);
    const qreal dot = 0.7 * size;
    const qreal x = box.left() + 0.5 * size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(x, box.center().y() - dot / 2, dot, dot));
    const QFont font = fontFor(size, base);
    painter.setFont(font);
    painter.setPen(textColour);
    const qreal textLeft = x + dot + 0.35 * size;
    // The width is held at zero or more, since a box narrower than the padding and dot would
    // otherwise make it negative.
    const QRectF textBox(textLeft, box.top(), std::max<qreal>(0, box.right() - 0.5 * size - textLeft),
                         box.height());
    const QString shown = QFontMetricsF(font).elidedText(name, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

QSize RoleTag::sizeHint() const {
    return sizeFor(role_.name, size_, font()).toSize();
}

QSize RoleTag::minimumSizeHint() const {
    const QSize full = sizeHint();
    // Lets a layout squeeze the pill to 2.5 times the size, 25 at size 10. Padding and dot take
    // 20.5 of that, and the name is elided.
    return {std::min(full.width(), int(std::ceil(2.5 * size_))), full.height()};
}

void RoleTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), role_.name, size_, roleFill(this, role_.color), surroundingText(this),
          font());
}

ChatRoleTag::ChatRoleTag(QString userId, QWidget* parent) : QWidget(parent), userId_(std::move(userId)) {
    setObjectName(QStringLiteral("role-tag-") + userId_);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumWidth(kGap + kMaxWidth);
    follow();
}

std::optional<ChatRole> ChatRoleTag::tagFor(const std::optional<ChatRoles>& roles, const QString& userId) {
    if (!roles) {
        return std::nullopt;
    }
    return roles->topRoleOf(userId);
}

std::optional<ChatRole> ChatRoleTag::tagFor(const ChatRoles& roles, const QString& userId) {
    return roles.topRoleOf(userId);
}

// The slot is looked up from the widget itself, so a new parent can mean a different slot, and one
// missing at construction gets another chance on show.
bool ChatRoleTag::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        follow();
    }
    return QWidget::event(event);
}

void ChatRoleTag::follow() {
    ChatRolesSlot::follow(slot_, ChatRolesScope::slotOf(this), this, &ChatRoleTag::rebuild);
    rebuild();
}

void ChatRoleTag::rebuild() {
    const std::optional<ChatRole> top = tagFor(slot_ ? slot_->value() : std::nullopt, userId_);
    // With no known roles or no top role the widget drops its tag and takes no width, so not even
    // the gap remains.
    if (!top) {
        delete tag_;
        tag_ = nullptr;
        setFixedWidth(0);
        hide();
        return;
    }
    if (!tag_) {
        tag_ = new RoleTag(*top, 10, this);
    } else {
        tag_->setRole(*top);
    }
    const QSize hint = tag_->sizeHint();
    const int width = std::min(hint.width(), kMaxWidth);
    tag_->setGeometry(kGap, 0, width, hint.height());
    tag_->show();
    setMinimumWidth(0);
    setMaximumWidth(kGap + kMaxWidth);
    setFixedSize(kGap + width, hint.height());
    // Shows itself only under a visible parent; calling show() without a parent would open a
    // separate window.
    if (!isVisible() && parentWidget() && parentWidget()->isVisible()) {
        show();
    }
}

ChatRoleTags::ChatRoleTags(QString userId, QString ownerId, QString ownerLabel, QWidget* parent)
    : QWidget(parent),
      userId_(std::move(userId)),
      ownerId_(std::move(ownerId)),
      ownerLabel_(std::move(ownerLabel)) {
    setObjectName(QStringLiteral("role-tags-") + userId_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    follow();
}

QList<RoleTag*> ChatRoleTags::tags() const {
    return tags_;
}

bool ChatRoleTags::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        follow();
    }
    return QWidget::event(event);
}

void ChatRoleTags::follow() {
    if (ChatRolesSlot::follow(slot_, ChatRolesScope::slotOf(this), this, &ChatRoleTags::rebuild)) {
        rebuild();
    }
}

void ChatRoleTags::rebuild() {
    // The old tags are deleted at once, so pointers obtained earlier from tags() are invalid after
    // a rebuild.
    qDeleteAll(tags_);
    tags_.clear();
    const std::optional<ChatRoles> roles = slot_ ? slot_->value() : std::nullopt;
    const QList<ChatRole> held = roles ? roles->rolesOf(userId_) : QList<ChatRole>();
    // The owner's tag is not a stored role: it is made up here, placed first, and only once the
    // roles are known.
    const bool ownerTag = roles && !ownerId_.isEmpty() && userId_ == ownerId_;
    if (ownerTag) {
        ChatRole owner;
        owner.id = QStringLiteral("owner");
        owner.name = ownerLabel_;
        const auto theme = ThemeScope::of(this);
        if (theme && theme->scheme.primary.isValid()) {
            owner.color = theme->scheme.primary.rgba();
        }
        tags_.append(new RoleTag(owner, 10, this));
    }
    for (const ChatRole& role : held) {
        tags_.append(new RoleTag(role, 10, this));
    }
    for (RoleTag* tag : tags_) {
        tag->show();
    }
    setVisible(!tags_.isEmpty() || !parentWidget());
    if (tags_.isEmpty()) {
        setFixedHeight(0);
    } else {
        // Lifts the zero height fixed by an earlier empty rebuild, so the layout can use
        // heightForWidth again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // New tags have no geometry yet, and no resize event comes if the widget keeps its size.
    place(width(), true);
    updateGeometry();
}

// Flows the tags left to right and returns the height needed; with move false it only measures. At
// width 100, tags 60 and 50 wide and 15 high don't fit together (64 + 50 = 114), so the second
// starts at y = 3 + 15 + 3 = 21 and the result is 36.
int ChatRoleTags::place(int width, bool move) {
    if (tags_.isEmpty()) {
        return 0;
    }
    constexpr int kSpacing = 4;
    constexpr int kRunSpacing = 3;
    constexpr int kTop = 3;
    int x = 0;
    int y = kTop;
    int lineHeight = 0;
    for (RoleTag* tag : tags_) {
        QSize hint = tag->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(1, width)));
        // The x > 0 test keeps a tag that fills the whole width from leaving an empty line above
        // it.
        if (x > 0 && x + hint.width() > width) {
            x = 0;
            y += lineHeight + kRunSpacing;
            lineHeight = 0;
        }
        if (move) {
            tag->setGeometry(x, y, hint.width(), hint.height());
        }
        x += hint.width() + kSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight;
}

int ChatRoleTags::heightForWidth(int width) const {
    // The cast is sound because place() changes nothing when move is false.
    return const_cast<ChatRoleTags*>(this)->place(width, false);
}

QSize ChatRoleTags::sizeHint() const {
    int width = 0;
    for (RoleTag* tag : tags_) {
        // The 4 has to match kSpacing in place(), so that at the hinted width all the tags fit on
        // one line.
        width += tag->sizeHint().width() + 4;
    }
    return {width, heightForWidth(std::max(width, 1))};
}

void ChatRoleTags::resizeEvent(QResizeEvent*) {
    place(width(), true);
}

}  // namespace zt
