/*
 * Shows the icons the app can wear as a wrapping set of tiles and switches to the one tapped. The
 * screen keeps no copy of the selection: rebuild derives the tiles from the service's offered and
 * current icons plus the one pending choice. It runs at construction, on the service's changed
 * signal, and before and after a switch. A tap starts choose, which marks the icon pending, awaits
 * the service and reports a failure. Tiles receive new values through setState and animate the
 * difference themselves.
 */
#include "features/profile/presentation/app_icon_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/theme_follow.h"
#include "features/profile/presentation/credits_page.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

namespace {

// These sizes are used by sizeHint, placeSpinner and paintEvent alike; the three repeat the same
// sums, so a change to one layout must be made in the others.
constexpr int kInset = 6;
constexpr int kTileGap = 16;
constexpr int kMarkSize = 26;

QFont smallBold(QFont font, double pixels) {
    font.setPixelSize(int(std::lround(pixels)));
    font.setBold(true);
    return font;
}

}  // namespace

AppIconTile::AppIconTile(AppIcon icon, QString name, bool selected, bool busy, bool showBadge, QString badge,
                         std::function<void()> onTap, QWidget* parent)
    : CardButton(std::move(onTap), parent),
      icon_(icon),
      name_(std::move(name)),
      selected_(selected),
      busy_(busy),
      showBadge_(showBadge),
      badge_(std::move(badge)),
      frame_(selected ? 1.0 : 0.0),
      fade_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("app-icon-") + AppIconInfo::id(icon));
    setAttribute(Qt::WA_Hover);
    setAccessibleName(name_);
    setSelected(selected_);
    setFixedSize(sizeHint());
    fade_->setDuration(kFrameFadeMs);
    // frame_ is the frame's opacity from 0 to 1; every step of the animation stores it and
    // repaints.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        frame_ = value.toDouble();
        update();
    });
    const double ratio = devicePixelRatioF();
    // Scaled once to device pixels, so that at a ratio of 2 the picture has twice as many pixels
    // per side and stays sharp. If the image can't be loaded, picture_ stays null and paintEvent
    // fills a plain square instead.
    const int decode = int(std::lround(kPicture * ratio));
    const QImage source(QStringLiteral(":/") + AppIconInfo::asset(icon));
    if (!source.isNull()) {
        picture_ = source.scaled(decode, decode, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        picture_.setDevicePixelRatio(ratio);
    }
    placeSpinner();
}

// Applies new values to a living tile and touches only what differs, so a rebuild that changes
// nothing doesn't restart a fade or the spinner. Whether a badge is shown is settled in the
// constructor; here only its text can change.
void AppIconTile::setState(QString name, bool selected, bool busy, QString badge) {
    if (name != name_) {
        name_ = std::move(name);
        setAccessibleName(name_);
    }
    badge_ = std::move(badge);
    if (selected != selected_) {
        selected_ = selected;
        setSelected(selected);
        // Stopped in both cases: a fade still running would overwrite the value that a hidden tile
        // is given directly below.
        fade_->stop();
        const double target = selected ? 1.0 : 0.0;
        if (isVisible()) {
            // Begins at the opacity reached so far. A tile deselected while its frame stands at
            // 0.4 fades from 0.4 to 0 without first jumping to 1.
            fade_->setStartValue(frame_);
            fade_->setEndValue(target);
            fade_->start();
        } else {
            frame_ = target;
        }
    }
    if (busy != busy_) {
        busy_ = busy;
        placeSpinner();
    }
    setFixedSize(sizeHint());
    update();
}

// Makes the spinner exist exactly while busy_ is set. Calling it again without a change does
// nothing, as a spinner already there is kept.
void AppIconTile::placeSpinner() {
    if (!busy_) {
        delete spinner_;
        spinner_ = nullptr;
        return;
    }
    if (!spinner_) {
        spinner_ =
            new ProgressSpinner(14, 2, zt(parentWidget() ? parentWidget() : this).colors.onPrimary, this);
        // Centres the 14 spinner in the 26 mark, 6 in from each side, which puts its top at 6 - 4
        // + 6 = 8. paintEvent derives the mark from (kWidth - kPicture) / 2 instead of kInset, so
        // the two meet as long as kWidth is kPicture plus twice kInset.
        spinner_->move(kInset + kPicture + 4 - kMarkSize + (kMarkSize - 14) / 2,
                       kInset - 4 + (kMarkSize - 14) / 2);
        spinner_->show();
    }
}

