#include <dlfcn.h>
#include <qt6keychain/keychain.h>

#include <QThreadPool>
#include <mutex>

#include "libs/secure_storage/keychain_backend.h"

namespace zt::secure_storage {

namespace {

KeychainReply::Code codeOf(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError:
            return KeychainReply::Code::ok;
        case QKeychain::EntryNotFound:
            return KeychainReply::Code::notFound;
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
            return KeychainReply::Code::denied;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
        // On Linux without a secret service or wallet on the session bus (or without a session bus at all)
        // qtkeychain answers OtherError ("Unknown error") at once rather than NoBackendAvailable.
        case QKeychain::OtherError:
            return KeychainReply::Code::unavailable;
        case QKeychain::CouldNotDeleteEntry:
            return KeychainReply::Code::failed;
    }
    return KeychainReply::Code::failed;
}

}  // namespace

QtKeychainBackend::QtKeychainBackend(QString service) : service_(std::move(service)) {
    // qtkeychain opens libsecret (and GIO behind it) on its first job, on the UI thread, in the middle
    // of the start: opened ahead on a worker, that open finds it loaded. Same name and flags as
    // qtkeychain's QLibrary("secret-1", 0), kept open for the process as qtkeychain keeps it.
    static std::once_flag opened;
    std::call_once(opened, [] {
        QThreadPool::globalInstance()->start([] { dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_LOCAL); });
    });
}

void QtKeychainBackend::start(const KeychainRequest& request, std::function<void(KeychainReply)> done) {
    QKeychain::Job* job = nullptr;
    switch (request.op) {
        case KeychainRequest::Op::read:
            job = new QKeychain::ReadPasswordJob(service_);
            break;
        case KeychainRequest::Op::write: {
            auto* write = new QKeychain::WritePasswordJob(service_);
            write->setTextData(request.value);
            job = write;
            break;
        }
        case KeychainRequest::Op::remove:
            job = new QKeychain::DeletePasswordJob(service_);
            break;
    }
    job->setAutoDelete(true);
    // Never let qtkeychain write secrets into a plain settings file when no keyring is there.
    job->setInsecureFallback(false);
    job->setKey(request.key);
    const bool isRead = request.op == KeychainRequest::Op::read;
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [done = std::move(done), isRead](QKeychain::Job* finished) {
                         KeychainReply reply;
                         reply.code = codeOf(finished->error());
                         if (reply.code == KeychainReply::Code::ok && isRead) {
                             reply.value = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
                         } else if (reply.code != KeychainReply::Code::ok) {
                             reply.error = finished->errorString();
                         }
                         done(reply);
                     });
    job->start();
}

}  // namespace zt::secure_storage
