/*
 * Draws the small parts of the channel lists: the round glyph, name lines with a mature badge, the
 * action button, the mature switch and the tile of a channel the user has not joined. The button
 * and the tile exist twice, as live widgets and as static painting functions for callers that have
 * only a painter, so sizes and colours must be changed in both. The live tile runs the join: a
 * click marks it busy, a detached coroutine joins and opens the chat or shows the error, and then
 * the tile is freed again. The button cuts its label to a share of the window's width and follows
 * the window's resizes.
 */
#include "features/chat/presentation/channels/channel_tiles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/errors/app_exception.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/toggles.h"
#include "features/chat/presentation/channels/channel_actions.h"
#include "features/chat/presentation/channels/channel_labels.h"
#include "features/chat/presentation/pane/chat_pane_controller.h"
#include "features/chat/roles/presentation/roles_ui.h"
#include "features/world/presentation/listing_refusal_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

// Only an asking channel gets an accessible name, since there the lock tells something the
// channel's name does not. The texts are looked up from the parent when there is one.
ChannelGlyph::ChannelGlyph(int size, bool muted, bool asks, QWidget* parent)
    : QWidget(parent), size_(size), muted_(muted), asks_(asks) {
    setFixedSize(size, size);
    if (asks) {
        setAccessibleName(
            AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).channelAccessAsk());
    }
}

void ChannelGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The theme can be missing, so each colour has a fallback: the highest container colour, then
    // the plain surface for the disc, and gray or blue for the icon.
    const auto theme = ThemeScope::of(this);
    const QColor fill = theme && theme->scheme.surfaceContainerHighest.isValid()
                            ? theme->scheme.surfaceContainerHighest
                            : (theme ? theme->scheme.surface : QColor());
    const QColor ink = muted_ ? (theme ? theme->scheme.onSurfaceVariant : QColor(Qt::gray))
                              : (theme ? theme->scheme.primary : QColor(Qt::blue));
    paint(painter, QRectF(0, 0, size_, size_), muted_, asks_, fill, ink);
}

// Shared by the widget's own paint event and the painted tile. The painter's state is saved and
// restored, so the caller's pen and brush survive.
void ChannelGlyph::paint(QPainter& painter, const QRectF& box, bool muted, bool asks, QColor fill,
                         const QColor& ink) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales the fill's own opacity instead of setting it: a fill at 0.5 ends at 0.3.
    if (muted) {
        fill.setAlphaF(fill.alphaF() * 0.6f);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(box);
    // Measured from the shorter side, so the icon stays square in any box: in 36 by 36 the lock is
    // 18 wide and the tag 19.8.
    const qreal icon = std::min(box.width(), box.height()) * (asks ? 0.5 : 0.55);
    paintGlyph(painter, asks ? Glyph::lock : Glyph::tag,
               QRectF(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), ink);
    painter.restore();
}

