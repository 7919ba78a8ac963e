/*
 * Turns calls on the video plug-in's method channel into typed coroutines. Each request goes
 * through call, which converts an unsuccessful response into a std::runtime_error, and the public
 * methods then read the loosely typed value it returns. Probe answers are checked strictly and
 * throw on a wrong type, while the encoder, poster and compress answers fall back to false or
 * failed. Compressing also uses the event channel, which has to be opened before the request and
 * closed after it, whatever the outcome.
 */
#include "zantu_desktop_video/desktop_video.h"

#include <exception>
#include <stdexcept>

#include "core/desktop/desktop_window.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;

namespace {

// Being noreturn, it lets flag and integer end with this call instead of a return value.
[[noreturn]] void wrongType(const QString& key) {
    throw std::runtime_error("the probe's \"" + key.toStdString() + "\" has the wrong type");
}

// A missing or null entry reads as false. There is no conversion from numbers, so a 1 throws
// instead of counting as true.
bool flag(const EncodableMap& map, const QString& key) {
    const EncodableValue* v = engine::findValue(map, key);
    if (!v || v->isNull()) {
        return false;
    }
    if (const bool* b = v->getIf<bool>()) {
        return *b;
    }
    wrongType(key);
}

// A missing or null entry gives none, which the caller can tell from a real 0. A fraction such as
// 2.5 or a text such as "3000" throws.
std::optional<int64_t> integer(const EncodableMap& map, const QString& key) {
    const EncodableValue* v = engine::findValue(map, key);
    if (!v || v->isNull()) {
        return std::nullopt;
    }
    if (const std::optional<int64_t> n = v->asInteger()) {
        return n;
    }
    wrongType(key);
}

// Builds the text of the exception. An error response to compress with code "busy" and message
// "already compressing" becomes "compress failed: busy: already compressing". The empty result for
// Success is not reached from call, which comes here only for unsuccessful responses.
std::string describeFailure(const QString& method, const MethodResponse& response) {
    switch (response.kind) {
        case MethodResponse::Kind::Error:
            return QString(method + u" failed: "_s + response.error.code + u": "_s + response.error.message)
                .toStdString();
        case MethodResponse::Kind::NotImplemented:
            return QString(method + u" is not implemented"_s).toStdString();
        case MethodResponse::Kind::Unavailable:
            return QString(method + u": the video plug-in is missing"_s).toStdString();
        case MethodResponse::Kind::Success:
            break;
    }
    return {};
}

}  // namespace

// A null answer gives none, but an empty map gives a probe with its defaults: no duration, 0 by 0
// pixels and all flags false. Callers therefore have to check the fields as well as the optional.
std::optional<DesktopVideoProbe> DesktopVideoProbe::fromMap(const EncodableValue& answer) {
    if (answer.isNull()) {
        return std::nullopt;
    }
    const auto* map = answer.getIf<EncodableMap>();
    if (!map) {
        throw std::runtime_error("the probe answer is not a map");
    }
    DesktopVideoProbe probe;
    if (const std::optional<int64_t> ms = integer(*map, u"durationMs"_s)) {
        probe.duration = std::chrono::milliseconds(*ms);
    }
    // A missing size becomes 0, which DesktopVideoCompressor::compress turns down before asking
    // for anything.
    probe.width = int(integer(*map, u"width"_s).value_or(0));
    probe.height = int(integer(*map, u"height"_s).value_or(0));
    probe.hasVideo = flag(*map, u"hasVideo"_s);
    probe.hasAudio = flag(*map, u"hasAudio"_s);
    probe.h264 = flag(*map, u"h264"_s);
    probe.aac = flag(*map, u"aac"_s);
    probe.mp4 = flag(*map, u"mp4"_s);
    // Read as a number and not kept.
    if (const EncodableValue* rate = engine::findValue(*map, u"frameRate"_s);
        rate && !rate->isNull() && !rate->is<double>() && !rate->asInteger()) {
        // Both 29.97 and 30 pass the test above; a text such as "30" ends here, so a malformed
        // answer is refused even for a value nobody keeps.
        wrongType(u"frameRate"_s);
    }
    return probe;
}

DesktopVideo::DesktopVideo(engine::BinaryMessenger* messenger)
    : messenger_(messenger ? messenger : DesktopWindow::messenger()) {}

// The parameters are taken by value so that they live in the coroutine frame: method is needed
// again after the suspension, for the failure text. The channel is a local for the same reason and
// stays alive until the response is in.
QCoro::Task<EncodableValue> DesktopVideo::call(QString method, EncodableValue arguments) const {
    const engine::MethodChannel channel(messenger_.data(), QString::fromLatin1(kDesktopVideoChannel));
    QCoro::Task<MethodResponse> asked = channel.invoke(method, arguments);
    const MethodResponse response = co_await std::move(asked);
    if (!response.isSuccess()) {
        throw std::runtime_error(describeFailure(method, response));
    }
    co_return response.value;
}

