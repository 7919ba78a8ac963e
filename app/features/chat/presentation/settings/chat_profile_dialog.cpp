/*
 * Shows a chat's profile as a card over a dark scrim, which springs in and tilts under a drag. The
 * card is a real widget tree, built once from the chat, but it reaches the screen as a cached
 * image that the dialog paints through a perspective transform. Opening progress and tilt
 * therefore cost a repaint, while a change in the card's look, size or scroll position has to mark
 * that image as stale. The dialog takes the pointer and wheel itself and turns them into tilt,
 * closing or scrolling. The entry function pushes it as an overlay on the navigator found from the
 * calling widget.
 */
#include "features/chat/presentation/settings/chat_profile_dialog.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "core/di/service_locator.h"
#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/date_formats.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "core/widgets/timed_animation.h"
#include "features/chat/presentation/widgets/chat_theme_scope.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"

namespace zt {

namespace {

// The tilt factor is in radians, while QMatrix4x4::rotate takes degrees.
constexpr double kDegreesPerRadian = 180.0 / M_PI;

// The banner: the chat's picture (or the brand gradient when there is none or it fails), a shade
// from 10 % to 60 % black and a round badge with speech bubbles near the bottom edge.
class Banner : public QWidget {
public:
    Banner(const std::optional<QString>& thumbnail, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("chat-profile-banner"));
        setFixedHeight(ChatProfileDialog::kBannerHeight);
        // A missing and an empty thumbnail count alike: picture_ stays null and paintEvent draws
        // the gradient itself.
        if (thumbnail && !thumbnail->isEmpty()) {
            InstantImageOptions options;
            options.fit = ImageFit::cover;
            // Loaded as the chat backgrounds are, for the screen's width and pixel ratio, so one
            // fetched size serves them all.
            picture_ = new InstantImage(
                AppImages::background(*thumbnail, logicalScreenWidth(), AppImages::devicePixelRatio()),
                options, this);
            picture_->setObjectName(QStringLiteral("chat-profile-picture"));
            picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
            // While loading, the box is a flat primary colour; the error painter falls back to the
            // same gradient as a chat without a picture.
            picture_->setPlaceholder(
                [this](QPainter& p, const QRectF& box) { p.fillRect(box, zt(this).colors.primary); });
            picture_->setErrorPainter([this](QPainter& p, const QRectF& box) { paintDefault(p, box); });
        }
    }
    bool showsPicture() const { return picture_ != nullptr; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (picture_) {
            picture_->setGeometry(rect());
        }
        // The shade and badge lie over the whole banner.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Children are found at resize time, so the shade that build() adds from outside is
            // sized too. Raising it keeps it above the picture, whatever order the two were
            // created in.
            if (child != picture_) {
                child->setGeometry(rect());
                child->raise();
            }
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!picture_) {
            paintDefault(p, QRectF(rect()));
        }
    }

public:
    void paintDefault(QPainter& p, const QRectF& box) const { p.fillRect(box, zt(this).brandGradient(box)); }

private:
    InstantImage* picture_ = nullptr;
};

// The shade and the badge over the banner (above the picture).
class BannerShade : public QWidget {
public:
    explicit BannerShade(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.1));
        shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.6));
        p.fillRect(rect(), shade);
        const ZtTokens tokens = zt(this);
        // A 56 px circle, centred, with 8 px left below it (64 - 56). In a banner 200 high it
        // spans 136 to 192. The inset of 14 on each side leaves the glyph a 28 px box.
        const QRectF badge(width() / 2.0 - 28, height() - 64, 56, 56);
        p.setPen(Qt::NoPen);
        p.setBrush(tokens.colors.surface);
        p.drawEllipse(badge);
        paintGlyph(p, Glyph::forumOutline, badge.adjusted(14, 14, -14, -14), tokens.colors.primary);
    }
};