NameWithNsfwBadge::NameWithNsfwBadge(QWidget* name, bool mature, const QString& badgeKey,
                                     QList<QWidget*> trailing, bool tight, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    name->setParent(this);
    // Preferred with a minimum of 0 lets the layout squeeze the name below its natural width. The
    // vertical policy is kept as the caller set it.
    name->setSizePolicy(QSizePolicy::Preferred, name->sizePolicy().verticalPolicy());
    name->setMinimumWidth(0);
    // The name gives way first; the badge follows it directly.
    row->addWidget(name, 0);
    if (mature) {
        row->addSpacing(6);
        badge_ = new MatureBadge(this);
        badge_->setObjectName(badgeKey);
        row->addWidget(badge_, 0, Qt::AlignVCenter | Qt::AlignLeft);
    }
    for (QWidget* view : trailing) {
        view->setParent(this);
        row->addWidget(view);
    }
    // The stretch takes the spare width, so the badge stays beside the name instead of drifting
    // right. A tight row has no stretch and by its policy does not grow past its hint.
    if (!tight) {
        row->addStretch(1);
    }
    setSizePolicy(tight ? QSizePolicy::Maximum : QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void NameWithNsfwBadge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBadge();
}

// Runs on each resize, as the cap depends on the row's width: 200 wide allows 120, 40 wide allows
// 24. It starts from the badge's size hint, not its present width, so a squeezed badge can grow
// back. The cap never falls below 1, even for a row of width 0.
void NameWithNsfwBadge::fitBadge() {
    if (!badge_) {
        return;
    }
    // The badge gives way before the name does: never more than 60 % of the row.
    const QSize natural = badge_->sizeHint();
    const int cap = std::max(1, int(width() * 0.6));
    badge_->setMaximumWidth(std::min(natural.width(), cap));
}

ChannelNameLine::ChannelNameLine(const QString& name, bool asks, bool mature, int pixelSize,
                                 const QColor& colour, const QString& textKey, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    const QColor ink = colour.isValid() ? colour : palette().color(QPalette::WindowText);
    // An asking channel shows a lock in place of the hash sign, so the name itself is left bare.
    // The lock is a tenth larger than the text: 22 for 20 pixel text.
    if (asks) {
        const int size = int(std::lround(pixelSize * 1.1));
        auto* lock = new GlyphIcon(Glyph::lock, size, ink, line);
        lock->setObjectName(QStringLiteral("channel-name-lock"));
        lock->setAccessibleName(
            AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).channelAccessAsk());
        lock_ = lock;
        row->addWidget(lock);
    }
    auto* text = new ElidedLabel(asks ? name : channelHashName(name), pixelSize, QFont::Normal, ink, line);
    text->setObjectName(textKey);
    text_ = text;
    row->addWidget(text, 1);
    // The badge row adopts the whole line, lock included, and is tight so that it takes no more
    // width than it needs.
    if (mature) {
        outer->addWidget(
            new NameWithNsfwBadge(line, true, QStringLiteral("channel-name-nsfw"), {}, true, this));
    } else {
        outer->addWidget(line);
    }
}

// Gives the full text even while the label on screen is cut with an ellipsis.
QString ChannelNameLine::shownText() const {
    const auto* elided = qobject_cast<const ElidedLabel*>(text_);
    return elided ? elided->fullText() : text_->text();
}

ChannelSeatsNote::ChannelSeatsNote(const QString& key, QWidget* parent) : QWidget(parent) {
    setObjectName(key);
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    // Aligned to the top, so the icon stays by the first line when the note wraps.
    row->addWidget(new GlyphIcon(Glyph::eventSeat, 18, tokens.colors.inkMuted, this), 0, Qt::AlignTop);
    QLabel* note =
        followMadeText(plainLabel(texts.channelSeatsNote(), 12, QFont::Normal, tokens.colors.inkMuted, this),
                       &AppLocalizations::channelSeatsNote);
    note->setWordWrap(true);
    row->addWidget(note, 1);
}

// About a third of the width, held between the two limits: 1000 gives 340 before clamping. Despite
// the parameter's name, refresh passes the window's width when there is a window.
int ChannelActionButton::widthCap(int screenWidth) {
    return std::clamp(int(screenWidth * 0.34), kMinWidth, kMaxWidth);
}

// The full label is kept in label_, because refresh cuts it afresh for each new width and uses it
// as the accessible name.
ChannelActionButton::ChannelActionButton(QString label, std::function<void()> onPressed, bool destructive,
                                         bool busy, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), onPressed_(std::move(onPressed)), busy_(busy) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    button_ = kindButton(label_, destructive ? "outlined" : "tonal", this);
    button_->setMinimumSize(44, 36);
    button_->setCursor(Qt::PointingHandCursor);
    row->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        // Checks the busy flag as well as the button's disabled state, and an empty callback is
        // simply not called.
        if (!busy_ && onPressed_) {
            onPressed_();
        }
    });
    refresh();
}

// Does nothing when the state is unchanged, so callers may repeat it freely.
void ChannelActionButton::setBusy(bool busy) {
    if (busy != busy_) {
        busy_ = busy;
        refresh();
    }
}

bool ChannelActionButton::event(QEvent* event) {
    // Reparenting an ancestor sends this widget no ParentChange, so Show is needed too for
    // noticing a new window.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        followWindow();
        refresh();
    }
    return QWidget::event(event);
}

