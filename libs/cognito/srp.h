#pragma once
// The user pool's password proof (SRP-6a over the 3072-bit group with SHA-256), as both sides compute it.
//
// The user pool's flavour of SRP differs from the textbook in small, load-bearing details, all kept here:
// - numbers are hashed as hex text in "padded" form: an odd number of digits gets one leading "0", and a
//   leading digit 8-f gets a further "00" (so the number never reads as negative);
// - k = H(pad(N) | pad(g)), u = H(pad(A) | pad(B)), x = H(pad(salt) | H(pool name | user id | ":" |
// password));
// - the session key is 16 bytes of HKDF-SHA256 over pad(S), salted with pad(u), info "Caldera Derived Key";
// - the proof is HMAC-SHA256(key, pool name | user id | secret block | timestamp), base64, where the
//   timestamp reads like "Tue Jan 2 03:04:05 UTC 2024" (day of month without a leading zero).
//
// Secret inputs (the private exponent, the password, the key) are never logged or put in a text form.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

struct bignum_st;

namespace zt::cognito::srp {

// An owned OpenSSL big number; secret contents are wiped when it goes.
class BigNum {
public:
    BigNum();
    ~BigNum();
    BigNum(const BigNum& other);
    BigNum& operator=(const BigNum& other);
    BigNum(BigNum&& other) noexcept;
    BigNum& operator=(BigNum&& other) noexcept;

    // Hex digits (either case); nothing when the text is empty or not hex.
    static std::optional<BigNum> fromHex(QByteArrayView hex);
    static BigNum fromBytes(QByteArrayView bigEndian);
    static BigNum fromWord(unsigned long value);
    // A uniformly random number of `bits` bits from the system's secure source.
    static BigNum random(int bits);

    // Lower-case hex without leading zeros ("0" for zero).
    QByteArray toHex() const;
    bool isZero() const;
    bool operator==(const BigNum& other) const;

    bignum_st* get() const { return bn_; }

private:
    bignum_st* bn_;
};

// The 3072-bit group (RFC 3526) and its generator 2.
const BigNum& groupN();
const BigNum& groupG();

// The padded hex form described above.
QByteArray padHex(const BigNum& value);
// SHA-256 of the bytes that `hex` spells, as 64 lower-case hex digits.
QByteArray hashHex(QByteArrayView hex);
// SHA-256 of UTF-8 text, as 64 lower-case hex digits.
QByteArray hashText(const QString& text);
// The 16-byte session key.
QByteArray hkdf(QByteArrayView ikm, QByteArrayView salt);
// "Tue Jan 2 03:04:05 UTC 2024" for the given instant (read in UTC).
QString timestamp(const QDateTime& when);

// The shared steps.
BigNum multiplierK();
BigNum scramblingU(const BigNum& a, const BigNum& b);
BigNum passwordX(const QString& poolName, const QString& userId, const QString& password, const BigNum& salt);
// g^x mod N, what the user pool keeps in place of the password.
BigNum verifier(const BigNum& x);
BigNum modExp(const BigNum& base, const BigNum& exponent);
// 0 <= value mod N < N, and products and sums mod N.
BigNum modN(const BigNum& value);
BigNum modMul(const BigNum& a, const BigNum& b);
BigNum modAdd(const BigNum& a, const BigNum& b);
// base64(HMAC-SHA256(key, pool name | user id | secret block | timestamp)).
QByteArray claimSignature(QByteArrayView key, const QString& poolName, const QString& userId,
                          QByteArrayView secretBlock, const QString& timestamp);

// The client's side of one sign-in.
class SrpClient {
public:
    // With a fresh random private exponent.
    SrpClient();
    // With a given private exponent (known-answer tests only).
    explicit SrpClient(BigNum privateA);

    // A = g^a mod N as sent in SRP_A.
    QByteArray publicAHex() const { return publicA_.toHex(); }
    const BigNum& publicA() const { return publicA_; }

    struct Claim {
        QString timestamp;
        QByteArray signature;  // base64
    };
    // The proof for the server's challenge. Throws `CognitoException` (kind invalidParameter) when B is
    // not a number, B ≡ 0 (mod N), u = 0, or the salt or secret block cannot be read: such a challenge
    // is refused rather than answered.
    Claim claim(const QString& poolName, const QString& userIdForSrp, const QString& password,
                const QString& saltHex, const QString& serverBHex, const QString& secretBlockBase64,
                const QDateTime& now) const;

    // The session key for the challenge (known-answer tests; the same checks as `claim`).
    QByteArray sessionKey(const QString& poolName, const QString& userIdForSrp, const QString& password,
                          const QString& saltHex, const QString& serverBHex) const;

private:
    BigNum privateA_;
    BigNum publicA_;
};

}  // namespace zt::cognito::srp
