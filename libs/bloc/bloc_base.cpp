/*
 * Provides the untyped part of a state holder: closing, naming, error reporting and the pointer to
 * the one installed observer. close() and the destructor both go through markClosed(), and its
 * return value lets close() announce the end once only.
 */
#include "libs/bloc/bloc_base.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace zt::bloc {

Q_LOGGING_CATEGORY(lcBloc, "zt.bloc")

namespace {

BlocObserver* gObserver = nullptr;

QString demangled(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    // A failed demangling falls back to the raw type name. __cxa_demangle allocates with malloc,
    // hence std::free as the deleter.
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

}  // namespace

BlocObserver::~BlocObserver() = default;
void BlocObserver::onChange(const BlocBase&) {}
void BlocObserver::onError(const BlocBase&, const QString&) {}
void BlocObserver::onClose(const BlocBase&) {}
BlocObserver* BlocObserver::current() {
    return gObserver;
}
void BlocObserver::setCurrent(BlocObserver* observer) {
    gObserver = observer;
}

BlocBase::BlocBase(QObject* parent) : QObject(parent) {}

BlocBase::~BlocBase() {
    markClosed();
}

void BlocBase::close() {
    if (!markClosed()) {
        return;
    }
    // The flag is already set here, so a slot that calls close() again returns at once and causes
    // no second signal.
    Q_EMIT closed();
    if (auto* observer = BlocObserver::current()) {
        observer->onClose(*this);
    }
}

bool BlocBase::markClosed() {
    if (closed_) {
        return false;
    }
    closed_ = true;
    lifetime_.invalidate();
    return true;
}

QString BlocBase::name() const {
    if (!objectName().isEmpty()) {
        return objectName();
    }
    return demangled(typeid(*this).name());
}

void BlocBase::reportError(const QString& error) const {
    qCWarning(lcBloc).noquote() << QStringLiteral("%1: %2").arg(name(), error);
    if (auto* observer = BlocObserver::current()) {
        observer->onError(*this, error);
    }
}

}  // namespace zt::bloc