// Keeps the event filter on exactly one window. A button without a parent is its own window and
// follows nothing; when the window is the same as before, the filter stays as it is.
void ChannelActionButton::followWindow() {
    QWidget* top = window();
    if (top == this) {
        top = nullptr;
    }
    if (top == window_.data()) {
        return;
    }
    // Taken off the old window first, otherwise its events would go on passing through this
    // button.
    if (window_) {
        window_->removeEventFilter(this);
    }
    window_ = top;
    if (top) {
        top->installEventFilter(this);
    }
}

bool ChannelActionButton::eventFilter(QObject* watched, QEvent* event) {
    // The cap is a share of the window's width: worked out again whenever the window is resized.
    if (watched == window_.data() && event->type() == QEvent::Resize) {
        refresh();
    }
    // The resize is watched but not swallowed, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

// Brings everything in line with the label, the busy flag and the window's width. It may run any
// number of times, from the constructor, setBusy, shows and window resizes. Without a window it
// measures by the primary screen, and without a screen by 1000.
void ChannelActionButton::refresh() {
    const QWidget* top = window();
    const int screenWidth =
        top && top != this
            ? top->width()
            : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() : 1000);
    const int cap = widthCap(screenWidth);
    setMaximumWidth(cap);
    button_->setMaximumWidth(cap);
    button_->setEnabled(!busy_);
    // The 24 leaves 12 on either side of the text, as in the painted form: a cap of 120 leaves 96
    // for the label.
    const QString shown = shownLabel(label_, button_->font(), cap - 24);
    button_->setText(busy_ ? QString() : shown);
    button_->setAccessibleName(label_);
    // Since refresh runs often, spinner_ records whether one is already there, and a second is not
    // made.
    if (busy_ && !spinner_) {
        auto* spinner = new ProgressSpinner(16, 2, std::nullopt, button_);
        auto* inside = new QHBoxLayout(button_);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(spinner, 0, Qt::AlignCenter);
        spinner_ = spinner;
    } else if (!busy_ && spinner_) {
        // The layout has to go as well: a widget takes no second layout while it has one, and the
        // next busy spell installs its own. Deleting a layout does not delete its widgets, so the
        // spinner is deleted separately.
        delete button_->layout();
        delete spinner_;
        spinner_ = nullptr;
    }
}