// The card's own panel: the surface colour with rounded corners.
class CardPanel : public QWidget {
public:
    explicit CardPanel(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZtTokens tokens = zt(this);
        const qreal r = tokens.borderRadius(24);
        p.setPen(Qt::NoPen);
        p.setBrush(tokens.colors.surface);
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

// Builds one centred figure with its caption below. The key becomes the object name, and the value
// label gets the same key with "-value" appended, so keys have to differ within the card.
QWidget* statItem(Glyph glyph, const QString& value, const QString& label, const QString& key,
                  QWidget* parent) {
    const ZtTokens tokens = zt(parent);
    auto* item = new QWidget(parent);
    item->setObjectName(key);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addStretch(1);
    top->addWidget(new GlyphIcon(glyph, 18, tokens.colors.primary, item));
    auto* valueLabel = plainLabel(value, 16, QFont::Bold, tokens.colors.ink, item);
    valueLabel->setObjectName(key + QStringLiteral("-value"));
    top->addWidget(valueLabel);
    top->addStretch(1);
    column->addLayout(top);
    auto* small = plainLabel(label, 12, QFont::Normal, tokens.colors.inkMuted, item);
    small->setAlignment(Qt::AlignHCenter);
    column->addWidget(small);
    return item;
}

QWidget* infoSection(const QString& label, const QString& text, Glyph glyph, const QString& key,
                     QWidget* parent) {
    const ZtTokens tokens = zt(parent);
    auto* section = new QWidget(parent);
    section->setObjectName(key);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new GlyphIcon(glyph, 18, tokens.colors.primary, section));
    head->addWidget(plainLabel(label, 14, QFont::DemiBold, tokens.colors.primary, section), 1);
    column->addLayout(head);
    auto* body = plainLabel(QString(), 14, QFont::Normal, tokens.colors.ink, section);
    body->setWordWrap(true);
    // A line height of 1.5 through the rich text engine, the text itself escaped.
    body->setTextFormat(Qt::RichText);
    // Escaping has to come before the newlines are replaced: the other way round, the inserted
    // breaks would be escaped too and show up as text.
    body->setText(QStringLiteral("<div style=\"line-height:150%\">") +
                  text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>")) + QStringLiteral("</div>"));
    body->setObjectName(key + QStringLiteral("-text"));
    column->addWidget(body);
    return section;
}

}  // namespace

// Maps card points, measured from the card's centre, to the screen. QMatrix4x4 multiplies on the
// right, so a point is scaled first, then turned about the y axis, then the x axis, and
// perspective comes last. QTransform works with row vectors, hence the entries are passed
// transposed. With no tilt the result is a plain scale.
QTransform tiltedCardTransform(QPointF tilt, double scale) {
    QMatrix4x4 m;
    // Perspective: a point at depth z is divided by 1 + 0.001 * z, so at z = 100 it shrinks to
    // 1/1.1 of its distance from the centre. Without this entry a tilt would merely squeeze the
    // card evenly.
    m(3, 2) = 0.001;
    // The minus sign makes both axes act alike: a drag down brings the bottom edge nearer, as a
    // drag right does with the right edge.
    m.rotate(static_cast<float>(-ChatProfileDialog::kRadiansPerTilt * tilt.y() * kDegreesPerRadian), 1, 0, 0);
    m.rotate(static_cast<float>(ChatProfileDialog::kRadiansPerTilt * tilt.x() * kDegreesPerRadian), 0, 1, 0);
    m.scale(static_cast<float>(scale));
    // Points of the plane z = 0: the third row and column drop out.
    return QTransform(m(0, 0), m(1, 0), m(3, 0), m(0, 1), m(1, 1), m(3, 1), m(0, 3), m(1, 3), m(3, 3));
}

ChatProfileDialog::ChatProfileDialog(Chat chat, QWidget* parent, async::Clock* clock)
    : QWidget(parent), chat_(std::move(chat)), clock_(clock ? *clock : async::defaultClock()) {
    setObjectName(QStringLiteral("chat-profile-dialog"));
    build();
    opening_ = new TimedAnimation(clock_, 0, this);
    // A tick of the entrance just repaints; the card's image stays valid because scale and opacity
    // are applied when it is drawn.
    connect(opening_, &TimedAnimation::valueChanged, this, [this] { update(); });
    opening_->forward(kOpenMs);
}

ChatProfileDialog::~ChatProfileDialog() = default;

// Creates the card's widgets once; place() gives the card its size later. Texts and colours are
// looked up from the parent when there is one, otherwise from the dialog itself.
void ChatProfileDialog::build() {
    const AppLocalizations& texts =
        AppLocalizations::of(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    const ZtTokens tokens = zt(parentWidget() ? parentWidget() : this);
    // The card is never shown itself: it is drawn through the transform, and the dialog takes the pointer.
    card_ = new CardPanel(this);
    card_->setObjectName(QStringLiteral("chat-profile-card"));
    card_->setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* banner = new Banner(chat_.thumbnail, card_);
    for (InstantImage* picture : banner->findChildren<InstantImage*>()) {
        // The picture can arrive after the card was already drawn into the image; without this the
        // placeholder would stay on screen.
        connect(picture, &InstantImage::changed, this, &ChatProfileDialog::invalidateSnapshot);
    }
    new BannerShade(banner);
    column->addWidget(banner);

    body_ = new QScrollArea(card_);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setWidgetResizable(true);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bar does not stop scrolling: wheelEvent still moves the bar's value.
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(body_);
    inner->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(20, 16, 20, 24);
    rows->setSpacing(12);
    auto* title = plainLabel(chat_.title, 22, QFont::Bold, tokens.colors.ink, inner);
    title->setObjectName(QStringLiteral("chat-profile-title"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    rows->addWidget(title);
    auto* owner = plainLabel(texts.byOwner(chat_.ownerName.isEmpty() ? texts.unknown() : chat_.ownerName), 13,
                             QFont::Medium, tokens.colors.primary, inner);
    owner->setObjectName(QStringLiteral("chat-profile-owner"));
    owner->setContentsMargins(12, 4, 12, 4);
    // The pill colour is written with its alpha (HexArgb); the default colour name would drop it
    // and give a solid fill.
    setThemedStyleSheet(owner, [](const ZtTokens& t) {
        QColor pill = t.colors.primary;
        pill.setAlphaF(0.12);
        return QStringLiteral("background:%1; border-radius:10px;").arg(pill.name(QColor::HexArgb));
    });
    rows->addWidget(owner, 0, Qt::AlignHCenter);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(20);
    stats->addStretch(1);
    stats->addWidget(statItem(Glyph::chatBubbleOutline, QString::number(chat_.messageCount),
                              texts.messagesLabel(), QStringLiteral("chat-profile-messages"), inner));
    auto* divider = new QWidget(inner);
    divider->setFixedSize(1, 28);
    divider->setAutoFillBackground(true);
    paintRole(divider, QPalette::Window, &ThemeColors::line);
    stats->addWidget(divider, 0, Qt::AlignVCenter);
    // The day is that of the viewer's time zone: 23:30 UTC on 3 March reads as 4 March at UTC+2.
    // An invalid date leaves the value empty, but the item stays in the row.
    const QString created =
        chat_.createdAt.isValid()
            ? dateFormat(QStringLiteral("MMM d"), texts.localeName()).format(chat_.createdAt.toLocalTime())
            : QString();
    stats->addWidget(
        statItem(Glyph::event, created, texts.createdLabel(), QStringLiteral("chat-profile-created"), inner));
    stats->addStretch(1);
    rows->addLayout(stats);

    // An absent and an empty description are treated alike: the section is left out. The
    // background story below follows the same rule.
    const QString description = chat_.description.value_or(QString());
    if (!description.isEmpty()) {
        rows->addWidget(followMadeText(infoSection(texts.description(), description, Glyph::infoOutline,
                                                   QStringLiteral("chat-profile-description"), inner),
                                       &AppLocalizations::description));
        rows->addSpacing(4);
    }
    const QString story = chat_.background.value_or(QString());
    if (!story.isEmpty()) {
        rows->addWidget(followMadeText(infoSection(texts.backgroundStory(), story, Glyph::menuBook,
                                                   QStringLiteral("chat-profile-background"), inner),
                                       &AppLocalizations::backgroundStory));
    }
    // Takes up the spare height, so the rows stay at the top when the body is taller than its
    // content.
    rows->addStretch(1);
    body_->setWidget(inner);
    column->addWidget(body_, 1);
}

// Asks for the whole window, since the scrim has to cover it; the fixed size serves when the
// dialog is its own window.
QSize ChatProfileDialog::sizeHint() const {
    if (const QWidget* top = window(); top && top != this) {
        return top->size();
    }
    return QSize(900, 700);
}

QRect ChatProfileDialog::cardGeometry() const {
    return card_->geometry();
}

// Sizes and centres the card. The height is the banner plus the body's content, capped by
// kCardMaxHeight and by the dialog's height less 32, but never below the banner; what does not fit
// is reached by scrolling. In a dialog 500 high the card gets at most 468, provided the banner is
// no taller than that.
void ChatProfileDialog::place() {
    const int bodyHeight = body_->widget() ? body_->widget()->heightForWidth(kCardWidth) : 0;
    // The larger of the two heights is taken because heightForWidth answers -1 for a widget whose
    // height does not depend on its width.
    const int wanted =
        kBannerHeight + std::max(bodyHeight, body_->widget() ? body_->widget()->sizeHint().height() : 0);
    const int h = std::min({wanted, kCardMaxHeight, std::max(kBannerHeight, height() - 32)});
    const int w = std::min(kCardWidth, std::max(0, width() - 32));
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    // Corners of radius 24 (scaled by the theme) clip the content.
    const qreal r = zt(this).borderRadius(24);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w, h), r, r);
    card_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    invalidateSnapshot();
}

void ChatProfileDialog::resizeEvent(QResizeEvent*) {
    place();
}

// OutBack runs past the target and settles back: 0 at the start, about 1.09 halfway, 1 at the end.
double ChatProfileDialog::scaleValue() const {
    return QEasingCurve(QEasingCurve::OutBack).valueForProgress(opening_->value());
}

// The square of the progress, so halfway through the entrance the card is a quarter opaque.
double ChatProfileDialog::opacityValue() const {
    return QEasingCurve(QEasingCurve::InQuad).valueForProgress(opening_->value());
}

QTransform ChatProfileDialog::cardTransform() const {
    return tiltedCardTransform(tilt_, scaleValue());
}

// The clamped value is what gets stored, so movement beyond the limit is not saved up: after
// pulling far past kMaxTilt, a move of 5 back gives kMaxTilt - 5 at once.
void ChatProfileDialog::dragBy(QPointF delta) {
    const QPointF moved = tilt_ + delta;
    tilt_ = QPointF(std::clamp(moved.x(), -kMaxTilt, kMaxTilt), std::clamp(moved.y(), -kMaxTilt, kMaxTilt));
    update();
}

// The card returns to level in one step, without an animation.
void ChatProfileDialog::endDrag() {
    tilt_ = QPointF();
    update();
}

void ChatProfileDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted before the opacity is set, so the entrance curve does not fade the scrim.
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.6));
    const QRectF box(card_->geometry());
    // The card and its shadow as one picture, made again only when the card changed: a frame of the
    // entrance or the tilt only moves it.
    constexpr int kShadowRoom = 24;
    if (snapshot_.isNull() || snapshotDirty_) {
        const qreal ratio = devicePixelRatioF();
        // Sized in device pixels, with room for the shadow on all sides: a card of 400 by 600 at
        // ratio 2 needs 896 by 1296. Setting the ratio on the image lets the drawing below keep to
        // logical units.
        snapshot_ = QImage((box.size().toSize() + QSize(2 * kShadowRoom, 2 * kShadowRoom)) * ratio,
                           QImage::Format_ARGB32_Premultiplied);
        snapshot_.setDevicePixelRatio(ratio);
        snapshot_.fill(Qt::transparent);
        QPainter shot(&snapshot_);
        shot.setRenderHint(QPainter::Antialiasing);
        const QRectF local(kShadowRoom, kShadowRoom, box.width(), box.height());
        effects::paintBoxShadows(shot, local, zt(this).borderRadius(24), zt(this).shadowSoft());
        // The card goes into an image of its own so that the rounded, antialiased clip can be
        // applied when that image is drawn. The clip is set after the shadow was painted, as it
        // would otherwise cut the shadow away.
        QImage face(box.size().toSize() * ratio, QImage::Format_ARGB32_Premultiplied);
        face.setDevicePixelRatio(ratio);
        face.fill(Qt::transparent);
        card_->render(&face, QPoint(), QRegion(), QWidget::DrawChildren);
        // The content clipped to the corners.
        QPainterPath corners;
        const qreal r = zt(this).borderRadius(24);
        corners.addRoundedRect(local, r, r);
        shot.setClipPath(corners);
        shot.drawImage(local.topLeft(), face);
        shot.end();
        snapshotDirty_ = false;
    }
    QTransform t = cardTransform();
    // The translation is multiplied on the right and so applies last: scale and tilt happen around
    // the origin, then the result moves to the card's centre.
    t *= QTransform::fromTranslate(box.center().x(), box.center().y());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacityValue());
    p.setTransform(t);
    // Puts the image's centre on the origin, as the transform expects. For a card of 400 by 600
    // the corner is at (-224, -324), shadow room included.
    p.drawImage(QPointF(-box.width() / 2.0 - kShadowRoom, -box.height() / 2.0 - kShadowRoom), snapshot_);
}

