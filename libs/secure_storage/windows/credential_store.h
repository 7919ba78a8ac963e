#pragma once
// The Windows credential store as the secure storage uses it: generic credentials of the signed-in
// user, one per key, named "<service>/<key>". Free of Qt, so the cross compiler builds it together with
// its check that runs under wine.
//
// The store takes at most 2560 bytes per credential; a longer value is split over further credentials
// named "<service>.part1/<key>", ".part2", …, and the first one records how many parts there are.

#include <string>

namespace zt::secure_storage::windows {

struct CredentialResult {
    enum class Code {
        ok,
        notFound,     // no credential under the key
        unavailable,  // no credential store in this logon session
        denied,       // the store refused access
        failed,       // any other error, or a value whose parts no longer fit together
    };
    Code code = Code::failed;
    std::string value;  // UTF-8, for reads that found the key
    std::string error;  // what went wrong, with the system's error number; never contains a value
};

// Reads the value stored under `key`.
CredentialResult ReadCredential(const std::u16string& service, const std::u16string& key);
// Stores `value` (UTF-8) under `key`, replacing what was there, parts included.
CredentialResult WriteCredential(const std::u16string& service, const std::u16string& key,
                                 const std::string& value);
// Removes `key` and all its parts; notFound when there was nothing.
CredentialResult RemoveCredential(const std::u16string& service, const std::u16string& key);

}  // namespace zt::secure_storage::windows
