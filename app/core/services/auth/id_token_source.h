#pragma once
// What the transport needs of the sign-in session: a current identity token for the
// "Authorization" header, and a way to drop a token the server has just rejected.

#include <qcoro/qcorotask.h>

#include <QString>

namespace zt {

class IdTokenSource {
public:
    virtual ~IdTokenSource() = default;

    // A token valid for a while yet. Concurrent callers share one fetch. Throws
    // `SignedOutException` when nobody is signed in (or the session ended) and
    // `TransientAuthException` when a session exists but no token can be had right now.
    virtual QCoro::Task<QString> getIdToken() = 0;

    // Forgets the cached token so the next `getIdToken` fetches a fresh one
    // (used after the server answered 401 to a token we believed valid).
    virtual void clearIdTokenCache() = 0;
};

}  // namespace zt
