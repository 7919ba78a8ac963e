#pragma once
// Making a server-side copy of a chat or a character: a confirmation dialog with a busy state and
// a retry after failure, the hand-off to the slot gate when the account has no free slot, and the
// rule that fits the copy's name into the name limit.
//
//     std::optional<Chat> copy = co_await runDuplicate<Chat>(this, title, body,
//         [repo](QString requestId) { return repo->duplicate(chatId, requestId); },
//         [](QWidget* context) { return ensureFreeChatSlot(context); });
//
// One run uses one request id for every attempt, so the service can tell a retry from a second
// copy.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/navigation/overlays.h"
#include "core/widgets/alert_dialog.h"

namespace zt {

class ProgressSpinner;
class ClampedText;

// The copy's name: `nameOf` of the source trimmed, shortened from the end one or more graphemes
// at a time (white space left at the end goes too) until it has at most `max` graphemes and
// 8 × `max` code points. When nothing of the source is left, the name of the empty text, even if
// it is still too long.
QString duplicateName(const std::function<QString(const QString&)>& nameOf, const QString& source, int max);

class DuplicateDialog : public AppAlertDialog {
    Q_OBJECT

public:
    // The route answers of the dialog: the copy was made, or the account needs a slot. Dismissed
    // and cancelled dialogs answer nothing.
    static inline const QString kMade = QStringLiteral("made");
    static inline const QString kNeedsSlot = QStringLiteral("needs_slot");

    // `make` makes the copy; it fails with SlotLimitReachedException when no slot is free.
    using Make = std::function<QCoro::Task<>()>;

    // With `startRunning` the dialog starts making the copy as soon as it is shown.
    DuplicateDialog(QString title, QString body, Make make, bool startRunning, QWidget* context);

    bool isRunning() const { return running_; }
    bool hasFailed() const { return failed_; }
    QPushButton* confirmButton() const;
    QPushButton* cancelButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startMaking();
    QCoro::Task<> run();
    void refresh();

    Make make_;
    QPointer<QWidget> context_;
    bool running_ = false;
    bool failed_ = false;
    bool startPending_ = false;
    QWidget* working_;
    ProgressSpinner* spinner_;
    ClampedText* failedLine_;
};

namespace detail {

// Runs one attempt and keeps its value for the caller of runDuplicate.
template <typename T>
QCoro::Task<> makeInto(std::function<QCoro::Task<T>(QString)> make, QString requestId,
                       std::shared_ptr<std::optional<T>> out) {
    *out = co_await make(requestId);
}

QString newRequestId();

}  // namespace detail

// Asks the gate for a slot, then shows the dialog; completes with the copy, or with nothing when
// the user stopped, the gate said no or the context went away. When the service reports that no
// slot is free, the gate is asked again (it offers to buy one) and the dialog reopens already
// making the copy, with the same request id.
template <typename T>
QCoro::Task<std::optional<T>> runDuplicate(QWidget* context, QString title, QString body,
                                           std::function<QCoro::Task<T>(QString requestId)> make,
                                           std::function<QCoro::Task<bool>(QWidget* context)> gate) {
    const QPointer<QWidget> guard(context);
    const QString requestId = detail::newRequestId();
    bool startRunning = false;
    for (;;) {
        if (!guard) {
            co_return std::nullopt;
        }
        const bool slotFree = co_await gate(guard.data());
        if (!slotFree || !guard) {
            co_return std::nullopt;
        }
        auto made = std::make_shared<std::optional<T>>();
        DuplicateDialog::Make attempt = [make, requestId, made] {
            return detail::makeInto<T>(make, requestId, made);
        };
        QWidget* at = guard.data();
        const async::SharedResult<QVariant> shown = showAppDialog(
            at,
            [title, body, attempt, startRunning, at] {
                return new DuplicateDialog(title, body, attempt, startRunning, at);
            },
            true, QStringLiteral("duplicate"));
        const QVariant outcome = co_await shown;
        if (!guard || !outcome.isValid()) {
            co_return std::nullopt;
        }
        if (outcome.toString() == DuplicateDialog::kMade && made->has_value()) {
            co_return std::move(*made);
        }
        if (outcome.toString() != DuplicateDialog::kNeedsSlot) {
            co_return std::nullopt;
        }
        startRunning = true;
    }
}

}  // namespace zt
