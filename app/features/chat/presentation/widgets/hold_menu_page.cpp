/*
 * Runs a menu that opens over a held item: it turns one progress number into motion and placement,
 * paints the result and keeps invisible buttons lined up with it. Progress arrives from the route
 * host through setProgress, which moves the targets, asks for a repaint and, at the end of a
 * closing run, reports the landing. Painting and target placement each work out motion() and
 * placement() afresh from the same state (progress, scroll, page size), so both must use the same
 * arithmetic. Clicks leave through the callbacks in the setup, and the page itself does not close
 * the route.
 */
#include "features/chat/presentation/widgets/hold_menu_page.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/images/app_images.h"
#include "core/images/instant_image.h"
#include "core/navigation/route_host.h"
#include "core/services/emoji_service.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/avatar_size.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/prepared_text.h"
#include "features/chat/domain/reactions.h"
#include "features/chat/presentation/widgets/message_spans.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/clock.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// Shared by barContent, placeTargets and paintBar, so a change moves the drawn buttons and their
// targets together. With nine buttons the bar is naturally 2 * 6 + 44 * 9 = 408 wide and 2 * 4 +
// 44 = 52 high.
constexpr double kButton = 44;
constexpr double kBarPadX = 6;
constexpr double kBarPadY = 4;

// A keyed, clickable place over something the page paints (a button that paints nothing itself).
class HoldTarget : public QPushButton {
public:
    HoldTarget(const QString& key, std::function<void()> onClick, QWidget* parent) : QPushButton(parent) {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // Without a focus policy a click on a target does not take the keyboard focus from the
        // widget that has it.
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QPushButton::clicked, this, [onClick = std::move(onClick)] {
            if (onClick)
                onClick();
        });
    }

protected:
    // Empty on purpose: the text set on a row's target serves as its label for other readers of
    // the widget, while the page paints the visible label itself.
    void paintEvent(QPaintEvent*) override {}
};

// Scales a box while the anchor stays put, as the painter does with translate, scale, translate
// back. A box from x = 100 to 300, anchored at its right edge and scaled by 0.5, gets its left at
// 300 + (100 - 300) * 0.5 = 200 and still ends at 300.
QRectF scaledAbout(const QRectF& box, QPointF anchor, double scale) {
    return QRectF(anchor + (box.topLeft() - anchor) * scale, box.size() * scale);
}

// Draws one reaction in its box: a custom emoji through its picture, or any other key as text in a
// colour emoji font. A null picture is allowed and means that no picture was prepared for a custom
// key. The text branch changes the painter's font and pen, so the caller has to save and restore
// around it.
void drawReactionKey(QPainter& painter, const QString& key, const QRectF& box, const ToolkitTheme& theme,
                     const InstantImagePaint* picture) {
    if (reactionEmojiId(key)) {
        if (picture) {
            const QColor muted = theme.scheme.onSurfaceVariant;
            picture->paint(
                painter, box, async::defaultClock().monotonicMs(), {},
                [muted](QPainter& p, const QRectF& b) { paintGlyph(p, Glyph::brokenImage, b, muted); });
            return;
        }
        // A custom emoji the emoji service does not know (yet): the outlined face.
        painter.drawPixmap(box.toRect(), glyphIcon(Glyph::autoAwesomeOutline, theme.scheme.onSurfaceVariant,
                                                   int(box.width()))
                                             .pixmap(box.size().toSize()));
        return;
    }
    QFont font = painter.font();
    // The glyph gets 0.8 of the box height, cut to whole pixels: the bar's 28 px box gives
    // int(22.4) = 22.
    font.setPixelSize(int(box.height() * 0.8));
    font.setFamilies(colourEmojiFamilies());
    painter.setFont(font);
    painter.setPen(theme.scheme.onSurface);
    // Laid out once: finding a colour emoji's advance and bounds loads its glyph, a picture in the
    // face decoded anew each time, and the bar repaints every frame of its spring.
    drawPreparedText(painter, box, Qt::AlignCenter, key);
}

}  // namespace

