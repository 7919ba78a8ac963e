/*
 * Lets the user choose picture files in a dialog and turns them into JPEGs that fit the caller's
 * box. The picking coroutine waits on a result that the dialog's signals complete, cuts the list
 * to the limit and hands the paths to a pool thread. There fitAsJpeg converts one file after
 * another. A failure travels back as text and is thrown again once the coroutine resumes.
 */
#include "core/images/gallery_picker.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

#include "core/errors/app_exception.h"
#include "libs/async/shared_result.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

GalleryPicker::~GalleryPicker() = default;

// Decodes, shrinks, flattens and encodes, in that order. A 4000 × 3000 picture in a 1080 × 1920
// box becomes 1080 × 810; an 800 × 600 one keeps its size but is still written anew.
QByteArray fitAsJpeg(const QByteArray& bytes, QSize box, int quality) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the rotation stored in a photo's metadata, so the size checked below is the upright
    // one and the new JPEG does not lie on its side.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        throw Exception(u"Not a picture: "_s + reader.errorString());
    }
    // The check keeps small pictures as they are, since scaled would enlarge them to the box.
    if (image.width() > box.width() || image.height() > box.height()) {
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // JPEG has no transparency: what was see-through becomes white, as on a page.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, before flat is copied.
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    if (!image.save(&target, "JPEG", quality)) {
        throw Exception(u"The picture could not be written as JPEG"_s);
    }
    return out;
}

namespace {

struct Converted {
    QList<PickedFile> files;
    std::optional<QString> failure;
};

class DesktopGalleryPicker final : public GalleryPicker {
public:
    QCoro::Task<QList<PickedFile>> pickImages(QWidget* context, GalleryPick pick) override {
        if (!context) {
            co_return QList<PickedFile>();
        }
        QPointer<QFileDialog> dialog = new QFileDialog(
            context->window(), QString(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
            u"Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"_s);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(pick.limit > 1 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setWindowModality(Qt::WindowModal);
        auto chosen = std::make_shared<async::Completer<QStringList>>();
        const async::SharedResult<QStringList> paths = chosen->result();
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                         [chosen](const QStringList& files) { chosen->complete(files); });
        QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen] { chosen->complete({}); });
        // Connected without a receiver, so it still runs while the dialog is being destroyed. If
        // the window goes away with the dialog open, the wait ends with nothing picked instead of
        // hanging.
        QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen->complete({}); });
        dialog->open();
        QStringList picked = co_await paths;
        // The dialog knows one file or many, not a number, so the surplus is cut here. A limit of
        // 0 or less still keeps one.
        picked = picked.mid(0, std::max(1, pick.limit));
        if (picked.isEmpty()) {
            co_return QList<PickedFile>();
        }
        // The paths and limits are captured by value, so the worker touches no widget.
        QFuture<Converted> work = QtConcurrent::run(QThreadPool::globalInstance(), [picked, pick] {
            Converted out;
            try {
                for (const QString& path : picked) {
                    const QByteArray jpeg = fitAsJpeg(PickedFile(path).readAsBytes(),
                                                      QSize(pick.maxWidth, pick.maxHeight), pick.quality);
                    // The last suffix is replaced: "trip.day1.png" becomes "trip.day1.jpg".
                    out.files.append(PickedFile::fromBytes(
                        jpeg, QFileInfo(path).completeBaseName() + u".jpg"_s, u"image/jpeg"_s));
                }
            } catch (const std::exception& e) {
                out.failure = QString::fromUtf8(e.what());
            }
            return out;
        });
        const Converted converted = co_await std::move(work);
        // One bad file fails the whole pick; files converted before it are dropped.
        if (converted.failure) {
            throw Exception(*converted.failure);
        }
        co_return converted.files;
    }
};

}  // namespace

GalleryPicker& GalleryPicker::desktop() {
    static DesktopGalleryPicker picker;
    return picker;
}

}  // namespace zt
