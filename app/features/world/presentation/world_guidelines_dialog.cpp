/*
 * Shows the World's guidelines as a dialog over a blurred picture of the screen and reports
 * whether the reader agreed. The shorter show() chooses the browser launcher and the site, then
 * hands over to the longer one, which captures the navigator, pushes an overlay route that builds
 * the dialog, and waits for it to close. Buttons, and in the browse variant a press beside the
 * card, close the route with true or false, and that value becomes the result. The route's
 * progress drives the look: followed() fades the card, and paintEvent() fades the picture and the
 * dark layer over it.
 */
#include "features/world/presentation/world_guidelines_dialog.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/navigator.h"
#include "core/navigation/overlays.h"
#include "core/navigation/route.h"
#include "core/navigation/route_host.h"
#include "core/services/auth/browser_sign_in.h"
#include "core/theme/theme_scope.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/effects.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/theme_follow.h"
#include "features/world/presentation/world_sheet_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "l10n/locale_codes.h"
#include "libs/async/detach.h"
#include "libs/dotenv/dotenv.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// The warning in the theme's error colours, behind a shield.
QWidget* warningBanner(const QString& text, QWidget* parent) {
    auto* banner = new QWidget(parent);
    // The style sheet below selects by this name, so the fill and the round corners stay on the
    // banner and do not reach the icon or label inside it. Change both together.
    banner->setObjectName(u"world-guidelines-warning"_s);
    banner->setAutoFillBackground(true);
    const auto theme = ThemeScope::of(parent);
    const ZtTokens& tokens = zt(parent);
    QColor ink = theme && theme->scheme.onErrorContainer.isValid() ? theme->scheme.onErrorContainer
                                                                   : tokens.colors.danger;
    setThemedStyleSheet(banner, [banner](const ZtTokens& t) {
        const auto theme = ThemeScope::of(banner);
        // A scheme without a valid container colour falls back to a lightened danger colour.
        const QColor fill = theme && theme->scheme.errorContainer.isValid() ? theme->scheme.errorContainer
                                                                            : t.colors.danger.lighter(180);
        return u"#world-guidelines-warning { background: %1; border-radius: 12px; }"_s.arg(fill.name());
    });
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // Held at the top, so the shield stays beside the first line when the text wraps.
    row->addWidget(new GlyphIcon(Glyph::shield, 20, ink, banner), 0, Qt::AlignTop);
    row->addWidget(worldLabel(text, 13, QFont::Medium, ink, banner), 1);
    return banner;
}

QPushButton* guidelineLink(const QString& label, const QString& name, QWidget* parent) {
    auto* link = new QPushButton(label, parent);
    link->setObjectName(name);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    setThemedIcon(link, Glyph::openInNew, &ThemeColors::primary, 16);
    // Swaps the icon and the text, so the icon stands after the label.
    link->setLayoutDirection(Qt::RightToLeft);
    setThemedStyleSheet(link, [](const ZtTokens& t) {
        return u"QPushButton { color: %1; text-decoration: underline; border: none; padding: 4px 0; "
               "text-align: left; }"_s.arg(t.colors.primary.name());
    });
    return link;
}