// Gives one line if the label fits, else two joined by a newline, the second elided. With room for
// "Ask to", the label "Ask to join" becomes "Ask to" above "join".
QString ChannelActionButton::shownLabel(const QString& label, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(label) <= width) {
        return label;
    }
    QTextLayout layout(label, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    // The width may be zero or negative after the margins are taken off, so the wrapping gets at
    // least 1.
    first.setLineWidth(std::max(1.0, width));
    layout.endLayout();
    const int cut = first.isValid() ? first.textLength() : 0;
    // The wrap leaves the space on the first line, so both halves are trimmed before they are
    // measured or shown.
    const QString head = label.left(cut).trimmed();
    const QString rest = label.mid(cut).trimmed();
    if (head.isEmpty() || metrics.horizontalAdvance(head) > width) {
        // One word wider than the room: cut it on one line.
        return metrics.elidedText(label, Qt::ElideRight, width);
    }
    // Happens when the label was too wide only through spaces at its end.
    if (rest.isEmpty()) {
        return head;
    }
    return head + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

namespace {

// Both paintedBox and paint take this font, so the box is measured with the font the label is
// drawn in.
QFont actionFont() {
    QFont f;
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    return f;
}

// Mixes two colours into one opaque colour, so the result does not depend on what is already
// painted. An alpha of 0.22 takes 22 % of the top and 78 % of the one below; the colours' own
// alpha is not read.
QColor over(const QColor& top, double alpha, const QColor& below) {
    return QColor::fromRgbF(top.redF() * alpha + below.redF() * (1 - alpha),
                            top.greenF() * alpha + below.greenF() * (1 - alpha),
                            top.blueF() * alpha + below.blueF() * (1 - alpha));
}

}  // namespace

// Works out the button's box at the right end of the row, centred on its height. A text 50 wide
// gives 74, one 10 wide gives the minimum of 44. With a line height of 17, one line gives the
// minimum height of 36 and two give 46. The cap must be at least 44, the lower bound of the clamp.
QRectF ChannelActionButton::paintedBox(const QRectF& row, const QString& label, int capWidth) {
    const QFont f = actionFont();
    const QStringList lines = shownLabel(label, f, capWidth - 24).split(QLatin1Char('\n'));
    const QFontMetricsF metrics(f);
    double textW = 0;
    for (const QString& line : lines) {
        textW = std::max(textW, metrics.horizontalAdvance(line));
    }
    const double w = std::clamp(std::ceil(textW) + 24, 44.0, double(capWidth));
    const double h = std::max(36.0, std::ceil(metrics.height() * double(lines.size())) + 12);
    return QRectF(row.right() - w, row.center().y() - h / 2, w, h);
}

// Expects a box from paintedBox, since it cuts the label again to the box's width less 24.
// Rounding the text width up there keeps a label that fitted from being cut here.
void ChannelActionButton::paint(QPainter& painter, const QRectF& box, const QString& label, bool destructive,
                                bool busy, qint64 nowMs, const ZtTokens& tokens) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Fully round up to a height of 36; a taller two-line button keeps corners of 18.
    const double radius = std::min(box.height() / 2, 18.0);
    if (destructive) {
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width, so the outline stays inside the box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else {
        // Tonal: the theme has no secondary container colour in its tokens, a tint of the secondary
        // over the surface stands in for it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(over(tokens.colors.secondary, 0.22, tokens.colors.surface));
        painter.drawRoundedRect(box, radius, radius);
    }
    if (busy) {
        painter.setPen(QPen(tokens.colors.primary, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring(box.center() - QPointF(7, 7), QSizeF(14, 14));
        // Angles are in sixteenths of a degree. The start makes one turn a second: at 250 ms it is
        // 1440, or 90 degrees, and the arc spans 270. Nothing here drives the motion: the caller
        // must repaint with a new time.
        painter.drawArc(ring, int((nowMs % 1000) * 360 * 16 / 1000), 270 * 16);
    } else {
        painter.setFont(actionFont());
        painter.setPen(destructive ? tokens.colors.danger : tokens.colors.ink);
        painter.drawText(box.adjusted(12, 6, -12, -6), Qt::AlignCenter,
                         shownLabel(label, actionFont(), box.width() - 24));
    }
    painter.restore();
}

// The upper bound is the maximum width that refresh last set, so the hint follows the window too.
QSize ChannelActionButton::sizeHint() const {
    QSize hint = button_->sizeHint();
    hint.setWidth(std::clamp(hint.width(), 44, maximumWidth()));
    return hint;
}

ChannelNsfwSwitch::ChannelNsfwSwitch(bool value, bool inherited, std::function<void(bool)> onChanged,
                                     bool prominent, QMargins insets, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("channel-nsfw-switch"));
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* row = new QHBoxLayout(this);
    // A prominent switch has its own margins, and the insets passed in are ignored.
    row->setContentsMargins(prominent ? QMargins(16, 8, 16, 8) : insets);
    row->setSpacing(12);
    if (prominent) {
        auto* icon = new GlyphIcon(Glyph::eighteenPlus, 20, tokens.colors.primary, this);
        icon->setMinimumWidth(20);
        row->addWidget(icon);
    }
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(
        followMadeText(plainLabel(texts.worldSettingMature(), prominent ? 16 : 15,
                                  prominent ? QFont::DemiBold : QFont::Normal, tokens.colors.ink, this),
                       &AppLocalizations::worldSettingMature));
    subtitle_ = plainLabel(inherited ? texts.channelNsfwFromChat() : texts.channelNsfwHint(), 13,
                           QFont::Normal, tokens.colors.inkMuted, this);
    subtitle_->setObjectName(QStringLiteral("channel-nsfw-subtitle"));
    subtitle_->setWordWrap(true);
    words->addWidget(subtitle_);
    row->addLayout(words, 1);
    toggle_ = new ZtSwitch(this);
    // An inherited setting shows as on and locked, whatever the channel's own value. The state is
    // set before the signal is connected below, so building the switch does not report a change.
    toggle_->setChecked(inherited || value);
    toggle_->setEnabled(!inherited && onChanged);
    followAccessibleName(toggle_, &AppLocalizations::worldSettingMature);
    if (onChanged) {
        connect(toggle_, &QAbstractButton::toggled, this, [onChanged](bool on) { onChanged(on); });
    }
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
}

// Builds the row from left to right: the glyph centred in a fixed slot, the faded name with its
// badge, and the join button. The name row alone has a stretch, so it takes the width the others
// leave.
UnjoinedChannelTile::UnjoinedChannelTile(Chat mainChat, ChannelRef channel, QWidget* parent)
    : QWidget(parent), main_(std::move(mainChat)), channel_(std::move(channel)) {
    setObjectName(QStringLiteral("channel-unjoined-") + channel_.id);
    setCursor(Qt::PointingHandCursor);
    const ZtTokens tokens = zt(parent ? parent : this);
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 12, 10);
    row->setSpacing(0);
    auto* slot = new QWidget(this);
    slot->setFixedWidth(54);
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new ChannelGlyph(36, true, channel_.access == ChannelAccess::ask, slot);
    glyph->setObjectName(QStringLiteral("channel-glyph-") + channel_.id);
    slotLayout->addWidget(glyph, 0, Qt::AlignCenter);
    row->addWidget(slot);
    QColor nameInk = tokens.colors.ink;
    nameInk.setAlphaF(0.6f);
    auto* name = new ElidedLabel(channel_.name, 15, QFont::DemiBold, nameInk, this);
    name->setObjectName(QStringLiteral("channel-name-") + channel_.id);
    // A mature main chat marks its channels too, even those not marked themselves.
    row->addWidget(new NameWithNsfwBadge(name, main_.mature || channel_.mature,
                                         QStringLiteral("channel-nsfw-") + channel_.id, {}, false, this),
                   1);
    row->addSpacing(8);
    // The button and a click on the rest of the tile both end in join, which guards against
    // running twice.
    action_ = followMadeText(new ChannelActionButton(
                                 texts.channelJoin(), [this] { join(); }, false, false, this),
                             &AppLocalizations::channelJoin);
    action_->setObjectName(QStringLiteral("channel-action-") + channel_.id);
    row->addWidget(action_);
}

void UnjoinedChannelTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZtTokens tokens = zt(this);
    const auto theme = ThemeScope::of(this);
    const qreal radius = tokens.borderRadius(12);
    // Half a pixel in, so a 1 pixel outline falls wholly inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(tokens.colors.surface);
    if (tokens.isDark()) {
        // Elevation 1 without an outline.
        painter.setPen(Qt::NoPen);
        QColor shadow(0, 0, 0, 60);
        painter.setBrush(shadow);
        // The shadow is the same shape one pixel lower, painted first so that the card covers all
        // but its lower edge.
        painter.drawRoundedRect(card.translated(0, 1), radius, radius);
        painter.setBrush(tokens.colors.surface);
        painter.drawRoundedRect(card, radius, radius);
    } else {
        painter.setPen(QPen(theme && theme->scheme.outlineVariant.isValid() ? theme->scheme.outlineVariant
                                                                            : tokens.colors.line,
                            1));
        painter.drawRoundedRect(card, radius, radius);
    }
}

