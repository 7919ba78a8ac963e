/*
 * Builds a one-button dialog saying that content was refused, and finishes once the dialog's
 * result arrives. The builder lambda is handed to showAppDialog(), which returns the shared result
 * that the coroutine awaits.
 */
#include "features/chat/presentation/widgets/content_refusal_dialog.h"

#include "core/navigation/overlays.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"

namespace zt {

QCoro::Task<> showContentRefusalDialog(QWidget* context, ContentRefusal refusal, RefusalSubject subject,
                                       bool isEdit) {
    const async::SharedResult<QVariant> shown = showAppDialog(
        context,
        [context, refusal, subject, isEdit] {
            // The raw context pointer is used again when the builder runs, so the widget must
            // still exist then; the other arguments are captured by value.
            const AppLocalizations& l10n = AppLocalizations::of(context);
            auto* dialog = new AppAlertDialog;
            dialog->setObjectName(QStringLiteral("content-refusal"));
            dialog->setIcon(Glyph::block, 24, zt(context).colors.danger);
            // An edit gets its own title whatever the subject is, while the body below depends
            // only on refusal and subject.
            dialog->setTitle(isEdit                               ? l10n.worldListingEditTitle()
                             : subject == RefusalSubject::message ? l10n.messageNotSentTitle()
                                                                  : l10n.contentNotAllowedTitle());
            dialog->setContent(dialogText(contentRefusalBody(l10n, refusal, subject), nullptr));
            followMadeText(dialog->addAction(l10n.ok(), AppAlertDialog::Action::filled,
                                             [dialog] { closeRoute(dialog); }),
                           &AppLocalizations::ok);
            return dialog;
        },
        true, QStringLiteral("content_refusal"));
    co_await shown;
}

}  // namespace zt