// Starts the pictures and creates the targets but gives them no place yet; placeTargets does that
// on the first progress or resize. The constructor does not look for a route host either:
// attachHost runs when the page's parent changes.
HoldMenuPage::HoldMenuPage(Setup setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("hold-menu"));
    if (setup_.reactions && locator::locator().isRegistered<EmojiService>()) {
        const EmojiService& emojis = locator::locator().get<EmojiService>();
        InstantImageOptions options;
        options.fit = ImageFit::contain;
        options.fadeDurationMs = 0;  // the bar repaints only while it moves
        for (const QString& key : setup_.reactions->offered) {
            const std::optional<QString> id = reactionEmojiId(key);
            const std::optional<CustomEmoji> emoji = id ? emojis.getEmojiById(*id) : std::nullopt;
            // Plain emoji keys, unknown ids and emojis without an address get no entry in the
            // hash. paintBar then passes a null picture for them, which drawReactionKey handles.
            if (!emoji || emoji->url.isEmpty())
                continue;
            auto picture = std::make_shared<InstantImagePaint>(AppImages::emoji(emoji->url), options,
                                                               async::defaultClock());
            // The picture is held by shared pointer and its callback may be called after the page
            // is gone, so the callback goes through a guarded pointer that turns null with the
            // page.
            const QPointer<HoldMenuPage> self(this);
            // Set before start(), so that a change reported while starting already leads to a
            // repaint.
            picture->setOnChanged([self] {
                if (self)
                    self->update();
            });
            picture->start(nullptr, false);
            reactionPictures_.insert(key, picture);
        }
    }
    // An AI sender, or one with no picture or an empty one, leaves senderPicture_ null; paintCard
    // then hands the header an empty face.
    if (setup_.header && !setup_.header->ai && setup_.header->picture && !setup_.header->picture->isEmpty()) {
        InstantImageOptions options;
        options.width = diameterOf(AvatarSize::small);
        options.height = options.width;
        options.fadeDurationMs = 0;
        senderPicture_ = std::make_shared<InstantImagePaint>(
            AppImages::avatar(*setup_.header->picture, diameterOf(AvatarSize::small)), options,
            async::defaultClock());
        const QPointer<HoldMenuPage> self(this);
        senderPicture_->setOnChanged([self] {
            if (self)
                self->update();
        });
        senderPicture_->start(nullptr, false);
    }
    // The page paints its own backdrop, so Qt need not fill the widget's background before
    // paintEvent.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    if (setup_.reactions) {
        const QStringList& offered = setup_.reactions->offered;
        // Runs one step past the offered keys: the last round makes the more button. It has to
        // stay last, because paintBar draws it at index offered.size() and the language update
        // reaches it through barTargets_.last().
        for (qsizetype i = 0; i <= offered.size(); ++i) {
            const bool more = i == offered.size();
            const QString key = more ? QString() : offered[i];
            auto* target = new HoldTarget(
                more ? QStringLiteral("reaction-more") : QStringLiteral("reaction-option-") + key,
                [this, more, key] {
                    if (more) {
                        if (setup_.onMore)
                            setup_.onMore();
                    } else if (setup_.onReact) {
                        setup_.onReact(key);
                    }
                },
                this);
            if (more) {
                target->setToolTip(setup_.moreLabel);
                target->setAccessibleName(setup_.moreLabel);
            } else {
                target->setAccessibleName(key);
            }
            barTargets_.append(target);
        }
    }
    if (setup_.header && setup_.header->tappable()) {
        headerTarget_ = new HoldTarget(
            QString(MessageSenderHeader::kKey),
            [this] {
                // Copied to a local before dismissing, so that the call after onDismiss reads
                // nothing from the page, which the dismissal may have taken away.
                const std::function<void()> tap = setup_.header->onTap;
                if (setup_.onDismiss)
                    setup_.onDismiss();
                tap();
            },
            this);
    }
    // Targets are added in the order of the actions, so rowTargets_[i] belongs to actions[i];
    // placeTargets, the language update and onAction(i) rely on that. An action with an empty key
    // gets its index as object name, for example hold-menu-entry-2.
    for (int i = 0; i < setup_.actions.size(); ++i) {
        const HoldMenuAction& a = setup_.actions.at(i);
        auto* target = new HoldTarget(
            a.key.isEmpty() ? QStringLiteral("hold-menu-entry-%1").arg(i) : a.key,
            [this, i] {
                if (setup_.onAction)
                    setup_.onAction(i);
            },
            this);
        target->setText(a.label);
        target->setAccessibleName(a.label);
        rowTargets_.append(target);
    }
    // The entries from the catalogue and the more button read it again after a language switch,
    // the menu staying open.
    followLanguageChanges(
        this,
        [this] {
            const AppLocalizations& texts = followedCatalogue(this);
            for (int i = 0; i < setup_.actions.size() && i < rowTargets_.size(); ++i) {
                HoldMenuAction& a = setup_.actions[i];
                // Only an action with a text function can be read again in the new language; the
                // others keep the label they came with.
                if (auto* row = qobject_cast<QPushButton*>(rowTargets_[i]); a.text && row) {
                    a.label = a.text(texts);
                    row->setText(a.label);
                    row->setAccessibleName(a.label);
                }
            }
            if (setup_.reactions && !barTargets_.isEmpty()) {
                setup_.moreLabel = texts.moreReactions();
                barTargets_.last()->setToolTip(setup_.moreLabel);
                barTargets_.last()->setAccessibleName(setup_.moreLabel);
            }
            // The buttons paint nothing, so new labels show only once the page itself repaints.
            update();
        },
        QByteArrayLiteral("entries"));
}

