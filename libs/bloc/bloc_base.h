#pragma once
// The Qt side of every state holder (Bloc and Cubit): a QObject with a change signal, the closed flag,
// a lifetime token for coroutines, and an optional process-wide observer.
//
// Templates cannot be Q_OBJECTs, so the typed holders (StateHolder<State> and its Bloc and Cubit) derive
// from this non-template base. Typed subscribers use StateHolder::listen(); plain Qt code may connect to
// stateChanged() and read the typed state() of the holder.

#ifndef QT_NO_KEYWORDS
// `emit` is a member name of the state holders; with Qt's keyword macro it would silently vanish.
#error "the state holders need QT_NO_KEYWORDS (use Q_EMIT for signals)"
#endif

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include "libs/async/guard.h"

namespace zt::bloc {

Q_DECLARE_LOGGING_CATEGORY(lcBloc)

class BlocBase;

// Hooks that see every state holder of the process (logging, crash reports). Install one with
// setCurrent(); the hooks run on the UI thread and must not throw.
class BlocObserver {
public:
    virtual ~BlocObserver();
    // A holder published a new distinct state (before its listeners hear it).
    virtual void onChange(const BlocBase& holder);
    // A handler or a listener of the holder failed; `error` is the failure's text.
    virtual void onError(const BlocBase& holder, const QString& error);
    // The holder was closed.
    virtual void onClose(const BlocBase& holder);

    static BlocObserver* current();
    // nullptr removes the observer. The observer must outlive its installation.
    static void setCurrent(BlocObserver* observer);
};

class BlocBase : public QObject {
    Q_OBJECT

public:
    ~BlocBase() override;

    // Closes the holder: no event is handled and no state is published afterwards; running handlers are
    // cancelled (their later emits are ignored). Emits closed() once. Idempotent.
    virtual void close();
    bool isClosed() const { return closed_; }

    // objectName() when set, else the holder's class name (for logs).
    QString name() const;

    // A token that dies when the holder is closed or destroyed: the guard of a holder's own coroutines.
    //     auto alive = lifeToken(); co_await ...; if (!alive) co_return;
    async::LifeToken lifeToken() const { return closed_ ? async::LifeToken{} : lifetime_.token(); }

Q_SIGNALS:
    // A new distinct state was published. Sent once per state, in order, to direct connections; read
    // state() (the newest state) or use StateHolder::listen() to receive each state as a value.
    void stateChanged();
    // The holder was closed.
    void closed();

protected:
    explicit BlocBase(QObject* parent);

    // Marks the holder closed without signals (for destructors); returns whether it was open.
    bool markClosed();
    // Logs a failure of a handler or listener and tells the observer.
    void reportError(const QString& error) const;

private:
    async::Lifetime lifetime_;
    bool closed_ = false;
};

}  // namespace zt::bloc
