#pragma once
// The bottom sheet a failed own line's badge opens: "Message not sent" with the moderation reason and
// Edit (when a composer can take the text back) and Delete for a refused line; "Message failed to
// send" with Retry and Delete otherwise. A choice closes the sheet, then acts on the conversation.
//
//     showFailedMessageOptions(this, message, &bloc, composer, outbox);
//
// Without the outbox the line counts as not refused; without a composer a refused line offers Delete
// only (FailedMessageSheet::offer). UI thread only.

#include <QString>
#include <QWidget>
#include <optional>

#include "features/chat/domain/content_refusal.h"
#include "features/chat/domain/message.h"
#include "features/chat/presentation/widgets/message_status_badge.h"

namespace zt {

class MessageComposerCubit;
class MessagesBloc;
class OutboxService;

class FailedMessageSheetView : public QWidget {
    Q_OBJECT

public:
    FailedMessageSheetView(const FailedMessageSheet::Offer& offer,
                           const std::optional<ContentRefusal>& refusal, QWidget* parent = nullptr);

Q_SIGNALS:
    void chosen(FailedMessageSheet::Option option);
};

void showFailedMessageOptions(QWidget* context, const Message& message, MessagesBloc* messages,
                              MessageComposerCubit* composer, const OutboxService* outbox);

}  // namespace zt
