// The credential store's round trips, run for real (under wine in CI): short and split values, UTF-8,
// replacing a long value by a short one, removal with all parts, and keys that share a beginning.
// Prints one line per test and "N passed, N failed" at the end; exits 1 on any failure.

#include "libs/secure_storage/windows/credential_store.h"

#include <windows.h>

#include "testing/wine/wine_check.h"
// After windows.h, whose types it uses.
#include <wincred.h>

#include <cstdio>
#include <string>

namespace {

using zt::secure_storage::windows::CredentialResult;
using zt::secure_storage::windows::ReadCredential;
using zt::secure_storage::windows::RemoveCredential;
using zt::secure_storage::windows::WriteCredential;
using Code = CredentialResult::Code;

const std::u16string kService = u"ZantuxCredentialTest";

// A value of `size` bytes that differs at every position, so a part out of place shows.
std::string Pattern(size_t size) {
    std::string value(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        value[i] = static_cast<char>('A' + (i * 7 + i / 2560) % 26);
    }
    return value;
}

bool CredentialExists(const std::wstring& target) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        return false;
    }
    CredFree(credential);
    return true;
}

void RoundTrips() {
    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"short", "id-token.abc.def"},
        {"empty", ""},
        {"UTF-8", "t\xC3\xB6k\xC3\xA9n \xE2\x9C\x93 \xF0\x9F\x94\x91"},
        {"exactly one part", Pattern(2560)},
        {"one byte over a part", Pattern(2561)},
        {"three parts", Pattern(6000)},
    };
    for (const auto& c : cases) {
        const std::u16string key = u"round trip";
        const CredentialResult written = WriteCredential(kService, key, c.value);
        const CredentialResult read = ReadCredential(kService, key);
        if (written.code != Code::ok || read.code != Code::ok || read.value != c.value) {
            ++zt::wine::failures;
            std::printf("    %s: write %d (%s), read %d (%s), %zu of %zu bytes back\n", c.name,
                        static_cast<int>(written.code), written.error.c_str(), static_cast<int>(read.code),
                        read.error.c_str(), read.value.size(), c.value.size());
        }
    }
    CHECK(RemoveCredential(kService, u"round trip").code == Code::ok);
}

void MissingKey() {
    CHECK(ReadCredential(kService, u"never written").code == Code::notFound);
    CHECK(RemoveCredential(kService, u"never written").code == Code::notFound);
}

void ShorterValueReplacesParts() {
    const std::u16string key = u"replaced";
    CHECK(WriteCredential(kService, key, Pattern(6000)).code == Code::ok);
    CHECK(CredentialExists(L"ZantuxCredentialTest.part2/replaced"));
    CHECK(WriteCredential(kService, key, "short").code == Code::ok);
    const CredentialResult read = ReadCredential(kService, key);
    CHECK(read.code == Code::ok && read.value == "short");
    // The parts of the long value are gone.
    CHECK(!CredentialExists(L"ZantuxCredentialTest.part1/replaced"));
    CHECK(!CredentialExists(L"ZantuxCredentialTest.part2/replaced"));
    CHECK(RemoveCredential(kService, key).code == Code::ok);
}

void RemoveTakesEveryPart() {
    const std::u16string key = u"removed";
    CHECK(WriteCredential(kService, key, Pattern(5200)).code == Code::ok);
    CHECK(RemoveCredential(kService, key).code == Code::ok);
    CHECK(ReadCredential(kService, key).code == Code::notFound);
    CHECK(!CredentialExists(L"ZantuxCredentialTest/removed"));
    CHECK(!CredentialExists(L"ZantuxCredentialTest.part1/removed"));
    CHECK(!CredentialExists(L"ZantuxCredentialTest.part2/removed"));
}

void LostPartIsAnError() {
    const std::u16string key = u"torn";
    CHECK(WriteCredential(kService, key, Pattern(3000)).code == Code::ok);
    CHECK(CredDeleteW(L"ZantuxCredentialTest.part1/torn", CRED_TYPE_GENERIC, 0));
    const CredentialResult read = ReadCredential(kService, key);
    // Half a token is no token: the read fails rather than answering the first part alone.
    CHECK(read.code == Code::failed && read.value.empty());
    CHECK(read.error.find("AAAA") == std::string::npos);
    CHECK(RemoveCredential(kService, key).code == Code::ok);
}

void KeysSharingABeginning() {
    const std::string longValue = Pattern(4000);
    CHECK(WriteCredential(kService, u"a", longValue).code == Code::ok);
    CHECK(WriteCredential(kService, u"a/1", "other").code == Code::ok);
    CHECK(WriteCredential(kService, u".part1/a", "third").code == Code::ok);
    CHECK(ReadCredential(kService, u"a").value == longValue);
    CHECK(ReadCredential(kService, u"a/1").value == "other");
    CHECK(ReadCredential(kService, u".part1/a").value == "third");
    CHECK(RemoveCredential(kService, u"a").code == Code::ok);
    CHECK(ReadCredential(kService, u"a/1").value == "other");
    CHECK(ReadCredential(kService, u".part1/a").value == "third");
    RemoveCredential(kService, u"a/1");
    RemoveCredential(kService, u".part1/a");
}

}  // namespace

int main() {
    return zt::wine::runChecks({
        {"round trips", RoundTrips},
        {"missing key", MissingKey},
        {"shorter value replaces the parts", ShorterValueReplacesParts},
        {"remove takes every part", RemoveTakesEveryPart},
        {"lost part is an error", LostPartIsAnError},
        {"keys sharing a beginning", KeysSharingABeginning},
    });
}
