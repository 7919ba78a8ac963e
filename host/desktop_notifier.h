#pragma once
// Desktop notifications through the freedesktop notification service on the session bus: one shown
// notification at a time (a new one replaces it), withdrawn by its id, clicks reported for it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QDBusMessage;

namespace zt::host {

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Whether a session bus is there to ask (the service itself may still refuse).
    bool isAvailable() const { return connected_; }

    // Shows the notification in place of the one shown; `done` gets whether the service took it, on a
    // later turn of the event loop.
    void notify(const QString& title, const QString& body, std::function<void(bool shown)> done);
    // Withdraws the notification shown, if any.
    void closeShown();

    // The text a service that reads markup shows as `text` and nothing else.
    static QString escapeMarkup(const QString& text);

Q_SIGNALS:
    // The user clicked the notification shown (its default action).
    void clicked();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    bool connected_ = false;
    // Until the service says otherwise, bodies are escaped: chat texts must not become markup.
    bool bodyMarkup_ = true;
    uint shownId_ = 0;
};

}  // namespace zt::host
