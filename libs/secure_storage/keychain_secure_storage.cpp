#include "libs/secure_storage/keychain_secure_storage.h"

#include <qcoro/qcorosignal.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QStringList>

Q_LOGGING_CATEGORY(lcSecureStorage, "zt.secure_storage")

namespace zt::secure_storage {

namespace {

using Code = KeychainReply::Code;
using Op = KeychainRequest::Op;

// Wakes the operations waiting for their turn.
class Turnstile : public QObject {
    Q_OBJECT
public:
    Q_SIGNAL void turnPassed();
};

// Receives one keyring answer; the coroutine waits on `replied` with a time limit.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    KeychainReply reply;
    Q_SIGNAL void replied();
};

const QString kIndex = QString::fromLatin1(KeychainSecureStorage::kIndexKey);

QStringList parseIndex(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) {
        qCWarning(lcSecureStorage) << "the key index in the keyring is unreadable; starting a new one";
        return {};
    }
    QStringList keys;
    for (const QJsonValue& item : document.array()) {
        if (item.isString() && !item.toString().isEmpty() && !keys.contains(item.toString())) {
            keys.append(item.toString());
        }
    }
    return keys;
}

QString describe(const KeychainReply& reply) {
    return reply.error.isEmpty() ? QStringLiteral("no details") : reply.error;
}

}  // namespace

class KeychainSecureStorage::State {
public:
    State(std::unique_ptr<KeychainBackend> backend, std::chrono::milliseconds timeout)
        : backend_(std::move(backend)), timeout_(timeout) {}

    // Operations take turns in call order.
    QCoro::Task<void> acquire() {
        const quint64 ticket = nextTicket_++;
        while (ticket != serving_) {
            co_await qCoro(&turnstile_, &Turnstile::turnPassed);
        }
    }

    void release() {
        ++serving_;
        Q_EMIT turnstile_.turnPassed();
    }

    // Callers pass a named request: GCC 12 destroys a braced temporary handed to a coroutine inside a
    // co_await expression twice.
    QCoro::Task<KeychainReply> call(KeychainRequest request) {
        auto waiter = std::make_unique<ReplyWaiter>();
        QPointer<ReplyWaiter> target = waiter.get();
        // Connected before the request starts, so even an answer given inside start() is not missed.
        auto answered = qCoro(waiter.get(), &ReplyWaiter::replied, timeout_);
        backend_->start(request, [target](KeychainReply reply) {
            if (target) {
                target->reply = std::move(reply);
                Q_EMIT target->replied();
            }
        });
        const auto result = co_await std::move(answered);
        if (!result) {
            co_return KeychainReply{
                Code::unavailable,
                {},
                QStringLiteral("the keyring did not answer within %1 ms").arg(timeout_.count())};
        }
        co_return waiter->reply;
    }

    // True for an answer to go on with; false once the keyring turned out unreachable; throws for a refusal
    // or another failure.
    bool accept(const KeychainReply& reply, const QString& what) {
        switch (reply.code) {
            case Code::ok:
            case Code::notFound:
                if (status_ == Status::unknown) {
                    status_ = Status::keyring;
                }
                return true;
            case Code::unavailable:
                fallBack(describe(reply));
                return false;
            case Code::denied:
                throw SecureStorageError(SecureStorageError::Kind::denied,
                                         QStringLiteral("secure storage: the keyring refused to %1 (%2)")
                                             .arg(what, describe(reply)));
            case Code::failed:
                break;
        }
        throw SecureStorageError(
            SecureStorageError::Kind::failed,
            QStringLiteral("secure storage: could not %1 (%2)").arg(what, describe(reply)));
    }

    void fallBack(const QString& reason) {
        if (status_ == Status::processOnly) {
            return;
        }
        status_ = Status::processOnly;
        reason_ = reason;
        qCWarning(lcSecureStorage).noquote()
            << "no keyring reachable (" + reason + "): secrets are kept in memory for this run only";
    }

    QCoro::Task<bool> ensureIndex() {
        if (indexLoaded_) {
            co_return true;
        }
        const KeychainRequest request{Op::read, kIndex, {}};
        const KeychainReply reply = co_await call(request);
        if (!accept(reply, QStringLiteral("read the key index"))) {
            co_return false;
        }
        index_ = reply.code == Code::ok ? parseIndex(reply.value) : QStringList();
        indexLoaded_ = true;
        co_return true;
    }

    QCoro::Task<bool> saveIndex() {
        // Until the keyring confirms, the index in memory is not what is stored: read it again next time.
        indexLoaded_ = false;
        const KeychainRequest request =
            index_.isEmpty()
                ? KeychainRequest{Op::remove, kIndex, {}}
                : KeychainRequest{
                      Op::write, kIndex,
                      QString::fromUtf8(
                          QJsonDocument(QJsonArray::fromStringList(index_)).toJson(QJsonDocument::Compact))};
        const KeychainReply reply = co_await call(request);
        if (!accept(reply, QStringLiteral("update the key index"))) {
            co_return false;
        }
        indexLoaded_ = true;
        co_return true;
    }