// `image` is premultiplied ARGB32.
bool everyPixelOpaque(const QImage& image) {
    // Stops at the first pixel that is not fully opaque. An image without rows would count as
    // opaque; the constructor asks only about a capture that is not null.
    for (int y = 0; y < image.height(); ++y) {
        // Reading a row as QRgb needs 32 bits per pixel with alpha in the top byte, so the caller
        // converts the image first.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Joins the page's path to the site's own and adds the language: a site path of /app/ with
// /guidelines gives /app/guidelines. `path` must start with a slash.
QUrl WorldGuidelinesDialog::pageUrl(const QUrl& site, const QString& path, const QString& languageCode) {
    QUrl url = site;
    QString base = url.path();
    // Takes off all closing slashes, so the join never doubles one. A bare / becomes empty, which
    // leaves just `path`.
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    url.setPath(base + path);
    // Replaces any query the site address had. The code is percent-encoded, so a character such as
    // & cannot start another parameter.
    url.setQuery(u"lang="_s +
                 QString::fromUtf8(QUrl::toPercentEncoding(l10n::canonicalLanguage(languageCode))));
    return url;
}

// Without a SITE_URL the address is empty, and openPage() then does nothing.
QUrl WorldGuidelinesDialog::siteFromEnvironment() {
    return QUrl(dotenv::env().get(u"SITE_URL"_s, QString()));
}

WorldGuidelinesDialog::WorldGuidelinesDialog(WorldGuidelinesVariant variant, QImage behind, QUrl site,
                                             Launcher launcher, QWidget* parent)
    : QWidget(parent), variant_(variant), site_(std::move(site)), launcher_(std::move(launcher)) {
    setObjectName(variant_ == WorldGuidelinesVariant::browse ? u"world-guidelines-browse"_s
                                                             : u"world-guidelines-publish"_s);
    setAccessibleName(AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this).close());
    if (!behind.isNull()) {
        // Captured small and blurred once; the entrance fades it in as its radius would grow.
        blurred_ = behind.scaled(behind.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The picture has half the size, so half the radius looks like kMaxBlur once it is
        // stretched back over the dialog.
        effects::blurImage(blurred_, kMaxBlur / 2);
        // Worked out once, since the picture does not change afterwards; followed() reads it on
        // each step.
        backdropOpaque_ = everyPixelOpaque(blurred_);
    }
    const AppLocalizations& texts = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const ZtTokens& tokens = zt(parent ? parent : this);
    const bool browse = variant_ == WorldGuidelinesVariant::browse;
    card_ = new AppAlertDialog(this);
    // Made after the card, because followed() uses card_ without a check.
    progress_ = new RouteProgress(this, [this](double t) { followed(t); });
    card_->setIcon(browse ? Glyph::publicOutline : Glyph::explore, 24, tokens.colors.primary);
    card_->titleLabel()->setTextFormat(Qt::PlainText);
    card_->setTitle(browse ? texts.worldGuidelinesBrowseTitle() : texts.worldGuidelinesPublishTitle());
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(
        worldLabel(browse ? texts.worldGuidelinesBrowseBody() : texts.worldGuidelinesPublishBody(), 14,
                   QFont::Normal, tokens.colors.ink, body));
    column->addWidget(warningBanner(texts.worldGuidelinesWarning(), body));
    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    QPushButton* community =
        guidelineLink(texts.worldGuidelinesCommunityGuidelines(), u"world-guidelines-community"_s, body);
    QPushButton* safety =
        guidelineLink(texts.worldGuidelinesChildSafety(), u"world-guidelines-child-safety"_s, body);
    connect(community, &QPushButton::clicked, this, [this] { openPage(u"/guidelines"_s); });
    connect(safety, &QPushButton::clicked, this, [this] { openPage(u"/child-safety"_s); });
    links->addWidget(community);
    links->addWidget(safety);
    links->addStretch(1);
    column->addLayout(links);
    card_->setContent(body);
    // Browsing offers one button, which answers true. Publishing offers two, so the reader has to
    // choose between false and true.
    if (browse) {
        QPushButton* ok = followMadeText(card_->addAction(texts.gotIt(), AppAlertDialog::Action::filled,
                                                          [this] { closeRoute(this, true); }),
                                         &AppLocalizations::gotIt);
        ok->setObjectName(u"world-guidelines-ok"_s);
    } else {
        QPushButton* no = followMadeText(card_->addAction(texts.cancel(), AppAlertDialog::Action::text,
                                                          [this] { closeRoute(this, false); }),
                                         &AppLocalizations::cancel);
        no->setObjectName(u"world-guidelines-cancel"_s);
        QPushButton* yes = followMadeText(
            card_->addAction(texts.worldGuidelinesAcknowledge(), AppAlertDialog::Action::filled,
                             [this] { closeRoute(this, true); }),
            &AppLocalizations::worldGuidelinesAcknowledge);
        yes->setObjectName(u"world-guidelines-acknowledge"_s);
    }
}

QCoro::Task<bool> WorldGuidelinesDialog::show(QWidget* context, WorldGuidelinesVariant variant) {
    const UrlLauncher browser = externalBrowserLauncher();
    // The launch runs detached: the dialog neither waits for the browser nor closes when a link is
    // opened.
    Launcher launcher = [browser](const QUrl& url) { async::detach(browser(url), u"WorldGuidelines"_s); };
    const bool accepted = co_await show(context, variant, siteFromEnvironment(), std::move(launcher));
    co_return accepted;
}

// The site and the launcher are taken by value, since the coroutine goes on using them after its
// first wait, when the caller's own may be gone.
QCoro::Task<bool> WorldGuidelinesDialog::show(QWidget* context, WorldGuidelinesVariant variant, QUrl site,
                                              Launcher launcher) {
    Navigator* navigator = context ? Navigator::of(context) : nullptr;
    // Without a context or navigator nothing is shown, and the answer is the same false as for a
    // cancel.
    if (!navigator) {
        co_return false;
    }
    // Captured before the push, so the dialog is not in its own backdrop.
    const QImage behind = navigator->grab().toImage();
    const auto theme = ThemeScope::of(context);
    // The route's builder may run after the context widget is gone. The guarded pointer is then
    // null, and the constructor falls back to the dialog itself for texts and tokens.
    QPointer<QWidget> parent(context);
    auto route = std::make_unique<OverlayRoute>(
        RouteSettings{u"world-guidelines"_s, {}},
        [variant, behind, site, launcher, theme, parent] {
            auto* dialog = new WorldGuidelinesDialog(variant, behind, site, launcher, parent.data());
            ThemeScope::installFrom(dialog, parent.data(), theme);
            return dialog;
        },
        kEntranceMs, kEntranceMs);
    async::SharedResult<QVariant> closed = navigator->push(std::move(route));
    const QVariant answer = co_await closed;
    // A route closed without a value gives an empty QVariant, which reads as false, so only an
    // explicit true counts as agreement.
    co_return answer.toBool();
}

// The radius the entrance stands for; the picture itself is not blurred again. The curve starts
// fast: at half the progress it is 1 - 0.5³ = 0.875 of kMaxBlur. paintEvent() uses the same curve
// for the picture's opacity.
double WorldGuidelinesDialog::blurRadius() const {
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_->value()) * kMaxBlur;
}

// Grows evenly with the progress, unlike the blur: half way it is half of kBarrierOpacity.
double WorldGuidelinesDialog::barrierOpacity() const {
    return kBarrierOpacity * progress_->value();
}

void WorldGuidelinesDialog::openPage(const QString& path) {
    // An empty launcher or an unusable site makes the link do nothing, and the dialog stays open.
    if (launcher_ && site_.isValid() && !site_.isEmpty()) {
        launcher_(pageUrl(site_, path, AppLocalizations::of(this).localeName()));
    }
}

// Works for steps in either direction: whenever t is below 1 the opaque mark is taken off, and a
// missing fade effect is made again.
void WorldGuidelinesDialog::followed(double t) {
    // At rest an opaque capture hides the whole screen: what moves below it (the World's animated
    // cards) is not drawn again under it for nothing.
    setAttribute(Qt::WA_OpaquePaintEvent, t >= 1 && backdropOpaque_);
    // The card fades in with the entrance; at rest it draws without the effect.
    if (t >= 1) {
        // Qt deletes the old effect here. That is why the branch below asks the card for its
        // effect each time and no pointer is kept.
        card_->setGraphicsEffect(nullptr);
    } else {
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(card_->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(card_);
            card_->setGraphicsEffect(fade);
        }
        fade->setOpacity(t);
    }
    // paintEvent() reads the progress itself, so each step needs a repaint.
    update();
}

// Centres the card with 24 px free on each side where there is room. A dialog 1000 wide gives a
// card of 560 at x = 220; one 400 wide gives 352 at x = 24. The lower limits win on tiny windows,
// where the margins shrink: 220 wide gives 200 at x = 10.
void WorldGuidelinesDialog::place() {
    const int width = std::min(560, std::max(200, this->width() - 48));
    // Depends on the width chosen above, as wrapped text grows taller in a narrower card.
    const int height = std::min(card_->heightForWidth(width), std::max(100, this->height() - 48));
    card_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void WorldGuidelinesDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void WorldGuidelinesDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_->value());
    if (!blurred_.isNull() && t > 0) {
        p.setOpacity(t);
        // The half-size picture is stretched over the whole dialog, so it needs smooth scaling.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), blurred_);
        // Back to full opacity, or the dark layer would be weakened by the picture's fade as well.
        p.setOpacity(1);
    }
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * barrierOpacity())));
}

void WorldGuidelinesDialog::mousePressEvent(QMouseEvent* event) {
    // Both are in the dialog's coordinates, as the card is its direct child. Only the browse
    // variant closes on a press outside, with the answer false; the publish variant stays open
    // until a button is used.
    if (!card_->geometry().contains(event->position().toPoint()) &&
        variant_ == WorldGuidelinesVariant::browse) {
        closeRoute(this, false);
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace zt
