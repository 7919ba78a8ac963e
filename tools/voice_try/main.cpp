// voice_try [--script DIR] [--dark]: a window with the microphone row, a record button and the
// record strip over the real recorder (this system's default path: WAV on Linux) and the one voice
// player. Sending shows the clip's name, length and file and keeps the file. With --script it records
// two seconds, stops, plays the preview, sends, and writes a picture of every step to DIR.
//
// With no microphone the record button shows the recorder's failure as the composer would: a
// message, and nothing kept.

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/theme_engine.h"
#include "core/theme/theme_scope.h"
#include "core/utils/top_snackbar.h"
#include "features/chat/voice/voice_input_devices.h"
#include "features/chat/voice/voice_playback.h"
#include "features/chat/voice/voice_record_bar.h"
#include "features/chat/voice/voice_recorder.h"
#include "l10n/app_localizations.h"
#include "l10n/localizations.h"
#include "libs/async/clock.h"
#include "libs/async/detach.h"
#include "libs/async/sleep.h"

namespace {

using namespace zt;

// The member bar_ doubles as the window's state. While it points to a strip, the record button is
// hidden and the strip sits in slot_. When it is null, the button is shown and a new recording may
// start.
class TryWindow : public QWidget {
public:
    explicit TryWindow(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->addWidget(new VoiceInputTile(this));
        record_ = new QPushButton(QStringLiteral("Record"), this);
        column->addWidget(record_);
        slot_ = new QVBoxLayout;
        column->addLayout(slot_);
        sent_ = new QLabel(this);
        sent_->setWordWrap(true);
        column->addWidget(sent_);
        column->addStretch(1);
        // A click handler cannot await, so the coroutine is detached and runs on after the lambda
        // returns. Passing this as context drops the connection with the window.
        QObject::connect(record_, &QPushButton::clicked, this,
                         [this] { async::detach(startRecording(), QStringLiteral("VoiceTry")); });
    }

    QCoro::Task<void> startRecording() {
        if (bar_)
            co_return;
        // Playback is stopped and awaited before the recorder starts, so a clip still playing does
        // not run into the new recording.
        co_await VoicePlayback::instance().stop();
        std::unique_ptr<VoiceRecorder> recorder = createVoiceRecorder()();
        // The window can be destroyed while start() is suspended. The guarded pointer then turns
        // null, and it is tested below before any member is used.
        QPointer<TryWindow> self(this);
        // C++ does not allow co_await inside a catch block, so the problem is carried out of the
        // handler and the recorder is disposed of after it.
        std::optional<VoiceRecorderProblem> problem;
        try {
            co_await recorder->start();
        } catch (const VoiceRecorderException& e) {
            problem = e.problem();
        }
        if (problem) {
            if (self) {
                const AppLocalizations& l10n = AppLocalizations::of(this);
                showTopErrorSnackBar(this, *problem == VoiceRecorderProblem::permissionDenied
                                               ? l10n.voiceMicrophoneDenied()
                                               : l10n.voiceUnavailable());
            }
            // Disposal runs whether or not the window still exists, because the recorder belongs
            // to this coroutine until it is moved into a strip.
            co_await recorder->dispose();
            co_return;
        }
        if (!self)
            co_return;
        VoiceRecordBar::Hooks hooks;
        hooks.heightHint = record_->height() + 8;
        hooks.onSend = [this](VoiceClip clip) -> QCoro::Task<bool> {
            // Sending keeps a copy: the strip deletes its own file after a send.
            const QString kept = clip.path + QStringLiteral(".sent.wav");
            QFile::copy(clip.path, kept);
            // Each arg call fills the lowest numbered places still open, so the order of the calls
            // matters: name and type, then duration, bar count and path.
            sent_->setText(QStringLiteral("Sent %1 (%2, %3 ms, %4 bars): %5")
                               .arg(clip.fileName, clip.mimeType)
                               .arg(clip.durationMs)
                               .arg(clip.waveform.size())
                               .arg(kept));
            co_return true;
        };
        // deleteLater postpones the deletion to the event loop, so the strip can finish the call
        // that ran this hook. Clearing bar_ at once lets the next click record again.
        hooks.onClose = [this] {
            if (bar_)
                bar_->deleteLater();
            bar_ = nullptr;
            record_->show();
        };
        // The strip takes over the recorder here, so the local pointer is empty from now on.
        bar_ = new VoiceRecordBar(std::move(recorder), std::move(hooks), this);
        slot_->addWidget(bar_);
        record_->hide();
    }

    // Null before the first recording, after a failed start and after the strip has closed.
    VoiceRecordBar* bar() const { return bar_; }
    QLabel* sentLabel() const { return sent_; }

private:
    QPushButton* record_;
    QVBoxLayout* slot_;
    QLabel* sent_;
    QPointer<VoiceRecordBar> bar_;
};

// Grabs the whole top-level window, even when given a child widget. The folder is created when
// needed.
void picture(QWidget& w, const QString& dir, const QString& name) {
    QDir().mkpath(dir);
    w.window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The folder name is taken by value so that it lives in the coroutine's frame across the waits.
// The window is a reference and must outlive the script.
QCoro::Task<void> script(TryWindow& window, QString dir) {
    async::Clock& clock = async::defaultClock();
    co_await async::sleep(clock, 300);
    picture(window, dir, QStringLiteral("0_start"));
    co_await window.startRecording();
    co_await async::sleep(clock, 2000);
    picture(window, dir, QStringLiteral("1_recording"));
    // A failed start leaves no strip. The run then ends with exit code 1, after writing both the
    // 1_recording and the 1_failed picture.
    if (!window.bar()) {
        picture(window, dir, QStringLiteral("1_failed"));
        QApplication::exit(1);
        co_return;
    }
    co_await window.bar()->stop();
    co_await async::sleep(clock, 200);
    picture(window, dir, QStringLiteral("2_review"));
    co_await window.bar()->preview();
    co_await async::sleep(clock, 700);
    picture(window, dir, QStringLiteral("3_playing"));
    co_await window.bar()->send();
    co_await async::sleep(clock, 300);
    picture(window, dir, QStringLiteral("4_sent"));
    QApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool dark = args.contains(QStringLiteral("--dark"));
    QFile spec(dark ? QStringLiteral(":/assets/themes/zantux_dark.json")
                    : QStringLiteral(":/assets/themes/zantux.json"));
    // If the theme resource cannot be opened, no app theme is set and the window still comes up.
    if (spec.open(QIODevice::ReadOnly))
        ThemeScope::setAppTheme(
            ThemeEngine::build(ThemeSpec::fromJson(QJsonDocument::fromJson(spec.readAll()).object())));
    // The catalogue's scope sits above everything that reads texts.
    QWidget root;
    new LocalizationScope(u"en", &root);
    root.resize(640, 360);
    auto* layout = new QVBoxLayout(&root);
    auto* tryWindow = new TryWindow(&root);
    layout->addWidget(tryWindow);
    root.show();
    TryWindow& window = *tryWindow;
    // A --script without a folder after it is ignored, and the window stays open for use by hand.
    const qsizetype at = args.indexOf(QStringLiteral("--script"));
    if (at >= 0 && at + 1 < args.size())
        async::detach(script(window, args.at(at + 1)), QStringLiteral("VoiceTry"));
    return app.exec();
}
