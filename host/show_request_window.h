#pragma once
// The running instance's end of the show request on Windows: a hidden top-level window with the class
// and title a second start looks for (win32::SignalRunningInstance), which takes the registered
// "ZantuxShowWindow" message, and the show request with the second start's arguments as WM_COPYDATA,
// and reports them. Qt's event loop dispatches its messages like any other window's of the UI thread.

#include <QObject>
#include <QStringList>

namespace zt::host {

class ShowRequestWindow : public QObject {
    Q_OBJECT
public:
    explicit ShowRequestWindow(QObject* parent = nullptr);
    ~ShowRequestWindow() override;

    // Makes the window; false when its class or the window cannot be made (no show requests then).
    bool create();

Q_SIGNALS:
    // `arguments`: those the second start carried over, in order (often none).
    void showRequested(const QStringList& arguments);

private:
    void* window_ = nullptr;  // HWND
};

}  // namespace zt::host
