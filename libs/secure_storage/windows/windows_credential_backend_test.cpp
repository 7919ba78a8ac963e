// The secure storage's Windows backend over the credential store, run for real (under wine in CI) with
// the cross-built Qt: replies for each operation, text that is not ASCII, a value split over parts, and
// that a reply never arrives from inside start(). Prints one line per test and "N passed, N failed".

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <optional>

#include "libs/secure_storage/keychain_backend.h"
#include "testing/wine/wine_check.h"

namespace {

using zt::secure_storage::KeychainReply;
using zt::secure_storage::KeychainRequest;
using zt::secure_storage::WindowsCredentialBackend;
using Code = KeychainReply::Code;
using Op = KeychainRequest::Op;

// Runs one request and waits for its reply; `immediate` tells whether it came before start() returned.
KeychainReply Run(WindowsCredentialBackend& backend, const KeychainRequest& request,
                  bool* immediate = nullptr) {
    std::optional<KeychainReply> reply;
    QEventLoop loop;
    backend.start(request, [&](KeychainReply r) {
        reply = std::move(r);
        loop.quit();
    });
    if (immediate != nullptr) {
        *immediate = reply.has_value();
    }
    if (!reply) {
        loop.exec();
    }
    return *reply;
}

void Operations() {
    WindowsCredentialBackend backend(QStringLiteral("ZantuxBackendTest"));
    bool immediate = true;
    CHECK(Run(backend, {Op::write, QStringLiteral("token"), QStringLiteral("abc.def")}, &immediate).code ==
          Code::ok);
    CHECK(!immediate);
    const KeychainReply read = Run(backend, {Op::read, QStringLiteral("token"), {}});
    CHECK(read.code == Code::ok && read.value == QStringLiteral("abc.def") && read.error.isEmpty());
    CHECK(Run(backend, {Op::remove, QStringLiteral("token"), {}}).code == Code::ok);
    const KeychainReply gone = Run(backend, {Op::read, QStringLiteral("token"), {}});
    CHECK(gone.code == Code::notFound && gone.value.isEmpty());
    CHECK(Run(backend, {Op::remove, QStringLiteral("token"), {}}).code == Code::notFound);
}

void TextAndLength() {
    WindowsCredentialBackend backend(QStringLiteral("ZantuxBackendTest"));
    const QString unicode = QStringLiteral("s\u00e9cr\u00e8t \u2713 \U0001F511");
    const QString key = QStringLiteral("cl\u00e9");
    CHECK(Run(backend, {Op::write, key, unicode}).code == Code::ok);
    CHECK(Run(backend, {Op::read, key, {}}).value == unicode);
    // Longer than one credential holds, in UTF-8.
    QString longValue;
    for (int i = 0; i < 1500; ++i) {
        longValue += QChar(u'a' + i % 26) + QStringLiteral("\u00e9");
    }
    CHECK(Run(backend, {Op::write, key, longValue}).code == Code::ok);
    CHECK(Run(backend, {Op::read, key, {}}).value == longValue);
    CHECK(Run(backend, {Op::remove, key, {}}).code == Code::ok);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return zt::wine::runChecks({
        {"operations and their replies", Operations},
        {"text and length", TextAndLength},
    });
}
