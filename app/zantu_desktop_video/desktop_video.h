#pragma once
// The application's side of the desktop video plug-in: the method channel "zantu_desktop_video" and
// the progress events of "zantu_desktop_video/compress", as the application uses them.
//
//     DesktopVideo video(messenger);
//     std::optional<DesktopVideoProbe> probe = co_await video.probe(path);       // none: unreadable
//     auto [error, result] = co_await video.compress(in, out, 1280, 720, 3500, 128, ms, sound, onProgress);
//
// Every call fails (throws std::runtime_error) when the plug-in answers with an error, is missing
// (no handler on the channel) or answers something malformed; callers decide what that means. The
// compression listens to the event channel before it asks and stops listening when the answer (or
// the failure) arrives; only real numbers reach onProgress. UI thread only.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "engine/encodable_value.h"

namespace zt::engine {
class BinaryMessenger;
}

namespace zt {

inline constexpr char kDesktopVideoChannel[] = "zantu_desktop_video";
inline constexpr char kDesktopVideoCompressChannel[] = "zantu_desktop_video/compress";

struct DesktopVideoProbe {
    std::optional<std::chrono::milliseconds> duration;
    int width = 0;
    int height = 0;
    bool hasVideo = false;
    bool hasAudio = false;
    bool h264 = false;
    bool aac = false;
    bool mp4 = false;

    // None for a null answer; throws std::runtime_error when a value has another type than its own.
    static std::optional<DesktopVideoProbe> fromMap(const engine::EncodableValue& answer);
};

enum class DesktopCompressResult { done, cancelled, failed };

struct DesktopCompressAnswer {
    std::optional<QString> error;
    DesktopCompressResult result = DesktopCompressResult::failed;
};

class DesktopVideo {
public:
    // The application's messenger by default (DesktopWindow::messenger()).
    explicit DesktopVideo(engine::BinaryMessenger* messenger = nullptr);

    QCoro::Task<std::optional<DesktopVideoProbe>> probe(QString path) const;
    QCoro::Task<bool> hasEncoders(bool needAudio) const;
    QCoro::Task<bool> poster(QString path, QString output) const;
    QCoro::Task<DesktopCompressAnswer> compress(QString input, QString output, int width, int height,
                                                int videoKbps, int audioKbps,
                                                std::chrono::milliseconds duration, bool hasAudio,
                                                std::function<void(double)> onProgress) const;
    QCoro::Task<void> cancelCompress() const;

private:
    QCoro::Task<engine::EncodableValue> call(QString method, engine::EncodableValue arguments) const;

    QPointer<engine::BinaryMessenger> messenger_;
};

}  // namespace zt
