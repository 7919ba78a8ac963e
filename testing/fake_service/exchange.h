#pragma once
// One HTTP request on its way to an answer: it acts at once, after its step's delay, or when its
// gate is released. Held and delayed answers are objects with their own timer rather than
// suspended coroutines, so destroying the service ends them cleanly instead of leaving frames
// that could resume into freed state.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "testing/fake_service/routing.h"
#include "testing/fake_service/script.h"

class QTcpSocket;

namespace zt::fake {

class Exchange : public QObject {
    Q_OBJECT
public:
    // `answer` gives the route's reply for a passing step, at the moment the step acts.
    Exchange(QTcpSocket* socket, Request request, Step step, std::function<Reply(const Request&)> answer,
             QObject* parent);

    // Acts now, waits for the delay, or waits for the gate. The object deletes itself once it acted.
    void start();
    bool isHeld() const { return held_; }
    const QString& gate() const { return step_.gate; }
    // Lets a held exchange go on (its delay, then the step). Nothing when not held.
    void release();

private:
    void proceed();
    void act();

    QPointer<QTcpSocket> socket_;
    Request request_;
    Step step_;
    std::function<Reply(const Request&)> answer_;
    QTimer delay_;
    bool held_ = false;
};

}  // namespace zt::fake
