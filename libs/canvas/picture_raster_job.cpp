/*
 * Calls toImage from a zero-delay timer, stores the outcome in the job and reports it by signals.
 */
#include "libs/canvas/picture_raster_job.h"

#include <QTimer>

namespace zt::canvas {

PictureRasterJob::PictureRasterJob(const Picture& picture, QSize size, QObject* parent)
    : QObject(parent), picture_(picture), size_(size) {}

PictureRasterJob* PictureRasterJob::start(const Picture& picture, QSize size, QObject* parent) {
    auto* job = new PictureRasterJob(picture, size, parent);
    // With the job as context object, deleting it early cancels the call.
    QTimer::singleShot(0, job, [job] { job->run(); });
    return job;
}

void PictureRasterJob::run() {
    result_ = picture_.toImage(size_.width(), size_.height(), &error_);
    if (result_.isNull()) {
        Q_EMIT failed(error_);
    } else {
        Q_EMIT ready(result_);
    }
    Q_EMIT finished();
    // Deferred deletion lets slots of `finished` still read the result.
    deleteLater();
}

}  // namespace zt::canvas