// Covers a page that is destroyed before its closing motion reached 0. The callback is copied out
// of the setup and runs from the event loop, so it neither touches the dying page nor runs in the
// middle of its destruction.
HoldMenuPage::~HoldMenuPage() {
    if (!landed_) {
        landed_ = true;
        if (setup_.onClosed)
            QTimer::singleShot(0, [closed = setup_.onClosed] { closed(); });
    }
}

void HoldMenuPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        attachHost();
}

// Follows the parent if it is a route host; any other parent, or none, leaves host_ null and the
// progress where it stood.
void HoldMenuPage::attachHost() {
    auto* host = qobject_cast<RouteHost*>(parentWidget());
    if (host == host_.data())
        return;
    // Drops the connections from the former host, so that two hosts cannot both drive the
    // progress.
    if (host_)
        disconnect(host_, nullptr, this, nullptr);
    host_ = host;
    if (host_) {
        connect(host_, &RouteHost::progressChanged, this,
                [this](double t) { setProgress(t, host_ && host_->leaving()); });
    }
}

// The one entry for progress. The first call with leaving set turns the page to closing for good:
// later calls do not change closeFrom_ or go back to opening. A menu dismissed at 0.5 therefore
// closes from 0.5 and not from 1.
void HoldMenuPage::setProgress(double t, bool leaving) {
    if (leaving && !reversing_) {
        reversing_ = true;
        // The motion divides by closeFrom when closing, so a menu dismissed at progress 0 still
        // needs a value above zero here.
        closeFrom_ = std::max(t, 0.001);
    }
    t_ = t;
    placeTargets();
    update();
    // Progress 0 also occurs at the start of the opening, so it counts as landing only when
    // reversing. This comes last because onClosed runs the owner's code.
    if (reversing_ && t <= 0)
        land();
}

void HoldMenuPage::land() {
    if (landed_)
        return;
    // Set before the callback, so that neither a nested call nor the destructor reports the
    // landing a second time.
    landed_ = true;
    if (setup_.onClosed)
        setup_.onClosed();
}

