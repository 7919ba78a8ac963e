/*
 * Carries out one keychain request against the Windows credential store and turns the outcome into
 * a reply. The store call runs synchronously, so start() blocks its caller meanwhile; only the
 * reply is queued, and `done` runs on the application object's thread, whichever thread called.
 */
#include <QCoreApplication>
#include <QMetaObject>

#include "libs/secure_storage/keychain_backend.h"
#include "libs/secure_storage/windows/credential_store.h"

namespace zt::secure_storage {

namespace {

KeychainReply::Code codeOf(windows::CredentialResult::Code code) {
    using Code = windows::CredentialResult::Code;
    switch (code) {
        case Code::ok:
            return KeychainReply::Code::ok;
        case Code::notFound:
            return KeychainReply::Code::notFound;
        case Code::unavailable:
            return KeychainReply::Code::unavailable;
        case Code::denied:
            return KeychainReply::Code::denied;
        case Code::failed:
            return KeychainReply::Code::failed;
    }
    // Reached only by a value outside the enumerators, which then counts as a failure.
    return KeychainReply::Code::failed;
}

}  // namespace

WindowsCredentialBackend::WindowsCredentialBackend(QString service) : service_(std::move(service)) {}

void WindowsCredentialBackend::start(const KeychainRequest& request,
                                     std::function<void(KeychainReply)> done) {
    const std::u16string service = service_.toStdU16String();
    const std::u16string key = request.key.toStdU16String();
    // Starts out as `failed`, so an op that matches no case is never reported as ok.
    windows::CredentialResult result;
    switch (request.op) {
        case KeychainRequest::Op::read:
            result = windows::ReadCredential(service, key);
            break;
        case KeychainRequest::Op::write:
            // toStdString gives UTF-8, and the store splits by bytes: "é" counts as two.
            result = windows::WriteCredential(service, key, request.value.toStdString());
            break;
        case KeychainRequest::Op::remove:
            result = windows::RemoveCredential(service, key);
            break;
    }
    // The queued call owns its copy, so neither the request nor this backend has to outlive
    // start().
    KeychainReply reply;
    reply.code = codeOf(result.code);
    if (reply.code == KeychainReply::Code::ok && request.op == KeychainRequest::Op::read) {
        reply.value = QString::fromStdString(result.value);
    } else if (reply.code != KeychainReply::Code::ok) {
        // notFound carries an error text too.
        reply.error = QString::fromStdString(result.error);
    }
    // Like a keyring's answer, the reply arrives from the event loop, never from inside start().
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), reply] { done(reply); }, Qt::QueuedConnection);
}

}  // namespace zt::secure_storage
