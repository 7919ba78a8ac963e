// The plug-in's compression (FFmpeg backend) of 10 s of 1080p60 with stereo sound to 720p30 at the
// default rates (3500 kbit/s video, 128 kbit/s audio), against the ffmpeg command line doing the same.
// Also reports the bit rate of each output against the target.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>

#include "bench/bench_support.h"
#include "video_plugin/compress.h"
#include "video_plugin/ffmpeg/ffmpeg_backend.h"

namespace {

constexpr int kVideoKbps = 3500;
constexpr int kAudioKbps = 128;

bool run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    if (out != nullptr) {
        *out = process.readAllStandardOutput();
    }
    return true;
}

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

// 10 s of 1080p at 60 frames a second with 44.1 kHz stereo, made once per run.
const QString& source() {
    static const QString path = [] {
        const QString file = workDir().filePath(QStringLiteral("source_1080p60.mp4"));
        const bool made =
            run(QStringLiteral("ffmpeg"), {"-y",        "-hide_banner",
                                           "-loglevel", "error",
                                           "-f",        "lavfi",
                                           "-i",        "testsrc2=size=1920x1080:rate=60:duration=10",
                                           "-f",        "lavfi",
                                           "-i",        "sine=frequency=440:sample_rate=44100:duration=10",
                                           "-ac",       "2",
                                           "-c:v",      "libx264",
                                           "-preset",   "veryfast",
                                           "-b:v",      "12M",
                                           "-pix_fmt",  "yuv420p",
                                           "-c:a",      "aac",
                                           "-b:a",      "192k",
                                           "-shortest", file});
        return made ? file : QString();
    }();
    return path;
}

// The video stream's bit rate of a file, in kbit/s (0 when unknown).
double videoKbps(const QString& file) {
    QByteArray out;
    if (!run(QStringLiteral("ffprobe"),
             {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=bit_rate", "-of", "json",
              file},
             &out)) {
        return 0;
    }
    const QJsonArray streams = QJsonDocument::fromJson(out).object().value("streams").toArray();
    return streams.isEmpty() ? 0
                             : streams.first().toObject().value("bit_rate").toString().toDouble() / 1000.0;
}

void reportRate(benchmark::State& state, const QString& output) {
    const double kbps = videoKbps(output);
    state.counters["video_kbps"] = kbps;
    state.counters["target_kbps"] = kVideoKbps;
    state.counters["of_target"] = kbps / kVideoKbps;
}

void BM_PluginCompress(benchmark::State& state) {
    if (source().isEmpty()) {
        state.SkipWithError("could not make the source clip");
        return;
    }
    zantu_desktop_video::FfmpegBackend backend;
    const QString output = workDir().filePath(QStringLiteral("plugin_720p30.mp4"));
    zantu_desktop_video::CompressRequest request;
    request.input = source().toStdString();
    request.output = output.toStdString();
    request.width = 1280;
    request.height = 720;
    request.videoKbps = kVideoKbps;
    request.audioKbps = kAudioKbps;
    request.durationMs = 10'000;
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        std::string error;
        const auto status = zantu_desktop_video::CompressVideo(
            backend, request, [](double) {}, cancel, &error);
        if (status != zantu_desktop_video::CompressStatus::Succeeded) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    reportRate(state, output);
}
BENCHMARK(BM_PluginCompress)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FfmpegCommand(benchmark::State& state) {
    if (source().isEmpty()) {
        state.SkipWithError("could not make the source clip");
        return;
    }
    const QString output = workDir().filePath(QStringLiteral("command_720p30.mp4"));
    // The same settings: 30 frames a second (frames dropped before scaling, as the plug-in does), scaled to
    // 1280x720, H.264 High through libx264 at 3500 kbit/s, AAC stereo at 48 kHz and 128 kbit/s.
    const QStringList arguments{
        "-y",   "-hide_banner", "-loglevel",  "error", "-i",   source(), "-vf",  "fps=30,scale=1280:720",
        "-c:v", "libx264",      "-profile:v", "high",  "-b:v", "3500k",  "-c:a", "aac",
        "-b:a", "128k",         "-ar",        "48000", "-ac",  "2",      output};
    for (auto _ : state) {
        if (!run(QStringLiteral("ffmpeg"), arguments)) {
            state.SkipWithError("the ffmpeg command failed");
            return;
        }
    }
    reportRate(state, output);
}
BENCHMARK(BM_FfmpegCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both encode on every core by the wall clock: their repetitions take turns, so that the
    // neighbours' load meets both alike (one after the other, the ratio read 0.86 to 1.23).
    zt::bench::interleaveRepetitions();
    return zt::bench::runWithRatio(argc, argv, "BM_PluginCompress", "BM_FfmpegCommand");
}