// The height depends on the font and the badge, not on the name, which is cut to one line. With a
// name line of 16 and a badge line of 13, it is kPicture + 6 + 8 + 16 + 21 + 6, so kPicture + 57.
QSize AppIconTile::sizeHint() const {
    const int nameHeight = QFontMetrics(font()).height();
    const int badgeHeight = showBadge_ ? 4 + QFontMetrics(smallBold(font(), 11)).height() + 4 : 0;
    return {kWidth, kInset + kPicture + 8 + nameHeight + badgeHeight + kInset};
}

// Paints from back to front: ink, frame, picture, mark, name, badge. The mark overlaps the corner
// of both frame and picture and so has to come after them.
void AppIconTile::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    const auto theme = ThemeScope::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The ink response: the whole tile, rounded as the theme's scale gives.
    if (pressed_ || underMouse() || hasFocus()) {
        QColor ink = tokens.colors.ink;
        ink.setAlphaF(pressed_ ? 0.12f : 0.08f);
        const qreal r = 16 * tokens.radiusScale;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }
    const QRectF box((kWidth - kPicture) / 2.0, kInset, kPicture, kPicture);
    // The frame: 4 beyond the picture, 27.6 round, the primary colour when selected, fading between.
    if (frame_ > 0) {
        QColor primary = tokens.colors.primary;
        primary.setAlphaF(float(primary.alphaF() * frame_));
        painter.setPen(QPen(primary, 2.5));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its rectangle, so half of the 2.5 pen is taken back: the line
        // runs 2.75 outside the picture and covers 1.5 to 4.
        painter.drawRoundedRect(box.adjusted(-4 + 1.25, -4 + 1.25, 4 - 1.25, 4 - 1.25), 27.6, 27.6);
    }
    QPainterPath clip;
    // Trims 2 from every side of the picture, which together with the frame's inner edge at 1.5
    // leaves a gap of 3.5 between them.
    clip.addRoundedRect(box.adjusted(2, 2, -2, -2), 21.6, 21.6);
    // Saved so that restore can lift the clip again; the mark, name and badge lie partly or wholly
    // outside it and would be cut away.
    painter.save();
    painter.setClipPath(clip);
    if (!picture_.isNull()) {
        painter.drawImage(box, picture_);
    } else {
        painter.fillRect(box, tokens.colors.surfaceMuted);
    }
    painter.restore();
    if (selected_ || busy_) {
        const QRectF mark(box.right() + 4 - kMarkSize, box.top() - 4, kMarkSize, kMarkSize);
        painter.setPen(QPen(tokens.colors.surface, 2));
        painter.setBrush(tokens.colors.primary);
        painter.drawEllipse(mark);
        // While busy, the disc is left empty, because the spinner is a child widget and paints
        // itself on top.
        if (!busy_) {
            paintGlyph(painter, Glyph::check, QRectF(mark.center() - QPointF(6.5, 6.5), QSizeF(13, 13)),
                       tokens.colors.onPrimary);
        }
    }
    QFont nameFont = font();
    nameFont.setBold(selected_);
    painter.setFont(nameFont);
    painter.setPen(tokens.colors.ink);
    const int nameTop = kInset + kPicture + 8;
    // Measured with the font actually used, since the selected name is bold and wider; a name too
    // long for the tile ends in an ellipsis.
    const QFontMetrics nameMetrics(nameFont);
    painter.drawText(QRect(0, nameTop, kWidth, nameMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                     nameMetrics.elidedText(name_, Qt::ElideRight, kWidth));
    if (showBadge_) {
        const QFont badgeFont = smallBold(font(), 11);
        const QFontMetrics badgeMetrics(badgeFont);
        // Leaves 6 on each side of the text and, in the next line, 2 above and below.
        const int w = badgeMetrics.horizontalAdvance(badge_) + 12;
        const int h = badgeMetrics.height() + 4;
        const QRectF pill((kWidth - w) / 2.0, nameTop + nameMetrics.height() + 4, w, h);
        const QColor fill = theme->scheme.secondaryContainer.isValid() ? theme->scheme.secondaryContainer
                                                                       : tokens.colors.primaryContainer;
        const QColor onFill = theme->scheme.onSecondaryContainer.isValid()
                                  ? theme->scheme.onSecondaryContainer
                                  : tokens.colors.onPrimaryContainer;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const qreal r = 8 * tokens.radiusScale;
        painter.drawRoundedRect(pill, r, r);
        painter.setFont(badgeFont);
        painter.setPen(onFill);
        painter.drawText(pill, Qt::AlignCenter, badge_);
    }
}

