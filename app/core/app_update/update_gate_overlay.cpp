/*
 * Draws the gate's verdict over the app and opens the download page on request. The gate's
 * `changed` signal leads to `UpdateGateOverlay::rebuild`, which creates or removes the banner and
 * the required screen, sets whether the child is enabled, and ends in `place` for the geometry.
 * Button clicks travel back through callbacks: "Update" goes to `openStore` and `StoreUpdater`,
 * "Later" to the gate, whose signal then removes the banner. The two surfaces exclude each other,
 * since each needs a different requirement.
 */
#include "core/app_update/update_gate_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_update/update_gate.h"
#include "core/errors/app_exception.h"
#include "core/layout/centred_column.h"
#include "core/theme/zt_style.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/brand_badge.h"
#include "core/widgets/centred_label.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/localizations.h"
#include "libs/async/detach.h"

namespace zt {

// The category is defined in update_gate.cpp; declaring it here puts store failures in the same
// "zt.app_update" log.
Q_DECLARE_LOGGING_CATEGORY(lcUpdateGate)

namespace {

QPushButton* makeButton(const QString& objectName, const char* kind, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty(ZtStyle::kButtonKind, QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    followRole(widget, QPalette::WindowText, colour);
}

}  // namespace

// ---- StoreUpdater ----

StoreUpdater::StoreUpdater(QUrl webBase, UrlLauncher launcher)
    : webBase_(std::move(webBase)), launcher_(launcher ? std::move(launcher) : externalBrowserLauncher()) {}

QUrl StoreUpdater::downloadPage() const {
    QUrl page = webBase_;
    QString path = page.path();
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    page.setPath(path + QStringLiteral("/download"));
    return page;
}

QCoro::Task<void> StoreUpdater::update() const {
    const QUrl page = downloadPage();
    // Local copies live in the coroutine frame: after the await nothing reads the members, and the
    // launcher's own captures stay alive while it is suspended.
    UrlLauncher launcher = launcher_;
    try {
        // An empty base still becomes the relative URL "/download", which QUrl accepts as valid;
        // the scheme test is what catches it.
        if (!page.isValid() || page.scheme().isEmpty()) {
            // Thrown only to reach the catch below, so each failure is logged in one place and
            // none leaves the coroutine.
            throw Exception(QStringLiteral("no download page is set"));
        }
        const bool opened = co_await launcher(page);
        if (!opened) {
            throw Exception(QStringLiteral("the browser did not open ") + page.toString());
        }
    } catch (...) {
        qCWarning(lcUpdateGate).noquote()
            << QStringLiteral("⚠️ Could not open the store: ") + failureText(std::current_exception());
    }
}

// ---- UpdateBanner ----

namespace {
constexpr int kBannerMargin = 8;
constexpr int kBannerPadding = 12;
}  // namespace

UpdateBanner::UpdateBanner(std::function<void()> onUpdate, std::function<void()> onLater, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("update-banner"));
    auto* row = new QHBoxLayout(this);
    // The layout covers the whole widget while the card is painted inset, so the contents need
    // margin plus padding: 8 + 12 = 20 px at the sides, 8 + 6 = 14 px above and below.
    row->setContentsMargins(kBannerMargin + kBannerPadding, kBannerMargin + kBannerPadding / 2,
                            kBannerMargin + kBannerPadding, kBannerMargin + kBannerPadding / 2);
    row->setSpacing(12);
    row->addWidget(new GlyphIcon(Glyph::refresh, 24, std::nullopt, this));
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    later_ = makeButton(QStringLiteral("update-banner-later"), "text", this);
    update_ = makeButton(QStringLiteral("update-banner-update"), "filled", this);
    row->addWidget(later_);
    row->addWidget(update_);
    // The callback normally leads, on this same call stack, to the overlay dropping this banner,
    // so nothing after it should rely on the banner still being shown.
    connect(later_, &QPushButton::clicked, this, [onLater = std::move(onLater)] { onLater(); });
    connect(update_, &QPushButton::clicked, this, [onUpdate = std::move(onUpdate)] { onUpdate(); });
    applyTexts();
}

// Runs at construction and again on each palette or language change, because the colours are read
// from the tokens as plain values and would otherwise go stale.
void UpdateBanner::applyTexts() {
    followText(text_, &AppLocalizations::updateAvailableMessage);
    followText(later_, &AppLocalizations::updateLater);
    followText(update_, &AppLocalizations::updateNow);
    const ZtTokens tokens = zt(this);
    setTextColour(this, tokens.colors.onPrimaryContainer);
    setTextColour(text_, tokens.colors.onPrimaryContainer);
}

// The text wraps, so the height depends on the width. The banner sits in no layout; the overlay's
// `place` asks for this value directly.
int UpdateBanner::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

void UpdateBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) {
        applyTexts();
    }
    QWidget::changeEvent(event);
}