HoldMenuMotion HoldMenuPage::motion() const {
    // One more than the offered keys, for the more button; without reactions there are no buttons
    // to animate.
    const int buttons = setup_.reactions ? int(setup_.reactions->offered.size()) + 1 : 0;
    return HoldMenuMotion::at(t_, reversing_, closeFrom_, buttons);
}

// Must add up to the same height as the rows in placeTargets and paintCard: padding above and
// below, a full row per action, and the header with its 1 px divider. wheelEvent takes the scroll
// range from it.
double HoldMenuPage::naturalMenuHeight() const {
    double h = 2 * kCardPadding + kHoldMenuRow * setup_.actions.size();
    if (setup_.header)
        h += kHeaderHeight + 1;
    return h;
}

HoldMenuPlacement HoldMenuPage::placement() const {
    HoldMenuLayoutInput in;
    in.page = size();
    // Without a picture the rect is dropped as well, so the layout treats the menu as one with
    // nothing lifted even if the setup named a rect.
    in.rect = setup_.picture.isNull() ? std::nullopt : setup_.rect;
    if (in.rect) {
        in.origin = in.rect->topLeft();
        // While closing, the picture heads for where the item is now, since the list below may
        // have moved since the menu opened. If the item has no place on screen, the origin stays
        // at the rect the menu was opened from.
        if (reversing_ && setup_.onScreen)
            if (const std::optional<QRectF> now = setup_.onScreen())
                in.origin = now->topLeft();
    }
    in.trim = setup_.trim;
    in.mine = setup_.mine;
    in.hasBar = setup_.reactions.has_value();
    in.barInset = setup_.barInset;
    in.lift = motion().lift;
    return placeHoldMenu(in, naturalMenuHeight());
}

// The bar's box at rest inside its slot, before barScale. A bar too wide for the slot is shrunk as
// a whole: 408 px of buttons in a slot of 336 gives a scale of 336 / 408, about 0.82, and the
// height shrinks with it. The box sits at the slot's right end for an own item, at the left
// otherwise, and is centred vertically. The factor goes out through scale, which must not be null.
QRectF HoldMenuPage::barContent(const QRectF& slot, double* scale) const {
    const int buttons = setup_.reactions ? int(setup_.reactions->offered.size()) + 1 : 0;
    const double w = 2 * kBarPadX + kButton * buttons;
    const double h = 2 * kBarPadY + kButton;
    const double s = w > slot.width() && w > 0 ? slot.width() / w : 1.0;
    *scale = s;
    const double x = setup_.mine ? slot.right() - w * s : slot.left();
    return QRectF(x, slot.top() + (slot.height() - h * s) / 2, w * s, h * s);
}