// Tracks the press for the darker ink alone; the event goes on to CardButton in every case. A tile
// that can't be tapped shows no pressed state.
void AppIconTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && tappable()) {
        pressed_ = true;
        update();
    }
    CardButton::mousePressEvent(event);
}

void AppIconTile::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_) {
        pressed_ = false;
        update();
    }
    CardButton::mouseReleaseEvent(event);
}

// A new font changes the line heights, and the fixed size would otherwise keep the old ones.
void AppIconTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        setFixedSize(sizeHint());
    }
    CardButton::changeEvent(event);
}

// ---- AppIconScreen ----

AppIconScreen::AppIconScreen(AppIconService& service, QWidget* parent) : QWidget(parent), service_(service) {
    setObjectName(QStringLiteral("app-icon-screen"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = followMadeText(new CreditsPageFrame(l10n.appIcon(), this), &AppLocalizations::appIcon);
    outer->addWidget(frame);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    page_ = new QWidget;
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(16, 16, 16, 32);
    column->setSpacing(0);
    auto* intro = new QLabel(page_);
    followText(intro, &AppLocalizations::appIconIntro);
    intro->setWordWrap(true);
    followRole(intro, QPalette::WindowText, zt(parent ? parent : this).colors.inkMuted);
    intro_ = intro;
    column->addWidget(intro_);
    column->addSpacing(20);
    wrap_ = new QWidget(page_);
    column->addWidget(wrap_);
    column->addStretch(1);
    scroll->setWidget(page_);
    frame->setBody(scroll);
    // Connected before loading starts, so a change announced during the load is not missed. The
    // rebuild after it fills the page at once with what the service knows already, and needs page_
    // and wrap_ to exist.
    connect(&service_, &AppIconService::changed, this, &AppIconScreen::rebuild);
    async::detach(service_.load(), QStringLiteral("AppIcon"));
    rebuild();
}

// Tells a choose still waiting for the service that the screen is gone. The coroutine holds its
// own share of the flag, so it can read it after this object has been destroyed.
AppIconScreen::~AppIconScreen() {
    *alive_ = false;
}

// Pushes the page and finishes when its route gives a result, which is discarded; without a
// navigator it returns at once. The route's builder keeps the context in a QPointer, so a context
// that has gone becomes a null parent. The service is held by plain pointer and must outlive the
// page.
QCoro::Task<void> AppIconScreen::open(QWidget* context, AppIconService& service) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        co_return;
    }
    QPointer<QWidget> parent(context);
    AppIconService* icons = &service;
    async::SharedResult<QVariant> left = navigator->push(
        std::make_unique<PageRoute>(RouteSettings{QStringLiteral("app_icon"), {}},
                                    [parent, icons] { return new AppIconScreen(*icons, parent.data()); }));
    co_await left;
}

