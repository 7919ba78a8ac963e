#include "libs/secure_storage/windows/credential_store.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

#include <algorithm>
#include <cstdint>

namespace zt::secure_storage::windows {

namespace {

using Code = CredentialResult::Code;

// The most parts a value is split into (about 2.5 MB); a first credential that claims more is not ours.
constexpr size_t kMaxParts = 1000;
constexpr wchar_t kPartsComment[] = L"parts ";

std::wstring Wide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

// The first part is "<service>/<key>", further parts "<service>.part<i>/<key>": the two forms differ
// right after the service name, so no key's first part can be another key's later part.
std::wstring TargetName(const std::u16string& service, const std::u16string& key, size_t part) {
    if (part == 0) {
        return Wide(service) + L"/" + Wide(key);
    }
    return Wide(service) + L".part" + std::to_wstring(part) + L"/" + Wide(key);
}

CredentialResult Failure(const char* what) {
    const DWORD error = GetLastError();
    CredentialResult result;
    switch (error) {
        case ERROR_NOT_FOUND:
            result.code = Code::notFound;
            break;
        case ERROR_NO_SUCH_LOGON_SESSION:
            result.code = Code::unavailable;
            break;
        case ERROR_ACCESS_DENIED:
            result.code = Code::denied;
            break;
        default:
            result.code = Code::failed;
            break;
    }
    result.error = std::string(what) + " failed (error " + std::to_string(error) + ")";
    return result;
}

// How many parts the first credential says the value has (1 when it says nothing).
size_t PartCount(const CREDENTIALW& first) {
    const std::wstring comment = first.Comment != nullptr ? first.Comment : L"";
    const std::wstring prefix = kPartsComment;
    if (comment.compare(0, prefix.size(), prefix) != 0 || comment.size() == prefix.size() ||
        comment.size() > prefix.size() + 4) {
        return 1;
    }
    size_t count = 0;
    for (size_t i = prefix.size(); i < comment.size(); ++i) {
        if (comment[i] < L'0' || comment[i] > L'9') {
            return 1;
        }
        count = count * 10 + static_cast<size_t>(comment[i] - L'0');
    }
    return count >= 1 && count <= kMaxParts ? count : 1;
}

struct Read {
    bool found = false;
    std::string bytes;
    size_t parts = 0;
};

// Reads one credential; `parts` is only filled in for the first part.
CredentialResult ReadOne(const std::wstring& target, Read* read) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        return Failure("CredReadW");
    }
    read->found = true;
    read->bytes.assign(reinterpret_cast<const char*>(credential->CredentialBlob),
                       credential->CredentialBlobSize);
    read->parts = PartCount(*credential);
    CredFree(credential);
    return {Code::ok, {}, {}};
}

// The number of parts stored under `key` now; 0 when there is no first part.
size_t StoredParts(const std::u16string& service, const std::u16string& key) {
    Read first;
    return ReadOne(TargetName(service, key, 0), &first).code == Code::ok ? first.parts : 0;
}

CredentialResult WriteOne(const std::wstring& target, const std::u16string& key, const char* bytes,
                          size_t size, const std::wstring& comment) {
    std::wstring user = Wide(key);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<wchar_t*>(target.c_str());
    credential.Comment = comment.empty() ? nullptr : const_cast<wchar_t*>(comment.c_str());
    credential.CredentialBlobSize = static_cast<DWORD>(size);
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(bytes));
    // Kept for this user on this computer only: the secrets do not travel with a roaming profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = user.data();
    if (!CredWriteW(&credential, 0)) {
        return Failure("CredWriteW");
    }
    return {Code::ok, {}, {}};
}

void DeleteParts(const std::u16string& service, const std::u16string& key, size_t from, size_t to) {
    for (size_t part = from; part < to; ++part) {
        CredDeleteW(TargetName(service, key, part).c_str(), CRED_TYPE_GENERIC, 0);
    }
}

}  // namespace

CredentialResult ReadCredential(const std::u16string& service, const std::u16string& key) {
    Read first;
    CredentialResult result = ReadOne(TargetName(service, key, 0), &first);
    if (result.code != Code::ok) {
        return result;
    }
    std::string value = std::move(first.bytes);
    for (size_t part = 1; part < first.parts; ++part) {
        Read next;
        CredentialResult partResult = ReadOne(TargetName(service, key, part), &next);
        if (partResult.code != Code::ok) {
            // A first part without the rest is no value at all.
            return {Code::failed,
                    {},
                    "part " + std::to_string(part) + " of " + std::to_string(first.parts) +
                        " unreadable: " + partResult.error};
        }
        value += next.bytes;
    }
    return {Code::ok, std::move(value), {}};
}

CredentialResult WriteCredential(const std::u16string& service, const std::u16string& key,
                                 const std::string& value) {
    const size_t partSize = CRED_MAX_CREDENTIAL_BLOB_SIZE;
    const size_t parts = std::max<size_t>(1, (value.size() + partSize - 1) / partSize);
    if (parts > kMaxParts) {
        return {Code::failed, {}, "value of " + std::to_string(value.size()) + " bytes is too large"};
    }
    const size_t before = StoredParts(service, key);
    // The later parts first, the first part (which names their count) last.
    for (size_t part = parts; part-- > 0;) {
        const size_t offset = part * partSize;
        const size_t size = std::min(partSize, value.size() - offset);
        // The first part always names the count: a credential written over keeps no comment of before.
        const std::wstring comment = part == 0 ? kPartsComment + std::to_wstring(parts) : L"";
        CredentialResult result =
            WriteOne(TargetName(service, key, part), key, value.data() + offset, size, comment);
        if (result.code != Code::ok) {
            return result;
        }
    }
    DeleteParts(service, key, parts, before);
    return {Code::ok, {}, {}};
}

CredentialResult RemoveCredential(const std::u16string& service, const std::u16string& key) {
    const size_t parts = StoredParts(service, key);
    if (!CredDeleteW(TargetName(service, key, 0).c_str(), CRED_TYPE_GENERIC, 0)) {
        return Failure("CredDeleteW");
    }
    DeleteParts(service, key, 1, parts);
    return {Code::ok, {}, {}};
}

}  // namespace zt::secure_storage::windows