    std::unique_ptr<KeychainBackend> backend_;
    std::chrono::milliseconds timeout_;
    Status status_ = Status::unknown;
    QString reason_;
    bool indexLoaded_ = false;
    QStringList index_;
    QHash<QString, QString> memory_;  // process-only values

private:
    Turnstile turnstile_;
    quint64 nextTicket_ = 0;
    quint64 serving_ = 0;
};

namespace {

// Holds an operation's turn until the operation ends, however it ends.
template <typename State>
class Turn {
public:
    explicit Turn(State& state) : state_(state) {}
    ~Turn() { state_.release(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    State& state_;
};

void checkKey(const QString& key) {
    requireValidKey(key);
    if (key == kIndex) {
        throw SecureStorageError(SecureStorageError::Kind::invalidKey,
                                 QStringLiteral("secure storage: the key is reserved for the key index"));
    }
}

}  // namespace

#ifdef _WIN32
KeychainSecureStorage::KeychainSecureStorage(const QString& service)
    : KeychainSecureStorage(std::make_unique<WindowsCredentialBackend>(service)) {}
#else
KeychainSecureStorage::KeychainSecureStorage(const QString& service)
    : KeychainSecureStorage(std::make_unique<QtKeychainBackend>(service)) {}
#endif

KeychainSecureStorage::KeychainSecureStorage(std::unique_ptr<KeychainBackend> backend,
                                             std::chrono::milliseconds timeout)
    : state_(std::make_shared<State>(std::move(backend), timeout)) {}

KeychainSecureStorage::~KeychainSecureStorage() = default;

KeychainSecureStorage::Status KeychainSecureStorage::status() const {
    return state_->status_;
}

QString KeychainSecureStorage::statusReason() const {
    return state_->reason_;
}

// Each operation works on a shared copy of the state only, so it may outlive this object.

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    checkKey(key);
    const std::shared_ptr<State> state = state_;
    co_await state->acquire();
    const Turn turn(*state);
    // With the index at hand, a name it lacks has no value in the keyring (names go in first): the
    // first start reads the session only after forgetting an earlier install's names, and need not
    // wait on the keyring a second time for it.
    const bool unknownName = state->indexLoaded_ && !state->index_.contains(key);
    if (state->status_ != Status::processOnly && !unknownName) {
        const KeychainRequest request{Op::read, key, {}};
        const KeychainReply reply = co_await state->call(request);
        if (state->accept(reply, QStringLiteral("read a secret"))) {
            co_return reply.code == Code::ok ? std::optional<QString>(reply.value) : std::nullopt;
        }
    }
    const auto it = state->memory_.constFind(key);
    co_return it == state->memory_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value) {
    checkKey(key);
    const std::shared_ptr<State> state = state_;
    co_await state->acquire();
    const Turn turn(*state);
    if (state->status_ != Status::processOnly && co_await state->ensureIndex()) {
        // The name goes into the index before the value is stored: never a value the index does not know.
        bool indexed = state->index_.contains(key);
        if (!indexed) {
            state->index_.append(key);
            indexed = co_await state->saveIndex();
        }
        if (indexed) {
            const KeychainRequest request{Op::write, key, value};
            const KeychainReply reply = co_await state->call(request);
            if (state->accept(reply, QStringLiteral("store a secret"))) {
                co_return;
            }
        }
    }
    state->memory_.insert(key, value);
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key) {
    checkKey(key);
    const std::shared_ptr<State> state = state_;
    co_await state->acquire();
    const Turn turn(*state);
    state->memory_.remove(key);
    if (state->status_ == Status::processOnly || !co_await state->ensureIndex()) {
        co_return;
    }
    // Names go into the index before their values are stored, so a name the index lacks has no value
    // in the keyring: nothing to ask it (a first start forgets a handful of names that were never
    // stored, each otherwise a round trip to the keyring while the window waits).
    if (!state->index_.contains(key)) {
        co_return;
    }
    const KeychainRequest request{Op::remove, key, {}};
    const KeychainReply reply = co_await state->call(request);
    if (!state->accept(reply, QStringLiteral("delete a secret"))) {
        co_return;
    }
    if (co_await state->ensureIndex() && state->index_.removeAll(key) > 0) {
        co_await state->saveIndex();
    }
}

QCoro::Task<void> KeychainSecureStorage::removeAll() {
    const std::shared_ptr<State> state = state_;
    co_await state->acquire();
    const Turn turn(*state);
    state->memory_.clear();
    if (state->status_ == Status::processOnly || !co_await state->ensureIndex()) {
        co_return;
    }
    // If a deletion fails half-way, the stored index still names every key: read it again next time.
    state->indexLoaded_ = false;
    const QStringList keys = state->index_;
    for (const QString& key : keys) {
        const KeychainRequest request{Op::remove, key, {}};
        const KeychainReply reply = co_await state->call(request);
        if (!state->accept(reply, QStringLiteral("delete a secret"))) {
            co_return;
        }
        state->index_.removeAll(key);
    }
    state->index_.clear();
    co_await state->saveIndex();
}

}  // namespace zt::secure_storage

#include "keychain_secure_storage.moc"