void AppIconScreen::rebuild() {
    // The tiles stay while their icon is offered, so a change of selection fades rather than jumps.
    const AppLocalizations& l10n = AppLocalizations::of(this);
    QList<AppIconTile*> kept;
    for (AppIcon icon : service_.offered()) {
        // A tile found here moves from tiles_ to kept, so what remains at the end is no longer
        // offered. With tiles A, B, C and an offer of B, D, B is updated, D is created, and A and
        // C are removed.
        const auto existing = std::find_if(tiles_.begin(), tiles_.end(),
                                           [icon](AppIconTile* tile) { return tile->icon() == icon; });
        if (existing != tiles_.end()) {
            (*existing)->setState(appIconName(l10n, icon), icon == service_.current(), pending_ == icon,
                                  l10n.appIconFree());
            kept.append(*existing);
            tiles_.erase(existing);
            continue;
        }
        auto* tile = followMadeText(
            new AppIconTile(
                icon, appIconName(l10n, icon), icon == service_.current(), pending_ == icon,
                icon != AppIcon::standard, l10n.appIconFree(),
                [this, icon] { async::detach(choose(icon), QStringLiteral("AppIcon")); }, wrap_),
            &AppLocalizations::appIconFree);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        kept.append(tile);
    }
    for (AppIconTile* tile : tiles_) {
        tile->hide();
        // Deleted later rather than now, because choose calls rebuild from within a tile's own
        // tap. Hiding comes first so the old tile isn't seen until then.
        tile->deleteLater();
    }
    tiles_ = kept;
    if (leaveNote_) {
        leaveNote_->hide();
        leaveNote_->deleteLater();
        leaveNote_ = nullptr;
    }
    if (service_.appliesOnLeave()) {
        leaveNote_ = new QWidget(page_);
        leaveNote_->setObjectName(QStringLiteral("app-icon-leave-note"));
        auto* row = new QHBoxLayout(leaveNote_);
        row->setContentsMargins(0, 24, 0, 0);
        row->setSpacing(8);
        row->addWidget(new GlyphIcon(Glyph::infoOutline, 18, zt(this).colors.inkMuted, leaveNote_), 0,
                       Qt::AlignTop);
        auto* text = new QLabel(leaveNote_);
        followText(text, &AppLocalizations::appIconChangesOnLeave);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        // The column holds the intro, the spacing and the tiles at 0 to 2, then the stretch. Index
        // 3 puts the note between the tiles and the stretch; adding a row above means changing it.
        static_cast<QVBoxLayout*>(page_->layout())->insertWidget(3, leaveNote_);
    }
    placeTiles();
}

void AppIconScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTiles();
}

// Lays the tiles out by hand from left to right. If tiles were 90 wide with 300 available, they
// would start at 0 and 106; a third at 212 would end at 302 and so opens a new row.
void AppIconScreen::placeTiles() {
    const int available = std::max(AppIconTile::kWidth, wrap_->width() > 0 ? wrap_->width() : width() - 32);
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (AppIconTile* tile : tiles_) {
        const QSize size = tile->sizeHint();
        // The first tile of a row is placed whatever its width, so no row is left empty.
        if (x > 0 && x + size.width() > available) {
            x = 0;
            y += rowHeight + kTileGap;
            rowHeight = 0;
        }
        tile->move(x, y);
        x += size.width() + kTileGap;
        rowHeight = std::max(rowHeight, size.height());
    }
    // wrap_ has no layout to report a height, so this is what makes the column and the scroll area
    // leave room for the rows.
    wrap_->setMinimumHeight(y + rowHeight);
}

// Runs one switch at a time: while pending_ is set, taps on other tiles are ignored, as is a tap
// on the current icon.
QCoro::Task<void> AppIconScreen::choose(AppIcon icon) {
    if (pending_ || icon == service_.current()) {
        co_return;
    }
    // Copied into the coroutine before waiting, since alive_ is a member and can't be read once
    // the screen is destroyed. After the await, nothing of this object may be used until the flag
    // has been checked.
    const std::shared_ptr<bool> alive = alive_;
    pending_ = icon;
    rebuild();
    const bool done = co_await service_.setIcon(icon);
    if (!*alive) {
        co_return;
    }
    // Cleared before the rebuild, which would otherwise draw the spinner again. After a failure
    // the tiles thus show the service's current icon, and the message follows.
    pending_.reset();
    rebuild();
    if (!done) {
        TopSnackBarOptions options;
        options.icon = glyphIcon(Glyph::errorOutline, zt(this).colors.onPrimary, 20);
        options.backgroundColor = zt(this).colors.danger;
        showTopSnackBar(this, AppLocalizations::of(this).appIconChangeFailed(), options);
    }
}

}  // namespace zt