// Puts the targets over what paintBar and paintCard draw for the current state. It has to run
// after each change of progress, scroll or page size, or clicks land beside the picture;
// setProgress, wheelEvent and resizeEvent call it. The single spring of each bar button is left
// out, so a target keeps its full cell while the button swings.
void HoldMenuPage::placeTargets() {
    const HoldMenuMotion m = motion();
    const HoldMenuPlacement p = placement();
    if (p.bar) {
        double fit = 1;
        const QRectF content = barContent(*p.bar, &fit);
        const QPointF anchor = setup_.mine ? content.bottomRight() : content.bottomLeft();
        const QRectF bar = scaledAbout(content, anchor, m.barScale);
        const double unit = fit * m.barScale;
        for (int i = 0; i < barTargets_.size(); ++i) {
            const QRectF button(bar.left() + (kBarPadX + kButton * i) * unit, bar.top() + kBarPadY * unit,
                                kButton * unit, kButton * unit);
            // Widget geometry is in whole pixels; toAlignedRect rounds outwards, so the target
            // covers the whole drawn button.
            barTargets_[i]->setGeometry(button.toAlignedRect());
        }
    }
    const QPointF anchor = setup_.mine ? p.menu.topRight() : p.menu.topLeft();
    const QRectF card = scaledAbout(p.menu, anchor, m.menuScale);
    const double s = m.menuScale;
    // y counts in the card's unscaled units from its top edge and is multiplied by the menu scale
    // only when a box is made, just as the painter's transform does in paintCard.
    double y = kCardPadding - scroll_;
    if (setup_.header) {
        if (headerTarget_) {
            const QRectF box(card.left(), card.top() + y * s, card.width(), kHeaderHeight * s);
            // Cut to the card, so that the part scrolled out of it cannot be clicked; a header
            // scrolled away entirely is hidden.
            const QRectF shown = box.intersected(card);
            headerTarget_->setGeometry(shown.toAlignedRect());
            headerTarget_->setVisible(!shown.isEmpty());
        }
        y += kHeaderHeight + 1;
    }
    for (int i = 0; i < rowTargets_.size(); ++i) {
        // From the second row on, the first pixel belongs to the divider and the row is one pixel
        // lower, so each row still advances y by exactly kHoldMenuRow.
        const double top = y + (i == 0 ? 0 : 1);
        const double height = i == 0 ? kHoldMenuRow : kHoldMenuRow - 1;
        const QRectF box(card.left(), card.top() + top * s, card.width(), height * s);
        const QRectF shown = box.intersected(card);
        rowTargets_[i]->setGeometry(shown.toAlignedRect());
        rowTargets_[i]->setVisible(!shown.isEmpty());
        y += kHoldMenuRow;
    }
}

// Blurring is costly, so the strength is rounded to 32nds and the last result is kept until the
// step changes. At backdrop 0.5 the step is 16 and the radius 14 * 16 / 32 = 7 page pixels.
const QImage& HoldMenuPage::blurredBackdrop(double backdrop) const {
    const int step = int(std::lround(backdrop * 32));
    if (step != blurredStep_) {
        blurredStep_ = step;
        // Each step starts from a fresh copy of the sharp image; blurring the previous result
        // again would add the blurs up.
        blurred_ = setup_.backdrop.copy();
        if (!blurred_.isNull() && width() > 0) {
            // Turns page pixels into image pixels, because the backdrop is smaller than the page:
            // an image half as wide needs half the radius to look the same once stretched.
            const double scale = double(setup_.backdrop.width()) / width();
            effects::blurImage(blurred_, 14.0 * step / 32.0 * scale);
        }
    }
    return blurred_;
}

void HoldMenuPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const HoldMenuMotion m = motion();
    const HoldMenuPlacement p = placement();

    // The backdrop: what lies below, blurred and dimmed.
    if (m.backdrop > 0) {
        if (!setup_.backdrop.isNull()) {
            painter.drawImage(QRectF(rect()), blurredBackdrop(m.backdrop));
        }
        // At full strength the black has an alpha of 255 * 0.28 = 71.4, rounded to 71.
        painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * 0.28 * m.backdrop))));
    }

    // The lifted picture, scaled by its pop around its centre and cut where it had to be shortened.
    if (p.preview && setup_.rect) {
        const QRectF box = *p.preview;
        const double margin = setup_.margin;
        painter.save();
        painter.translate(box.center());
        painter.scale(m.pop, m.pop);
        painter.translate(-box.center());
        // The clip is in coordinates relative to the box, hence the translation. It is set under
        // the pop transform, so the cut edge grows and shrinks with the picture.
        const QRectF clip = holdPreviewClip(margin, p.previewFullHeight, setup_.trim, box.size());
        painter.setClipRect(clip.translated(box.topLeft()));
        // Uses the full size of the held item and not that of the shortened box, so a tall bubble
        // is cut off by the clip instead of being squashed.
        const QRectF image(box.left() - margin, box.top() - margin, setup_.rect->width() + 2 * margin,
                           setup_.rect->height() + 2 * margin);
        painter.drawImage(image, setup_.picture);
        painter.restore();
    }

    if (p.bar && m.barOpacity > 0)
        paintBar(painter, *p.bar, m);
    if (m.menuOpacity > 0)
        paintCard(painter, p.menu, m);
}

