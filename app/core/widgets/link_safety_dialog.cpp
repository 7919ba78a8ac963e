/*
 * Decides whether a link may leave the application, shows where it goes and hands it on only after
 * a yes. `openLinkSafely` runs the steps in order: the rule check, the dialog, the awaited answer,
 * the hand-off. The dialog gets both of its texts from the same free functions that are public
 * here, so what is shown can be checked without a window.
 */
#include "core/widgets/link_safety_dialog.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/clamped_text.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

namespace {

QString aceHost(const QString& host) {
    if (host.isEmpty()) {
        return {};
    }
    // `toAce` gives an empty array for a name it cannot convert; the name is then shown as it came
    // rather than as a blank.
    const QByteArray ace = QUrl::toAce(host);
    return ace.isEmpty() ? host : QString::fromLatin1(ace);
}

// The box that names the destination: the host large, the whole link small below it.
class DestinationBox : public QWidget {
public:
    DestinationBox(const QString& host, const QString& link, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("link-destination"));
        const auto theme = ThemeScope::of(parent);
        // A scheme may leave this colour unset, which shows as an invalid QColor; the plain text
        // colour stands in for it.
        const QColor muted = theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant
                                                                      : theme->scheme.onSurface;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(4);
        auto* hostText = new ClampedText(host, 2, 16, QFont::Bold, theme->scheme.onSurface, this);
        hostText->setObjectName(QStringLiteral("link-host"));
        column->addWidget(hostText);
        auto* linkText = new ClampedText(link, 4, 12, QFont::Normal, muted, this);
        linkText->setObjectName(QStringLiteral("link-text"));
        column->addWidget(linkText);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = ThemeScope::of(this);
        const QColor fill = theme->scheme.surfaceContainerHighest.isValid()
                                ? theme->scheme.surfaceContainerHighest
                                : theme->scheme.surface;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

}  // namespace

bool isOpenableLink(const QUrl& uri) {
    if (!uri.isValid()) {
        return false;
    }
    const QString scheme = uri.scheme().toLower();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) {
        return !uri.host().isEmpty() && !QUrl::toAce(uri.host()).isEmpty();
    }
    if (scheme == QStringLiteral("mailto")) {
        // The path of a mail link is its address. `mailto:` and `mailto:?subject=x` both have an
        // empty one and are refused.
        return !uri.path().trimmed().isEmpty();
    }
    return false;
}

QString shownHostOf(const QUrl& uri) {
    if (uri.scheme().compare(QStringLiteral("mailto"), Qt::CaseInsensitive) == 0) {
        const QString address = uri.path();
        const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
        if (at < 0) {
            return address;
        }
        return address.left(at + 1) + aceHost(address.mid(at + 1));
    }
    return aceHost(uri.host());
}

QString shownLinkOf(const QUrl& uri) {
    return uri.toString(QUrl::FullyEncoded);
}

LinkSafetyDialog::LinkSafetyDialog(QUrl uri, QWidget* parent) : AppAlertDialog(parent), uri_(std::move(uri)) {
    setObjectName(QStringLiteral("link-safety-dialog"));
    const AppLocalizations& l10n = AppLocalizations::of(parent ? static_cast<QObject*>(parent) : this);
    const auto theme = ThemeScope::of(this);
    const QColor muted =
        theme->scheme.onSurfaceVariant.isValid() ? theme->scheme.onSurfaceVariant : theme->scheme.onSurface;
    setIcon(Glyph::openInNew);
    setTitle(l10n.linkLeaveTitle());

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* intro =
        followMadeText(new ClampedText(l10n.linkLeaveBody(), 4, 14, QFont::Normal, theme->scheme.onSurface),
                       &AppLocalizations::linkLeaveBody);
    column->addWidget(intro);
    column->addWidget(new DestinationBox(shownHostOf(uri_), shownLinkOf(uri_), body));
    auto* warning = new QHBoxLayout;
    warning->setSpacing(8);
    warning->addWidget(new GlyphIcon(Glyph::shield, 18, muted), 0, Qt::AlignTop);
    auto* warningText = followMadeText(new ClampedText(l10n.linkLeaveWarning(), 6, 12, QFont::Normal, muted),
                                       &AppLocalizations::linkLeaveWarning);
    warning->addWidget(warningText, 1);
    column->addLayout(warning);
    setContent(body);

    // The order of these two calls matters: `cancelButton` and `openButton` find their buttons by
    // position, 0 and 1. The bool passed to `closeRoute` is what `openLinkSafely` reads as the
    // answer.
    addAction(l10n.cancel(), Action::text, [this] { closeRoute(this, false); });
    addAction(l10n.linkLeaveOpen(), Action::filled, [this] { closeRoute(this, true); });
}

QString LinkSafetyDialog::shownHost() const {
    return shownHostOf(uri_);
}

QPushButton* LinkSafetyDialog::cancelButton() const {
    return actions().value(0);
}

QPushButton* LinkSafetyDialog::openButton() const {
    return actions().value(1);
}

QCoro::Task<> openLinkSafely(QWidget* context, QUrl uri, LinkOpener opener) {
    // The coroutine is suspended while the dialog is up, and `context` can be destroyed in that
    // time. After the `co_await` only the guard may be used, not the raw pointer. `uri` and
    // `opener` are taken by value and so live in the coroutine's frame.
    const QPointer<QWidget> guard(context);
    if (!context) {
        co_return;
    }
    if (!isOpenableLink(uri)) {
        showTopErrorSnackBar(context, AppLocalizations::of(context).linkOpenFailed());
        co_return;
    }
    const async::SharedResult<QVariant> asked = showAppDialog(
        context, [context, uri] { return new LinkSafetyDialog(uri, context); }, true,
        QStringLiteral("link_safety"));
    const QVariant answer = co_await asked;
    // An invalid answer, one that carries no bool, counts as a no.
    if (!guard || !answer.isValid() || !answer.toBool()) {
        co_return;
    }
    bool opened = false;
    // An opener that throws is treated like one that returns false, so the exception does not
    // leave the coroutine.
    try {
        opened = opener ? opener(uri) : QDesktopServices::openUrl(uri);
    } catch (...) {
        opened = false;
    }
    // The guard is asked again because the opener runs foreign code, which may have destroyed the
    // widget.
    if (!opened && guard) {
        showTopErrorSnackBar(guard.data(), AppLocalizations::of(guard.data()).linkOpenFailed());
    }
}

}  // namespace zt