void UpdateBanner::paintEvent(QPaintEvent*) {
    const ZtTokens tokens = zt(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The inset leaves room for the shadow. In a 480 x 80 widget the card starts at (8, 4) and
    // measures 464 x 64, with 12 px free below it.
    const QRectF card =
        QRectF(rect()).adjusted(kBannerMargin, kBannerMargin / 2.0, -kBannerMargin, -kBannerMargin * 1.5);
    const qreal radius = tokens.borderRadius(16);
    // A raised card: a soft shadow below it stands for the elevation.
    for (int step = 3; step >= 1; --step) {
        // Three translucent layers overlap, so the shadow is darkest near the card. They reach
        // 7.5, 5 and 2.5 px below it (offset step * 1.5 plus growth step), which fits in the 12 px
        // left free. The card is painted last and covers their middle.
        QColor shade(0, 0, 0, tokens.isDark() ? 34 : 14);
        painter.setBrush(shade);
        painter.drawRoundedRect(card.translated(0, step * 1.5).adjusted(-step, 0, step, step), radius + step,
                                radius + step);
    }
    painter.setBrush(tokens.colors.primaryContainer);
    painter.drawRoundedRect(card, radius, radius);
}

// ---- UpdateRequiredScreen ----

UpdateRequiredScreen::UpdateRequiredScreen(std::optional<QString> message, std::function<void()> onUpdate,
                                           QWidget* parent)
    : QWidget(parent), message_(std::move(message)) {
    setObjectName(QStringLiteral("update-required-screen"));
    // Qt no longer clears the background for this widget, so `paintEvent` must fill the whole
    // rectangle; anything it left out would show stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click on an empty part of the screen also takes the focus, so keys keep arriving here.
    setFocusPolicy(Qt::StrongFocus);
    QVBoxLayout* stack = scrollingCentredColumn(this, QMargins(24, 24, 24, 24), 420, 16);
    // The contents are parented to the widget that holds the column, not to the screen, so they
    // move with the scrolled area.
    QWidget* column = stack->parentWidget();
    // The brand square with a white update icon.
    auto* badge = new BrandBadge(
        88, 24,
        [](QPainter& painter, const ZtTokens&) {
            // 24 + 40 + 24 = 88, the badge's side, so the glyph sits in its centre.
            paintGlyph(painter, Glyph::refresh, QRectF(24, 24, 40, 40), Qt::white);
        },
        column);
    stack->addWidget(badge, 0, Qt::AlignHCenter);
    title_ = centredTitle(column, 1.4);
    stack->addWidget(title_);
    body_ = centredLabel(column);
    stack->addWidget(body_);
    stack->addSpacing(8);
    update_ = makeButton(QStringLiteral("update-required-button"), "filled", column);
    update_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(update_, &QPushButton::clicked, this, [onUpdate = std::move(onUpdate)] { onUpdate(); });
    stack->addWidget(update_);
    stack->addStretch(1);
    applyTexts();
}

// Read from the label, so it returns what the user sees after the fallback to the catalogue.
QString UpdateRequiredScreen::messageText() const {
    return body_->text();
}

void UpdateRequiredScreen::applyTexts() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    followText(title_, &AppLocalizations::updateRequiredTitle);
    // Set as plain text because it may be the configured message. `value_or` replaces only a
    // missing message, not an empty one. `message_` is fixed at construction; another language
    // needs a new screen, which the overlay makes.
    body_->setText(message_.value_or(l10n.updateRequiredMessage()));
    followText(update_, &AppLocalizations::updateNow);
    const ZtTokens tokens = zt(this);
    setTextColour(title_, tokens.colors.ink);
    setTextColour(body_, tokens.colors.inkMuted);
}

void UpdateRequiredScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) {
        applyTexts();
    }
    QWidget::changeEvent(event);
}

