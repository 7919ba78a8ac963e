/*
 * Opens the system's file dialog and turns its signals into a single awaited result. A chosen
 * path, a cancel or the dialog's destruction each complete one shared completer, and the coroutine
 * then resumes to wrap the path.
 */
#include "core/images/picture_picker.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include "libs/async/shared_result.h"

namespace zt {

QCoro::Task<std::optional<PickedFile>> pickPicture(QWidget* context) {
    if (!context) {
        co_return std::nullopt;
    }
    QPointer<QFileDialog> dialog = new QFileDialog(
        context->window(), QString(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    // The lambdas share ownership of the completer, so it lives as long as a signal can still
    // reach it.
    auto picked = std::make_shared<async::Completer<std::optional<QString>>>();
    const async::SharedResult<std::optional<QString>> chosen = picked->result();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [picked](const QString& path) { picked->complete(path); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [picked] { picked->complete(std::nullopt); });
    // Covers the dialog dying with its parent window, when neither signal above arrives and the
    // wait would never end. WA_DeleteOnClose makes it fire after a normal close too, by which time
    // the pick has been delivered.
    QObject::connect(dialog, &QObject::destroyed, [picked] { picked->complete(std::nullopt); });
    dialog->open();
    const std::optional<QString> path = co_await chosen;
    if (!path || path->isEmpty()) {
        co_return std::nullopt;
    }
    co_return PickedFile(*path);
}

}  // namespace zt
