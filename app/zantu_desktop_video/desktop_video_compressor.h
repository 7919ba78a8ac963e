#pragma once
// The video backend of the desktop build: answers the preparer's questions about one file through
// the desktop video plug-in (DesktopVideo). It probes the file once and keeps the answer, compresses
// each step into a new work folder ("zantu_video_<µs>" in the cache folder) and moves the result's
// index to the front, makes a JPEG poster and reads its size.
//
//     VideoPreparer preparer(std::make_unique<DesktopVideoCompressor>(), ...);
//
// Plug-in failures (an error answer such as "busy", a missing plug-in, a malformed answer), poster
// and fast-start failures are logged and become none or false. File errors outside those calls
// (the length of the file sent as it is, creating a work folder) reach the caller. `clean` deletes
// every work folder this compressor made, earlier attempts included. UI thread only.

#include <QStringList>
#include <functional>
#include <optional>

#include "features/chat/video/video_preparer.h"
#include "zantu_desktop_video/desktop_video.h"

namespace zt {

class DesktopVideoCompressor final : public VideoBackend {
public:
    // `temporary` is the cache folder (AppDirectories::system().temporary when empty).
    explicit DesktopVideoCompressor(DesktopVideo video = DesktopVideo(), QString temporary = {});

    QCoro::Task<std::optional<qint64>> lengthOf(QString path) override;
    QCoro::Task<bool> canCompress(QString path) override;
    QCoro::Task<std::optional<CompressedClip>> compress(QString path, VideoStep step,
                                                        VideoProgress onProgress) override;
    QCoro::Task<std::optional<CompressedClip>> sendableAsIs(QString path) override;
    QCoro::Task<std::optional<QString>> poster(QString path) override;
    QCoro::Task<std::optional<QSize>> imageSize(QString path) override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> clean() override;

    std::optional<QString> workFolder() const { return workFolder_; }

private:
    QCoro::Task<std::optional<DesktopVideoProbe>> probeOf(QString path);
    QString makeWorkFolder();

    DesktopVideo video_;
    QString temporary_;
    std::optional<DesktopVideoProbe> probe_;
    std::optional<QString> probedPath_;
    std::optional<QString> workFolder_;
    QStringList madeFolders_;
};

// The pixel size of an image file, none when it cannot be decoded (logged).
std::optional<QSize> posterImageSize(const QString& path);

}  // namespace zt