// Qt passes an ignored key event on to the parent widget, so keys that the button leaves unused
// arrive here too and end here.
void UpdateRequiredScreen::keyPressEvent(QKeyEvent* event) {
    // No back action: Escape and every other key stop here instead of reaching the app below.
    event->accept();
}

void UpdateRequiredScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), zt(this).colors.surface);
}

// ---- UpdateGateOverlay ----

UpdateGateOverlay::UpdateGateOverlay(UpdateGate& gate, QWidget* child, StoreUpdater updater, QWidget* parent)
    : QWidget(parent), gate_(&gate), child_(child), updater_(std::move(updater)) {
    setObjectName(QStringLiteral("UpdateGateOverlay"));
    // The child fills the overlay through a layout, so its size hints reach the window; the banner
    // and the screen float above it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    connect(&gate, &UpdateGate::changed, this, &UpdateGateOverlay::rebuild);
    // Another language: the banner and the screen are made again with its texts (and its message).
    if (LocalizationScope* scope = LocalizationScope::nearest(this)) {
        connect(scope, &LocalizationScope::changed, this, [this] {
            for (QWidget* shown : {static_cast<QWidget*>(banner_), static_cast<QWidget*>(required_)}) {
                if (shown) {
                    shown->hide();
                    shown->deleteLater();
                }
            }
            // `deleteLater` only schedules the deletion and the QPointers stay set until then;
            // without clearing them `rebuild` would take the old widgets for current ones and
            // create nothing.
            banner_ = nullptr;
            required_ = nullptr;
            rebuild();
        });
    }
    // The gate may hold a verdict from its stored configuration already, and no signal will
    // announce it.
    rebuild();
}

void UpdateGateOverlay::openStore() {
    // Nobody awaits the task; `update` logs its own failures.
    async::detach(updater_.update(), QStringLiteral("StoreUpdater"));
}

// Compares what should be shown with what exists and changes only the difference, so repeated
// calls, such as after a change of icons alone, leave a visible banner or screen in place.
void UpdateGateOverlay::rebuild() {
    // A destroyed gate counts as no requirement, so the next rebuild removes both surfaces and
    // enables the child.
    const UpdateRequirement requirement = gate_ ? gate_->requirement() : UpdateRequirement::none;
    const bool showBanner =
        requirement == UpdateRequirement::recommended && gate_ && !gate_->bannerDismissed();
    const bool showScreen = requirement == UpdateRequirement::required;

    if (showBanner && !banner_) {
        // The callback holds a guarded pointer because the gate is not owned here and may go
        // first. Capturing `this` for "Update" is fine: the banner is a child of the overlay.
        QPointer<UpdateGate> gate = gate_;
        banner_ = new UpdateBanner([this] { openStore(); },
                                   [gate] {
                                       if (gate) {
                                           gate->dismissBanner();
                                       }
                                   },
                                   this);
        // Qt keeps a child created under an already visible parent hidden until it is shown
        // explicitly.
        banner_->show();
    } else if (!showBanner && banner_) {
        banner_->hide();
        // "Later" arrives here from inside the button's own click handler, so deleting the banner
        // at once would destroy a widget still in use.
        banner_->deleteLater();
        banner_ = nullptr;
    }

    if (showScreen && !required_) {
        const QString language = AppLocalizations::of(this).localeName();
        // `gate_` is not null here: without a gate the requirement is none.
        required_ = new UpdateRequiredScreen(
            gate_->messageFor(language), [this] { openStore(); }, this);
        required_->show();
        required_->setFocus();
    } else if (!showScreen && required_) {
        required_->hide();
        required_->deleteLater();
        required_ = nullptr;
    }
    // Nothing below the required screen takes input, the keyboard included.
    if (child_) {
        // Disabling a widget disables its descendants as well. Each rebuild writes this flag, so a
        // value set on the child from elsewhere does not last.
        child_->setEnabled(!showScreen);
    }
    place();
}

void UpdateGateOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Positions the floating widgets by hand, since they are in no layout. Called after each rebuild,
// when new widgets have no useful geometry yet, and on each resize, when the banner's text may
// wrap differently.
void UpdateGateOverlay::place() {
    if (banner_) {
        banner_->setGeometry(0, 0, width(), banner_->heightForWidth(width()));
        banner_->raise();
    }
    if (required_) {
        required_->setGeometry(rect());
        required_->raise();
    }
}

}  // namespace zt