QCoro::Task<std::optional<DesktopVideoProbe>> DesktopVideo::probe(QString path) const {
    QCoro::Task<EncodableValue> asked = call(u"probe"_s, EncodableMap{{"path", path}});
    const EncodableValue answer = co_await std::move(asked);
    co_return DesktopVideoProbe::fromMap(answer);
}

// The answer names one encoder per kind, with null or no entry where there is none. A missing
// audio encoder matters only when needAudio is set, and an answer that is not a map counts as no
// encoders.
QCoro::Task<bool> DesktopVideo::hasEncoders(bool needAudio) const {
    QCoro::Task<EncodableValue> asked = call(u"encoders"_s, EncodableValue());
    const EncodableValue answer = co_await std::move(asked);
    const auto* map = answer.getIf<EncodableMap>();
    if (!map) {
        co_return false;
    }
    const EncodableValue* video = engine::findValue(*map, u"video"_s);
    const EncodableValue* audio = engine::findValue(*map, u"audio"_s);
    const bool hasVideo = video && !video->isNull();
    const bool hasAudio = audio && !audio->isNull();
    co_return hasVideo && (!needAudio || hasAudio);
}

// The longer side is limited to 640, so a 1920x1080 video gives a 640x360 poster. An answer that
// is not a bool counts as not written.
QCoro::Task<bool> DesktopVideo::poster(QString path, QString output) const {
    QCoro::Task<EncodableValue> asked =
        call(u"poster"_s, EncodableMap{{"path", path}, {"output", output}, {"maxSide", 640}});
    const EncodableValue answer = co_await std::move(asked);
    const bool* written = answer.getIf<bool>();
    co_return written&&* written;
}

// Runs in a fixed order: listen, ask, stop listening, then rethrow or read the answer. Progress
// arrives through the callback while the request is suspended.
QCoro::Task<DesktopCompressAnswer> DesktopVideo::compress(QString input, QString output, int width,
                                                          int height, int videoKbps, int audioKbps,
                                                          std::chrono::milliseconds duration, bool hasAudio,
                                                          std::function<void(double)> onProgress) const {
    engine::EventChannel events(messenger_.data(), QString::fromLatin1(kDesktopVideoCompressChannel));
    engine::EventCallbacks callbacks;
    // The callback is copied into the lambda, and an empty one is allowed: events are then
    // dropped.
    callbacks.onEvent = [onProgress](const EncodableValue& event) {
        // Whole numbers are no progress values; only real numbers are passed on.
        if (const double* fraction = event.getIf<double>(); fraction && onProgress) {
            onProgress(*fraction);
        }
    };
    QCoro::Task<MethodResponse> listening = events.listen(EncodableValue(), std::move(callbacks));
    co_await std::move(listening);
    EncodableValue answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<EncodableValue> asked =
            call(u"compress"_s, EncodableMap{{"input", input},
                                             {"output", output},
                                             {"width", width},
                                             {"height", height},
                                             {"videoKbps", videoKbps},
                                             {"audioKbps", audioKbps},
                                             {"durationMs", int64_t(duration.count())},
                                             {"hasAudio", hasAudio}});
        answer = co_await std::move(asked);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, and stopping the events has to be
        // awaited. The exception is therefore kept here and thrown again once listening has ended.
        failure = std::current_exception();
    }
    // Stopped before answering, on failure too.
    if (events.isListening()) {
        QCoro::Task<MethodResponse> stopping = events.cancel();
        co_await std::move(stopping);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    DesktopCompressAnswer result;
    const auto* map = answer.getIf<EncodableMap>();
    // The default result is failed without an error text, which is what a null answer ends as.
    if (!map) {
        co_return result;
    }
    const EncodableValue* ok = engine::findValue(*map, u"ok"_s);
    // Only a real true counts as done. The type is tested first because getIf gives a null pointer
    // for any other type.
    if (ok && ok->is<bool>() && *ok->getIf<bool>()) {
        result.result = DesktopCompressResult::done;
        co_return result;
    }
    if (const EncodableValue* error = engine::findValue(*map, u"error"_s)) {
        if (const QString* text = error->getIf<QString>()) {
            result.error = *text;
        }
    }
    const EncodableValue* cancelled = engine::findValue(*map, u"cancelled"_s);
    // An answer of ok false with cancelled true ends as cancelled; with only an error text it ends
    // as failed and carries that text.
    result.result = cancelled && cancelled->is<bool>() && *cancelled->getIf<bool>()
                        ? DesktopCompressResult::cancelled
                        : DesktopCompressResult::failed;
    co_return result;
}

// The answer's value is dropped; an error response still throws from call.
QCoro::Task<void> DesktopVideo::cancelCompress() const {
    QCoro::Task<EncodableValue> asked = call(u"compressCancel"_s, EncodableValue());
    co_await std::move(asked);
}

}  // namespace zt