// To be called after a change to what the card shows; a bare update() would redraw the old image.
void ChatProfileDialog::invalidateSnapshot() {
    snapshotDirty_ = true;
    update();
}

void ChatProfileDialog::mousePressEvent(QMouseEvent* event) {
    // Tested against the card's resting rectangle, not its tilted outline, and remembered for the
    // release.
    pressedOnCard_ = card_->geometry().contains(event->position().toPoint());
    if (pressedOnCard_ && event->button() == Qt::LeftButton) {
        dragging_ = true;
        lastDrag_ = event->position();
    }
    // Accepted even beside the card, so the press does not travel on to the parent widget.
    event->accept();
}

void ChatProfileDialog::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        dragBy(event->position() - lastDrag_);
        // Moving the reference point along makes each delta cover just the latest move; dragBy
        // adds them up.
        lastDrag_ = event->position();
    }
}

void ChatProfileDialog::mouseReleaseEvent(QMouseEvent* event) {
    // A drag ends here and never closes the card, even when the pointer is let go beside it.
    // Closing takes a left release beside the card whose press was beside it too.
    if (dragging_) {
        dragging_ = false;
        endDrag();
        return;
    }
    // A tap beside the card closes it.
    if (!pressedOnCard_ && event->button() == Qt::LeftButton &&
        !card_->geometry().contains(event->position().toPoint())) {
        closeRoute(this);
    }
}

