/*
 * Builds the alert that reports a refused picture and shows it as an awaitable task. The show
 * function gives showAppDialog a factory that calls the builder, then waits on the shared result
 * it gets back. Texts are bound to AppLocalizations getters, not only set once as strings.
 */
#include "core/widgets/picture_not_allowed_dialog.h"

#include <QPointer>
#include <QVariant>

#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

AppAlertDialog* makePictureNotAllowedDialog(QWidget* context) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    const auto theme = ThemeScope::of(context);
    auto* dialog = new AppAlertDialog;
    dialog->setObjectName(QStringLiteral("picture-not-allowed"));
    dialog->setIcon(Glyph::hideImageOutline, 40, theme->scheme.error);
    followTitle(dialog, &AppLocalizations::pictureNotAllowedTitle);
    dialog->setContent(followMadeText(
        new ClampedText(l10n.pictureNotAllowedBody(), 8, 14, QFont::Normal, theme->scheme.onSurface),
        &AppLocalizations::pictureNotAllowedBody));
    followMadeText(
        dialog->addAction(l10n.ok(), AppAlertDialog::Action::filled, [dialog] { closeRoute(dialog); }),
        &AppLocalizations::ok);
    return dialog;
}

QCoro::Task<void> showPictureNotAllowedDialog(QWidget* context) {
    // The factory holds a QPointer, so if the widget is destroyed before the factory runs, the
    // builder receives nullptr and not a dangling pointer.
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed =
        showAppDialog(context, [guard]() -> QWidget* { return makePictureNotAllowedDialog(guard.data()); });
    co_await closed;
}

}  // namespace zt
