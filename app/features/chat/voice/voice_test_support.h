#pragma once
// Fakes on the voice seams: a platform recorder that records what it was asked and answers as told,
// and a voice player backend whose plays can be held open to overlap them.

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QFile>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "features/chat/voice/voice_playback.h"
#include "libs/media/audio_recorder.h"

namespace zt::testing {

class FakeAudioRecorder final : public media::AudioRecorder {
public:
    // What to do; tests set these before the recorder is used.
    std::function<bool()> permission = [] { return true; };
    QList<media::InputDevice> devices;
    bool aacSupported = true;
    std::optional<std::string> fileStartError;
    std::optional<std::string> streamStartError;
    // The compressed path's stop: writes this many bytes to the path (0: an empty file).
    int fileBytes = 100;

    // What was asked.
    QStringList calls;
    std::optional<media::RecordConfig> fileConfig;
    std::optional<media::RecordConfig> streamConfig;
    QString path;
    bool disposed = false;
    qint64 levelInterval = 0;

    QCoro::Task<bool> hasPermission() override {
        calls << QStringLiteral("permission");
        co_return permission();
    }
    QCoro::Task<QList<media::InputDevice>> listInputDevices() override {
        calls << QStringLiteral("list");
        co_return devices;
    }
    QCoro::Task<bool> isEncoderSupported(media::AudioEncoder) override { co_return aacSupported; }
    QCoro::Task<void> start(media::RecordConfig config, QString p) override {
        calls << QStringLiteral("start");
        fileConfig = config;
        path = p;
        if (fileStartError)
            throw std::runtime_error(*fileStartError);
        co_return;
    }
    QCoro::Task<void> startStream(media::RecordConfig config) override {
        calls << QStringLiteral("startStream");
        streamConfig = config;
        if (streamStartError)
            throw std::runtime_error(*streamStartError);
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override {
        calls << QStringLiteral("stop");
        if (!fileConfig || fileStartError)
            co_return std::nullopt;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(fileBytes, 'a'));
        co_return path;
    }
    QCoro::Task<void> cancel() override {
        calls << QStringLiteral("cancel");
        co_return;
    }
    QCoro::Task<void> dispose() override {
        calls << QStringLiteral("dispose");
        disposed = true;
        co_return;
    }
    void startLevels(qint64 intervalMs) override { levelInterval = intervalMs; }
    void stopLevels() override { levelInterval = 0; }

    void sendLevel(double dbfs) { Q_EMIT level(dbfs); }
    void sendPcm(const QByteArray& bytes) { Q_EMIT pcm(bytes); }
};

// Opens once: a coroutine waiting on it resumes inside `open`.
class Gate final : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

// A backend whose `play` waits until `release` when `hold` is set, and throws when `failPlay` is.
class FakeVoiceBackend final : public VoicePlayerBackend {
public:
    QStringList calls;
    bool hold = false;
    bool failPlay = false;
    QList<std::shared_ptr<Gate>> pending;

    QCoro::Task<void> play(QString source, qint64 positionMs, double speed) override {
        calls << QStringLiteral("play %1 @%2 x%3").arg(source).arg(positionMs).arg(speed);
        if (hold) {
            auto gate = std::make_shared<Gate>();
            pending.append(gate);
            co_await qCoro(gate.get(), &Gate::opened);
        }
        if (failPlay)
            throw std::runtime_error("could not open");
    }
    QCoro::Task<void> resume() override {
        calls << QStringLiteral("resume");
        co_return;
    }
    QCoro::Task<void> pause() override {
        calls << QStringLiteral("pause");
        co_return;
    }
    QCoro::Task<void> stop() override {
        calls << QStringLiteral("stop");
        co_return;
    }
    QCoro::Task<void> seek(qint64 ms) override {
        calls << QStringLiteral("seek %1").arg(ms);
        co_return;
    }
    QCoro::Task<void> setSpeed(double speed) override {
        calls << QStringLiteral("speed %1").arg(speed);
        co_return;
    }
    void dispose() override { calls << QStringLiteral("dispose"); }

    void releaseNext() {
        if (!pending.isEmpty())
            pending.takeFirst()->open();
    }
    void sendDuration(qint64 ms) { Q_EMIT durationChanged(ms); }
    void sendPosition(qint64 ms) { Q_EMIT positionChanged(ms); }
    void sendCompleted() { Q_EMIT completed(); }
    void sendError(const QString& e) { Q_EMIT failed(e); }
};

}  // namespace zt::testing
