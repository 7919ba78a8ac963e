/*
 * Builds the share dialog inside a callback handed to showAppDialog, whose shared result goes
 * straight back to the caller. Each button ends the dialog through closeRoute, passing the value
 * that tells copying from closing.
 */
#include "core/widgets/share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>

#include "core/navigation/overlays.h"
#include "core/utils/top_snackbar.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

async::SharedResult<QVariant> showShareSheet(QWidget* context, const QString& text) {
    // Becomes null if the widget is destroyed; the button handler runs on a later click, when a
    // raw pointer could dangle.
    const QPointer<QWidget> where(context);
    // The text is captured by value, since the caller's reference need not last until the click.
    return showAppDialog(context, [where, text] {
        const AppLocalizations& l10n = AppLocalizations::of(where);
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("share-sheet"));
        dialog->setIcon(Glyph::copy);
        auto* body = dialogText(text, dialog);
        body->setObjectName(QStringLiteral("share-sheet-text"));
        dialog->setContent(body);
        followMadeText(dialog->addAction(l10n.close(), AppAlertDialog::Action::text,
                                         [dialog] { closeRoute(dialog, false); }),
                       &AppLocalizations::close);
        QPushButton* copy = followMadeText(
            dialog->addAction(l10n.copy(), AppAlertDialog::Action::filled,
                              [dialog, where, text] {
                                  // Copied before the check on the widget, so the text reaches the
                                  // clipboard even when there is nowhere left to show the
                                  // snackbar.
                                  QGuiApplication::clipboard()->setText(text);
                                  if (where)
                                      showTopInfoSnackBar(where,
                                                          AppLocalizations::of(where).copiedToClipboard());
                                  closeRoute(dialog, true);
                              }),
            &AppLocalizations::copy);
        copy->setObjectName(QStringLiteral("share-sheet-copy"));
        return dialog;
    });
}

}  // namespace zt
