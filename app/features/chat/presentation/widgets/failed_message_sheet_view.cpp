/*
 * Shows the choices for a message that could not be sent and carries out the one tapped.
 * showFailedMessageOptions reads the refusal from the outbox, lets FailedMessageSheet::offer
 * decide the options, and passes the overlay a builder for the view. The view draws that offer and
 * reports a tap through chosen, without touching the conversation itself. The handler connected in
 * the builder closes the sheet and then sends events to the bloc, and for an edit also hands the
 * text to the composer.
 */
#include "features/chat/presentation/widgets/failed_message_sheet_view.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/navigation/overlays.h"
#include "core/services/outbox_service.h"
#include "core/theme/zt_tokens.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/presentation/bloc/messages_bloc.h"
#include "features/chat/presentation/cubit/message_composer_cubit.h"
#include "l10n/app_localizations.h"

namespace zt {

FailedMessageSheetView::FailedMessageSheetView(const FailedMessageSheet::Offer& offer,
                                               const std::optional<ContentRefusal>& refusal, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("failed-message-sheet"));
    // The texts are looked up from the parent when there is one; without it the view itself is the
    // starting point.
    const AppLocalizations& l10n = AppLocalizations::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    auto* title = new QLabel(offer.refused ? l10n.messageNotSentTitle() : l10n.messageFailedToSend(), this);
    // QLabel guesses the format by default, so plain text is set to have any markup-like
    // characters shown as they are.
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    column->addWidget(title);
    // Both are tested because the refusal is dereferenced below. A refused offer without a refusal
    // shows the title alone.
    if (offer.refused && refusal) {
        auto* reason = new QLabel(contentRefusalBody(l10n, *refusal, RefusalSubject::message), this);
        reason->setObjectName(QStringLiteral("failed_message_reason"));
        reason->setTextFormat(Qt::PlainText);
        reason->setWordWrap(true);
        column->addWidget(reason);
    }
    // Buttons appear in the order of offer.options; an empty list leaves just the texts above.
    for (const FailedMessageSheet::Option option : offer.options) {
        QString text;
        QString key;
        switch (option) {
            case FailedMessageSheet::Option::retry:
                text = l10n.retry();
                key = QStringLiteral("failed_message_retry");
                break;
            case FailedMessageSheet::Option::edit:
                text = l10n.edit();
                key = QStringLiteral("failed_message_edit");
                break;
            case FailedMessageSheet::Option::remove:
                text = l10n.delete_();
                key = QStringLiteral("failed_message_delete");
                break;
        }
        auto* button = new QPushButton(text, this);
        button->setObjectName(key);
        button->setFlat(true);
        if (option == FailedMessageSheet::Option::remove) {
            followRole(button, QPalette::ButtonText, zt(this).colors.danger);
        }
        // The option is captured by value, since the loop variable is gone by the time a button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, option] { Q_EMIT chosen(option); });
        column->addWidget(button);
    }
    column->addSpacing(8);
}

void showFailedMessageOptions(QWidget* context, const Message& message, MessagesBloc* messages,
                              MessageComposerCubit* composer, const OutboxService* outbox) {
    std::optional<ContentRefusal> refusal;
    // With no outbox, or no entry under this id, the refusal stays empty and the offer is made as
    // for a plain failure. It is read once here, so an open sheet does not follow later outbox
    // changes.
    if (outbox)
        if (const std::optional<OutboxEntry> entry = outbox->byId(message.messageId))
            refusal = entry->refusal();
    const FailedMessageSheet::Offer offer =
        FailedMessageSheet::offer(refusal.has_value(), composer != nullptr, message.content);
    // These turn null if the bloc or cubit is destroyed while the sheet is open, which the handler
    // checks before using them.
    const QPointer<MessagesBloc> bloc(messages);
    const QPointer<MessageComposerCubit> cubit(composer);
    BottomSheetOptions options;
    options.showDragHandle = true;
    showAppBottomSheet(
        context,
        [offer, refusal, message, bloc, cubit, host = QPointer<QWidget>(context)] {
            // Made under the asking widget for its texts; the route takes it over.
            auto* sheet = new FailedMessageSheetView(offer, refusal, host);
            // The sheet is also the connection's context, so the handler cannot run once the sheet
            // is destroyed.
            QObject::connect(sheet, &FailedMessageSheetView::chosen, sheet,
                             [sheet, message, bloc, cubit](FailedMessageSheet::Option option) {
                                 // Nothing after this call uses the sheet; the rest works on the
                                 // captured message and the guarded pointers.
                                 closeRoute(sheet);
                                 if (!bloc)
                                     return;
                                 switch (option) {
                                     case FailedMessageSheet::Option::retry:
                                         bloc->add(MessageRetryRequested{message.messageId});
                                         break;
                                     case FailedMessageSheet::Option::edit:
                                         // An edit is a delete plus a redraft: the failed line
                                         // goes, and the text comes from the captured copy, so it
                                         // does not matter that the line is already being removed.
                                         bloc->add(FailedMessageDeleted{message.messageId});
                                         if (cubit)
                                             cubit->redraft(message.content);
                                         break;
                                     case FailedMessageSheet::Option::remove:
                                         bloc->add(FailedMessageDeleted{message.messageId});
                                         break;
                                 }
                             });
            return sheet;
        },
        options, QStringLiteral("failed-message"));
}

}  // namespace zt