void HoldMenuPage::paintBar(QPainter& painter, const QRectF& slot, const HoldMenuMotion& m) const {
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
    const ToolkitTheme& theme = *heldTheme;
    const ZtTokens tokens = zt(this);
    double fit = 1;
    const QRectF content = barContent(slot, &fit);
    const QPointF anchor = setup_.mine ? content.bottomRight() : content.bottomLeft();
    painter.save();
    painter.setOpacity(std::clamp(m.barOpacity, 0.0, 1.0));
    painter.translate(anchor);
    painter.scale(m.barScale * fit, m.barScale * fit);
    painter.translate(-anchor / 1.0);
    // In the bar's own units from here: the content box at its natural size, anchored as above.
    const double w = content.width() / fit;
    const double h = content.height() / fit;
    const QRectF bar =
        setup_.mine ? QRectF(anchor.x() - w, anchor.y() - h, w, h) : QRectF(anchor.x(), anchor.y() - h, w, h);
    painter.setPen(Qt::NoPen);
    effects::paintBoxShadows(painter, bar, h / 2, tokens.shadowSoft());
    painter.setBrush(tokens.overlay());
    painter.drawRoundedRect(bar, h / 2, h / 2);
    const QStringList& offered = setup_.reactions->offered;
    for (int i = 0; i <= offered.size(); ++i) {
        const QRectF button(bar.left() + kBarPadX + kButton * i, bar.top() + kBarPadY, kButton, kButton);
        const double s = i < m.buttons.size() ? m.buttons[i] : 1.0;
        painter.save();
        painter.translate(button.center());
        painter.scale(s, s);
        painter.translate(-button.center());
        if (i == offered.size()) {
            const QRectF circle(button.center() - QPointF(15, 15), QSizeF(30, 30));
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.scheme.surfaceContainerHighest);
            painter.drawEllipse(circle);
            const QRectF icon(button.center() - QPointF(10, 10), QSizeF(20, 20));
            painter.drawPixmap(icon.toRect(),
                               glyphIcon(Glyph::add, theme.scheme.onSurfaceVariant, 20).pixmap(20, 20));
        } else {
            if (setup_.reactions->chosen.contains(offered[i])) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(theme.scheme.primaryContainer);
                painter.drawEllipse(button);
            }
            // A key without an entry yields an empty shared pointer from the hash and so a null
            // picture.
            drawReactionKey(painter, offered[i], QRectF(button.center() - QPointF(14, 14), QSizeF(28, 28)),
                            theme, reactionPictures_.value(offered[i]).get());
        }
        painter.restore();
    }
    painter.restore();
}

