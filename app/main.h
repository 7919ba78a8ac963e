#pragma once
// The application's start: the print hook, the environment file, the fresh-install flag, crash
// reporting, the composition root and the root widget, in that order. Nothing is drawn until
// the composition root has finished; the background starts that follow it do not delay the
// first frame.
//
// A start that fails prints its reason, reports it when crash reporting is already up, and
// shows a small "could not start" panel with the reason in the view, so it never leaves an
// empty window without a trace.

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>
#include <optional>

#include "libs/crash_reporting/event.h"

namespace zt::prefs {
class Preferences;
}

namespace zt {

// What the engine hands the application.
struct StartContext {
    QPointer<QWidget> view;  // the root widget goes in here
    QString assetsPath;      // ".env.prod" is read from here
};

// True when the preferences store held no key at all when this process started. Written once
// by `main`, before any service exists.
bool freshInstall();
// Whether a store at start means a fresh install.
bool isFreshInstall(const prefs::Preferences& preferences);

// "[HH:MM:SS.mmm] " + text, local wall-clock time.
QString formatLogLine(const QTime& time, const QString& text);
// Routes every printed line through the time prefix, handing it on to the handler installed
// before. Installing twice keeps one hook.
void installPrintHook();
void uninstallPrintHook();

// The source file whose frames mark the list-layout error nobody can fix from here.
inline constexpr char kPositionedListSourceFile[] = "positioned_list";

QCoro::Task<void> main(StartContext context);
// For platforms that run system shortcuts without a window; the desktop never starts it.
QCoro::Task<void> shortcutsMain();

QCoro::Task<void> _startServices(prefs::Preferences& preferences, bool freshInstall);
// The root widget, put into `parent`.
QWidget* _app(QWidget* parent);
void _startInstallFunnel(prefs::Preferences& preferences, bool freshInstall);
QCoro::Task<void> _startAdMeasurement();
std::optional<crash_reporting::Event> _beforeSend(crash_reporting::Event event,
                                                  const crash_reporting::Hint& hint);
bool _isUnfixableListError(const crash_reporting::Event& event);

}  // namespace zt