void ChatProfileDialog::wheelEvent(QWheelEvent* event) {
    // The card's body scrolls under the wheel, though the card is drawn as a picture.
    QScrollBar* bar = body_->verticalScrollBar();
    // A usual wheel notch of 120 moves the content by 60 px, and turning the wheel up lowers the
    // value. The scroll bar keeps the value within its range, so the ends need no check here.
    bar->setValue(bar->value() - event->angleDelta().y() / 2);
    invalidateSnapshot();
    event->accept();
}

// Does nothing without a context or when no navigator is found for it.
void showChatProfile(QWidget* context, const Chat& chat) {
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator) {
        return;
    }
    // The route's builder may run after the context widget is gone; the guarded pointer then reads
    // as null and the dialog is made without a parent. The chat is captured by copy, so the
    // caller's object need not outlive this call.
    const QPointer<QWidget> from(context);
    // An overlay over the whole navigator: the card draws its own scrim and entrance and closes on a
    // tap beside it (inside a dialog's room its scrim would stop short of the edges).
    navigator->push(std::make_unique<OverlayRoute>(
        RouteSettings{QStringLiteral("chat_profile"), {}},
        [from, chat]() -> QWidget* { return ChatThemeScope::carry(from, new ChatProfileDialog(chat, from)); },
        DialogRoute::kTransitionMs, DialogRoute::kTransitionMs));
}

}  // namespace zt