// Draws the card scaled about its upper corner on the item's side, the same anchor placeTargets
// uses. Header and rows start at the scrolled offset, and their heights have to match the ones
// there.
void HoldMenuPage::paintCard(QPainter& painter, const QRectF& box, const HoldMenuMotion& m) const {
    const std::shared_ptr<const ToolkitTheme> heldTheme = ThemeScope::of(this);
    const ToolkitTheme& theme = *heldTheme;
    const ZtTokens tokens = zt(this);
    const QPointF anchor = setup_.mine ? box.topRight() : box.topLeft();
    painter.save();
    painter.setOpacity(std::clamp(m.menuOpacity, 0.0, 1.0));
    painter.translate(anchor);
    painter.scale(m.menuScale, m.menuScale);
    painter.translate(-anchor);
    painter.setPen(Qt::NoPen);
    effects::paintBoxShadows(painter, box, 14, tokens.shadowSoft());
    painter.setBrush(tokens.overlay());
    painter.drawRoundedRect(box, 14, 14);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    // Set after the shadow, which lies outside the card and would be cut away; from here on it
    // keeps scrolled rows inside the rounded corners.
    painter.setClipPath(shape);
    double y = box.top() + kCardPadding - scroll_;
    const QColor divider = [&] {
        QColor c = theme.scheme.outlineVariant;
        c.setAlphaF(c.alphaF() * 0.6);
        return c;
    }();
    QFont base = font();
    if (setup_.header) {
        MessageSenderHeader::Face face;
        if (senderPicture_)
            face = [this](QPainter& p, const QRectF& circle, const MessageSenderHeader::Initial& initial) {
                senderPicture_->paint(p, circle, async::defaultClock().monotonicMs(), initial, initial);
            };
        setup_.header->paint(painter, QRectF(box.left(), y, box.width(), kHeaderHeight), theme.scheme,
                             AppLocalizations::of(this), base, face);
        y += kHeaderHeight;
        painter.fillRect(QRectF(box.left(), y, box.width(), 1), divider);
        y += 1;
    }
    QFont label = base;
    label.setPixelSize(15);
    for (int i = 0; i < setup_.actions.size(); ++i) {
        const HoldMenuAction& a = setup_.actions.at(i);
        if (i > 0) {
            // Half a pixel high and centred in the pixel kept for it: 0.25 above, 0.5 line, 0.25
            // below.
            painter.fillRect(QRectF(box.left(), y + 0.25, box.width(), 0.5), divider);
            y += 1;
        }
        const double height = i == 0 ? kHoldMenuRow : kHoldMenuRow - 1;
        const QColor ink = a.color.value_or(theme.scheme.onSurface);
        const QColor iconInk = a.color.value_or(theme.scheme.onSurfaceVariant);
        const QRectF icon(box.right() - 16 - 20, y + (height - 20) / 2, 20, 20);
        // The label's room between a 16 px margin and the 12 px gap before the icon. On a card 270
        // wide that is 270 - 16 - 20 - 12 - 16 = 206; longer labels end in an ellipsis.
        const double tw = icon.left() - 12 - (box.left() + 16);
        painter.setFont(label);
        painter.setPen(ink);
        painter.drawText(QRectF(box.left() + 16, y, tw, height), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(label).elidedText(a.label, Qt::ElideRight, tw));
        painter.drawPixmap(icon.toRect(), glyphIcon(a.icon, iconInk, 20).pixmap(20, 20));
        y += height;
    }
    painter.restore();
}

// Only remembers whether a left press began outside card and bar. The bar is tested at its resting
// box, without the spring's scale, so its gaps and padding do not count as backdrop.
void HoldMenuPage::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const HoldMenuPlacement p = placement();
    const QPointF at = event->position();
    double fit = 1;
    const bool onBar = p.bar && barContent(*p.bar, &fit).contains(at);
    pressOnBackdrop_ = event->button() == Qt::LeftButton && !p.menu.contains(at) && !onBar;
}

// Dismisses on release, and only after a press that began on the backdrop; where the pointer is
// let go does not matter.
void HoldMenuPage::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (pressOnBackdrop_ && event->button() == Qt::LeftButton && setup_.onDismiss)
        setup_.onDismiss();
    pressOnBackdrop_ = false;
}

void HoldMenuPage::wheelEvent(QWheelEvent* event) {
    // Accepted even when nothing scrolls, so the wheel does not pass on to the parent widgets.
    event->accept();
    const HoldMenuPlacement p = placement();
    const double overflow = std::max(0.0, naturalMenuHeight() - p.menu.height());
    if (overflow <= 0 || !p.menu.contains(event->position()))
        return;
    // One wheel notch is 120 units and moves the card by 46 px. With 612 px of content in a 560 px
    // card the overflow is 52: the first notch down scrolls to 46, the second stops at 52.
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 120.0 * 46, 0.0, overflow);
    placeTargets();
    update();
}

// The page size feeds the layout, so the targets have to be placed again even while the progress
// stands still.
void HoldMenuPage::resizeEvent(QResizeEvent*) {
    placeTargets();
}

}  // namespace zt