// The height depends on whether the join label takes one line or two: a button of 36 gives 56, one
// of 46 gives 66. The row's width of 1000 only places the button and has no effect on its height.
// Pass the same cap to paintFace, or the button may not fit the height.
double UnjoinedChannelTile::faceHeight(const Face& face, int capWidth) {
    const QRectF button = ChannelActionButton::paintedBox(QRectF(0, 0, 1000, 0), face.joinLabel, capWidth);
    return std::max(36.0, button.height()) + 20;
}

void UnjoinedChannelTile::paintFace(QPainter& painter, const QRectF& box, const Face& face, int capWidth,
                                    qint64 nowMs, const ZtTokens& tokens) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = tokens.borderRadius(12);
    const QRectF card = box.adjusted(0.5, 0.5, -0.5, -0.5);
    if (tokens.isDark()) {
        // Elevation 1 without an outline.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawRoundedRect(card.translated(0, 1), radius, radius);
        painter.setBrush(tokens.colors.surface);
        painter.drawRoundedRect(card, radius, radius);
    } else {
        painter.setPen(QPen(tokens.colors.line, 1));
        painter.setBrush(tokens.colors.surface);
        painter.drawRoundedRect(card, radius, radius);
    }
    // The 10 above and below are the 20 that faceHeight adds, and the 12 on the right matches the
    // live tile's margin.
    const QRectF inner = box.adjusted(0, 10, -12, -10);
    const QRectF glyph(inner.left() + (kGlyphSlot - 36) / 2, inner.center().y() - 18, 36, 36);
    ChannelGlyph::paint(painter, glyph, true, face.asks, tokens.colors.surfaceMuted, tokens.colors.inkMuted);
    // The button is placed before the name, because the name gets what the button leaves.
    const QRectF button = ChannelActionButton::paintedBox(inner, face.joinLabel, capWidth);
    ChannelActionButton::paint(painter, button, face.joinLabel, false, face.busy, nowMs, tokens);
    // The name, then the badge (scaled down to fit 60 % of the room), within what the button leaves.
    const double textX = inner.left() + kGlyphSlot;
    // Keeps a gap of 8 before the button, and ends at 0 instead of going negative on a very narrow
    // tile.
    const double room = std::max(0.0, button.left() - 8 - textX);
    QFont nameFont;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    QFont badgeBase;
    badgeBase.setPixelSize(10);
    QSizeF badge;
    if (face.mature) {
        const QSizeF natural = MatureBadge::naturalSize(face.matureText, badgeBase);
        // Scaled as a whole, never enlarged. In a room of 100, a badge of 80 by 16 shrinks to 60
        // by 12, while one 30 wide stays as it is. The inner maximum keeps the division from
        // meeting a zero width.
        badge = natural * std::min(1.0, room * 0.6 / std::max(1.0, natural.width()));
    }
    // The badge and its gap of 6 come off first: a room of 100 with a badge of 60 leaves 34 for
    // the name.
    const double nameRoom = std::max(0.0, room - (face.mature ? badge.width() + 6 : 0));
    const QFontMetricsF metrics(nameFont);
    const QString name = metrics.elidedText(face.name, Qt::ElideRight, nameRoom);
    // One more than the measured text, so rounding does not clip the last letter, but not beyond
    // the room. The badge is placed from this width, so it sits right after a short name.
    const double nameW = std::min(nameRoom, metrics.horizontalAdvance(name) + 1);
    QColor ink = tokens.colors.ink;
    ink.setAlphaF(0.6f);
    painter.setFont(nameFont);
    painter.setPen(ink);
    painter.drawText(QRectF(textX, inner.top(), nameW, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     name);
    if (face.mature) {
        const QRectF at(QPointF(textX + nameW + 6, inner.center().y() - badge.height() / 2), badge);
        MatureBadge::paint(painter, at, face.matureText, badgeBase,
                           over(tokens.colors.danger, 0.16, tokens.colors.surface), tokens.colors.ink);
    }
    painter.restore();
}

void UnjoinedChannelTile::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the tile before release does not join.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        join();
    }
}

// The flag is set before the coroutine starts, so a second click during the wait returns at once.
void UnjoinedChannelTile::join() {
    if (busy_) {
        return;
    }
    busy_ = true;
    action_->setBusy(true);
    async::detach(joinStep(), QStringLiteral("ChannelJoin"));
}

QCoro::Task<void> UnjoinedChannelTile::joinStep() {
    // The tile can be destroyed while the join is under way, so after the wait it is used only
    // through this pointer. The ids are read before the wait begins.
    QPointer<UnjoinedChannelTile> self(this);
    try {
        const Chat joined = co_await joinChannel(this, channel_.id, main_.id);
        if (self) {
            openChat(self.data(), joined);
        }
    } catch (...) {
        // Has to be called inside the handler, while the exception is still the current one.
        const std::exception& failure = caughtException();
        if (self) {
            showChannelError(self.data(), failure);
        }
    }
    // Reached after success and failure alike, so the tile never stays busy. The pointer is
    // checked once more, as opening the chat or showing the error may have removed the tile.
    if (self) {
        self->busy_ = false;
        self->action_->setBusy(false);
    }
}

}  // namespace zt
