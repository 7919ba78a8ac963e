#pragma once
// The operating system keyring as the secure storage sees it: one request at a time, answered later.
// `QtKeychainBackend` is the real one (qtkeychain), `WindowsCredentialBackend` the one of the Windows
// program (the Windows credential store); tests put fakes in its place.

#include <QString>
#include <functional>

namespace zt::secure_storage {

struct KeychainRequest {
    enum class Op { read, write, remove };
    Op op = Op::read;
    QString key;
    QString value;  // for writes
    bool operator==(const KeychainRequest&) const = default;
};

struct KeychainReply {
    enum class Code {
        ok,
        notFound,     // no entry under the key
        unavailable,  // no keyring reachable (no backend, no session bus, no answer)
        denied,       // the keyring refused access
        failed,       // any other error
    };
    Code code = Code::failed;
    QString value;  // for reads that found an entry
    QString error;  // the keyring's description; never contains a value
};

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;
    // Starts `request` and calls `done` once on the UI thread when the keyring answers. A keyring that hangs
    // may never call it; the caller keeps its own time limit.
    virtual void start(const KeychainRequest& request, std::function<void(KeychainReply)> done) = 0;
};

// qtkeychain under the given service name (the application's name in the keyring). Its insecure
// plain-text fallback is switched off.
class QtKeychainBackend : public KeychainBackend {
public:
    explicit QtKeychainBackend(QString service);
    void start(const KeychainRequest& request, std::function<void(KeychainReply)> done) override;

private:
    QString service_;
};

#ifdef _WIN32
// The Windows credential store (libs/secure_storage/windows/), the signed-in user's generic credentials
// under the given service name. It answers at once; the reply still comes from the event loop.
class WindowsCredentialBackend : public KeychainBackend {
public:
    explicit WindowsCredentialBackend(QString service);
    void start(const KeychainRequest& request, std::function<void(KeychainReply)> done) override;

private:
    QString service_;
};
#endif

}  // namespace zt::secure_storage
