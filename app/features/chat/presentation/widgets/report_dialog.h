#pragma once
// The one form that reports content to the moderators: a reason out of seven and an optional
// description, sent through ModerationService. This is the form's least shape: the reasons, the
// description field and the submit with its notices; the rest of the message options grow around it.
//
//     showReportDialog(this, ReportDialog::Fields::forMessage(message, participantName), &moderation);
//
// Submit stays disabled until a reason is chosen and while a submission runs; errors keep the dialog
// open with what was entered. UI thread only.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

#include "core/widgets/alert_dialog.h"
#include "features/chat/domain/message.h"

class QButtonGroup;
class QLabel;
class QPlainTextEdit;

namespace zt {

class ModerationService;

class ReportDialog : public AppAlertDialog {
    Q_OBJECT

public:
    static constexpr int kMaxDescription = 500;

    struct Fields {
        QString contentType;  // "message", "user" or "chat"
        QString contentId;
        std::optional<QString> chatId;
        QString reportedUserId;
        QString reportedUsername;
        std::optional<QString> contextNote;

        // A message: its id and chat, its author, the author's participant name else "Unknown".
        static Fields forMessage(const Message& message, const std::optional<QString>& participantName);
    };
    // The wire values in display order.
    static const QList<QString>& reasons();
    // The description sent: the trimmed text, after the context note and a line break when there is
    // one; none when both are empty.
    static std::optional<QString> descriptionOf(const QString& text,
                                                const std::optional<QString>& contextNote);

    ReportDialog(Fields fields, ModerationService* moderation, QWidget* parent = nullptr);

    std::optional<QString> reason() const;
    bool submitting() const { return submitting_; }
    QPushButton* submitButton() const { return submit_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    // Picks a reason as its row would.
    void chooseReason(const QString& reason);

private:
    QCoro::Task<> submit();
    void refresh();
    void setDismissible(bool dismissible);

    Fields fields_;
    ModerationService* moderation_;
    QButtonGroup* group_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* submit_ = nullptr;
    QLabel* counter_ = nullptr;
    QWidget* spinner_ = nullptr;
    QString submitLabel_;
    bool submitting_ = false;
};

void showReportDialog(QWidget* context, ReportDialog::Fields fields, ModerationService* moderation);

}  // namespace zt
