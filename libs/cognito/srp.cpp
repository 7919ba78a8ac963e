/*
 * Computes the client's side of a password sign-in with OpenSSL big numbers and Qt's hashes.
 * `SrpClient` makes its key pair when constructed; `claim` then decodes the secret block, has
 * `sessionKey` derive the shared key from the password and the server's values, and signs the
 * names, the block and the time with it. The free functions are the single steps: they pass
 * numbers as `BigNum` and hash them in padded hex. OpenSSL functions are called through the table
 * that `crypto` fills on first use.
 */
#include "libs/cognito/srp.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/opensslv.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <array>
#include <new>
#include <stdexcept>
#include <string>

#include "libs/cognito/cognito_exception.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace zt::cognito::srp {

namespace {

// RFC 3526, the 3072-bit MODP group: 2^3072 - 2^3008 - 1 + 2^64 * (floor(2^2942 * pi) + 1690314).
constexpr const char* kGroupNHex =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF";

// The closing byte 1 is HKDF's counter for the first output block. With it in the text, a single
// HMAC is the whole expand step, which is enough for up to 32 bytes.
constexpr QByteArrayView kHkdfInfo = "Caldera Derived Key\x01";

// The big-number functions of OpenSSL's crypto library. On Linux the library is loaded when the first
// number is made rather than linked: linked, it came with the application library on every start,
// before the first window, and binding its some 4,000 references through every library loaded before
// it took longer than all the other libraries the application library brings, for what only a sign-in
// by password uses.
#define ZT_BIG_NUMBER_FUNCTIONS(X) \
    X(BN_CTX_free)                 \
    X(BN_CTX_secure_new)           \
    X(BN_add)                      \
    X(BN_bin2bn)                   \
    X(BN_bn2hex)                   \
    X(BN_clear_free)               \
    X(BN_cmp)                      \
    X(BN_copy)                     \
    X(BN_hex2bn)                   \
    X(BN_is_zero)                  \
    X(BN_mod_add)                  \
    X(BN_mod_exp)                  \
    X(BN_mod_mul)                  \
    X(BN_mod_sub)                  \
    X(BN_mul)                      \
    X(BN_nnmod)                    \
    X(BN_priv_rand_ex)             \
    X(BN_secure_new)               \
    X(BN_set_word)                 \
    X(CRYPTO_free)

// One pointer per name in the list above, typed by `decltype` from the OpenSSL header, so calls
// are checked against the real signatures without a link-time reference. A further OpenSSL
// function has to be added to that list; it is then both declared here and resolved in `crypto`.
struct CryptoFunctions {
#define ZT_DECLARE_FUNCTION(name) decltype(&::name) name = nullptr;
    ZT_BIG_NUMBER_FUNCTIONS(ZT_DECLARE_FUNCTION)
#undef ZT_DECLARE_FUNCTION
};

// Two levels are needed because `#` does not expand its operand. With a version macro of 3,
// `ZT_TEXT` gives "3", while `ZT_TEXT_OF` alone would give the macro's name.
#define ZT_TEXT_OF(value) #value
#define ZT_TEXT(value) ZT_TEXT_OF(value)

// Loaded once; a load that failed is tried again at the next number.
const CryptoFunctions& crypto() {
    // C++ lets one thread initialise a local static while others wait, so first calls from several
    // threads share one load. If the lambda throws, the static stays uninitialised, which is what
    // makes the retry work.
    static const CryptoFunctions functions = [] {
        CryptoFunctions f;
#if defined(__linux__)
        // Kept loaded for the rest of the process, as a linked library would be.
        void* library = dlopen("libcrypto.so." ZT_TEXT(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // `dlerror` clears its message when read, so it is called once and the result kept; it
            // may also be null.
            const char* why = dlerror();
            throw std::runtime_error(std::string("the big-number library could not be loaded: ") +
                                     (why ? why : "unknown error"));
        }
// Stops at the first missing function, so a table with a null pointer never reaches a caller.
#define ZT_RESOLVE_FUNCTION(name)                                         \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(library, #name));   \
    if (!f.name) {                                                        \
        throw std::runtime_error("the big-number library has no " #name); \
    }
#else
// On other platforms the library is linked in the ordinary way and the table just points at the
// linked functions.
#define ZT_RESOLVE_FUNCTION(name) f.name = &::name;
#endif
        ZT_BIG_NUMBER_FUNCTIONS(ZT_RESOLVE_FUNCTION)
#undef ZT_RESOLVE_FUNCTION
        return f;
    }();
    return functions;
}

[[noreturn]] void outOfMemory() {
    throw std::bad_alloc();
}

// Lets a constructor's initialiser check an allocation within the expression, so `bn_` is not set
// to null there.
BIGNUM* require(BIGNUM* bn) {
    if (!bn) {
        outOfMemory();
    }
    return bn;
}

// Owns the scratch space OpenSSL needs for intermediate values. The destructor also runs when
// `check` throws halfway through a calculation. Copying is ruled out because two owners would free
// the same context twice.
struct Ctx {
    Ctx() : ctx(crypto().BN_CTX_secure_new()) {
        if (!ctx) {
            outOfMemory();
        }
    }
    ~Ctx() { crypto().BN_CTX_free(ctx); }
    Ctx(const Ctx&) = delete;
    Ctx& operator=(const Ctx&) = delete;
    BN_CTX* ctx;
};

// For the OpenSSL calls that return 1 on success. Those that return a pointer are tested for null
// instead.
void check(int ok) {
    if (ok != 1) {
        throw std::runtime_error("big-number arithmetic failed");
    }
}

// Joins the two hex texts and hashes the bytes they spell, so both must have an even number of
// digits or the bytes would shift. `padHex` and `hashText` ensure that. The optional needs no
// test, because the hash is always 64 hex digits.
BigNum concatHash(const QByteArray& hexA, const QByteArray& hexB) {
    return *BigNum::fromHex(hashHex(QByteArray(hexA + hexB)));
}

}  // namespace

BigNum::BigNum() : bn_(require(crypto().BN_secure_new())) {}

BigNum::~BigNum() {
    crypto().BN_clear_free(bn_);
}

// A destructor does not run for an object whose constructor throws, so the new number is freed by
// hand when the copy fails.
BigNum::BigNum(const BigNum& other) : bn_(require(crypto().BN_secure_new())) {
    if (!crypto().BN_copy(bn_, other.bn_)) {
        crypto().BN_clear_free(bn_);
        outOfMemory();
    }
}

BigNum& BigNum::operator=(const BigNum& other) {
    if (this != &other && !crypto().BN_copy(bn_, other.bn_)) {
        outOfMemory();
    }
    return *this;
}

BigNum::BigNum(BigNum&& other) noexcept : bn_(other.bn_) {
    other.bn_ = crypto().BN_secure_new();
}

// Swapping leaves the old number with `other`, whose destructor wipes and frees it, and makes
// self-assignment harmless.
BigNum& BigNum::operator=(BigNum&& other) noexcept {
    std::swap(bn_, other.bn_);
    return *this;
}

// The limit of 4096 digits (16384 bits) bounds the work that outside input can cause; a value of
// the group's size has 768 digits. Signs, spaces and a "0x" prefix are refused because only digits
// pass.
std::optional<BigNum> BigNum::fromHex(QByteArrayView hex) {
    if (hex.isEmpty() || hex.size() > 4096) {
        return std::nullopt;
    }
    // Checked up front because `BN_hex2bn` accepts a leading minus sign and stops at the first
    // other character without reporting an error.
    for (const char c : hex) {
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) {
            return std::nullopt;
        }
    }
    const QByteArray text = hex.toByteArray();  // BN_hex2bn wants a terminated string
    BigNum value;
    // `BN_hex2bn` fills the number this pointer already refers to instead of allocating one, so
    // `value` stays the owner. It returns the count of digits read, and a smaller count than the
    // text's length means failure.
    BIGNUM* out = value.bn_;
    if (crypto().BN_hex2bn(&out, text.constData()) != static_cast<int>(text.size())) {
        return std::nullopt;
    }
    return value;
}

// Most significant byte first: the bytes 01 00 give 256.
BigNum BigNum::fromBytes(QByteArrayView bigEndian) {
    BigNum value;
    if (!crypto().BN_bin2bn(reinterpret_cast<const unsigned char*>(bigEndian.data()),
                            static_cast<int>(bigEndian.size()), value.bn_)) {
        outOfMemory();
    }
    return value;
}

BigNum BigNum::fromWord(unsigned long value) {
    BigNum out;
    check(crypto().BN_set_word(out.bn_, value));
    return out;
}

// The top bit is not forced to 1, so the result can be anything from 0 to 2^bits - 1 and may be
// shorter than `bits`.
BigNum BigNum::random(int bits) {
    BigNum out;
    check(crypto().BN_priv_rand_ex(out.bn_, bits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY, 0, nullptr));
    return out;
}

QByteArray BigNum::toHex() const {
    if (crypto().BN_is_zero(bn_)) {
        return QByteArrayLiteral("0");
    }
    char* raw = crypto().BN_bn2hex(bn_);
    if (!raw) {
        outOfMemory();
    }
    QByteArray hex(raw);
    // `OPENSSL_free` is a macro over this function, so the call is spelled out to go through the
    // table. The text was allocated by OpenSSL and has to be released by it.
    crypto().CRYPTO_free(raw, OPENSSL_FILE, OPENSSL_LINE);
    hex = hex.toLower();
    int start = 0;
    // `BN_bn2hex` writes whole bytes, so the number abc comes back as "0ABC" and leaves here as
    // "abc". The bound of size - 1 keeps the last digit in place.
    while (start < hex.size() - 1 && hex.at(start) == '0') {
        ++start;
    }
    return hex.mid(start);
}

bool BigNum::isZero() const {
    return crypto().BN_is_zero(bn_);
}

bool BigNum::operator==(const BigNum& other) const {
    return crypto().BN_cmp(bn_, other.bn_) == 0;
}

// Made on first use and not at program start, since building it already needs the loaded library.
const BigNum& groupN() {
    static const BigNum n = *BigNum::fromHex(kGroupNHex);
    return n;
}

const BigNum& groupG() {
    static const BigNum g = BigNum::fromWord(2);
    return g;
}

// The order matters. "8ab" first becomes "08ab", whose leading digit is 0, so nothing more is
// added; testing the leading digit first would give "0008ab" and another hash. "80" has even
// length and becomes "0080", and zero becomes "00". The result has an even length, as `concatHash`
// needs.
QByteArray padHex(const BigNum& value) {
    QByteArray hex = value.toHex();
    if (hex.size() % 2 != 0) {
        hex.prepend('0');
    }
    if (QByteArrayLiteral("89abcdef").contains(hex.at(0))) {
        hex.prepend("00");
    }
    return hex;
}

// Hashes the bytes and not the digits: "0080" goes in as the two bytes 00 and 80, so leading zeros
// from the padding change the result.
QByteArray hashHex(QByteArrayView hex) {
    return QCryptographicHash::hash(QByteArray::fromHex(hex.toByteArray()), QCryptographicHash::Sha256)
        .toHex();
}

QByteArray hashText(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Extract, then expand: the salt is the HMAC key over `ikm`, and that result is the key over the
// info text. Qt's `hash` takes the message first and the key second, so swapping the arguments
// compiles but yields another key. The first 16 of 32 bytes are kept.
QByteArray hkdf(QByteArrayView ikm, QByteArrayView salt) {
    const QByteArray prk =
        QMessageAuthenticationCode::hash(ikm.toByteArray(), salt.toByteArray(), QCryptographicHash::Sha256);
    const QByteArray okm =
        QMessageAuthenticationCode::hash(kHkdfInfo.toByteArray(), prk, QCryptographicHash::Sha256);
    return okm.left(16);
}

// The English names come from fixed tables, so the user's locale cannot change a text that gets
// signed. Qt counts weekdays from Monday = 1 and months from 1, hence the - 1. `when` must be
// valid, because an invalid date has weekday and month 0.
QString timestamp(const QDateTime& when) {
    static constexpr std::array<const char*, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime utc = when.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    return QStringLiteral("%1 %2 %3 %4:%5:%6 UTC %7")
        .arg(QLatin1String(kDays[static_cast<size_t>(date.dayOfWeek() - 1)]),
             QLatin1String(kMonths[static_cast<size_t>(date.month() - 1)]), QString::number(date.day()),
             QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0')),
             QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')),
             QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0')), QString::number(date.year()));
}

BigNum multiplierK() {
    return concatHash(padHex(groupN()), padHex(groupG()));
}

// `a` is the client's public value and `b` the server's; swapping them gives a different u.
BigNum scramblingU(const BigNum& a, const BigNum& b) {
    return concatHash(padHex(a), padHex(b));
}

// Pool name and user id are joined without a separator, and only the password is set off by ":".
// The inner hash goes in without `padHex`: it is a fixed 64 digits even when it starts with 8 or
// more, and padding it would change x.
BigNum passwordX(const QString& poolName, const QString& userId, const QString& password,
                 const BigNum& salt) {
    const QByteArray inner = hashText(poolName + userId + QLatin1Char(':') + password);
    return concatHash(padHex(salt), inner);
}

BigNum modExp(const BigNum& base, const BigNum& exponent) {
    Ctx ctx;
    BigNum out;
    check(crypto().BN_mod_exp(out.get(), base.get(), exponent.get(), groupN().get(), ctx.ctx));
    return out;
}

BigNum verifier(const BigNum& x) {
    return modExp(groupG(), x);
}

// `BN_nnmod` gives a result from 0 to N - 1 even for a negative value, where a plain remainder
// would keep the sign.
BigNum modN(const BigNum& value) {
    Ctx ctx;
    BigNum out;
    check(crypto().BN_nnmod(out.get(), value.get(), groupN().get(), ctx.ctx));
    return out;
}

BigNum modMul(const BigNum& a, const BigNum& b) {
    Ctx ctx;
    BigNum out;
    check(crypto().BN_mod_mul(out.get(), a.get(), b.get(), groupN().get(), ctx.ctx));
    return out;
}

BigNum modAdd(const BigNum& a, const BigNum& b) {
    Ctx ctx;
    BigNum out;
    check(crypto().BN_mod_add(out.get(), a.get(), b.get(), groupN().get(), ctx.ctx));
    return out;
}

// `secretBlock` is the decoded bytes, not the base64 text. The parts are joined without
// separators, so their order and exact spelling, the timestamp's included, decide the signature.
QByteArray claimSignature(QByteArrayView key, const QString& poolName, const QString& userId,
                          QByteArrayView secretBlock, const QString& timestamp) {
    const QByteArray message =
        poolName.toUtf8() + userId.toUtf8() + secretBlock.toByteArray() + timestamp.toUtf8();
    return QMessageAuthenticationCode::hash(message, key.toByteArray(), QCryptographicHash::Sha256)
        .toBase64();
}

SrpClient::SrpClient() : SrpClient(BigNum::random(1024)) {}

SrpClient::SrpClient(BigNum privateA) : privateA_(std::move(privateA)) {
    // Reads the member and not the parameter, whose value has been moved out by now.
    publicA_ = modExp(groupG(), privateA_);
    // a is at least 1024 random bits here, so A ≡ 0 cannot happen by chance; a fixed test value could.
    if (publicA_.isZero()) {
        throw CognitoException::invalidParameter(QStringLiteral("SRP_A must not be 0 mod N"));
    }
}

// Tests B, the salt and u before the password is used. The checks on B and u have to stay ahead of
// the calculation, since they refuse values that would weaken the proof.
QByteArray SrpClient::sessionKey(const QString& poolName, const QString& userIdForSrp,
                                 const QString& password, const QString& saltHex,
                                 const QString& serverBHex) const {
    const std::optional<BigNum> serverB = BigNum::fromHex(serverBHex.toLatin1());
    if (!serverB) {
        throw CognitoException::invalidParameter(QStringLiteral("SRP_B is not a hex number"));
    }
    const BigNum bReduced = modN(*serverB);
    if (bReduced.isZero()) {
        // A server that sends B ≡ 0 would make S = 0 and the proof independent of the password.
        throw CognitoException::invalidParameter(QStringLiteral("SRP_B must not be 0 mod N"));
    }
    const std::optional<BigNum> salt = BigNum::fromHex(saltHex.toLatin1());
    if (!salt) {
        throw CognitoException::invalidParameter(QStringLiteral("SALT is not a hex number"));
    }
    // Hashes B as the server sent it, not the reduced form, because both sides must hash the same
    // number; the reduced form serves the arithmetic below.
    const BigNum u = scramblingU(publicA_, *serverB);
    if (u.isZero()) {
        throw CognitoException::invalidParameter(QStringLiteral("the scrambling value u is 0"));
    }
    const BigNum x = passwordX(poolName, userIdForSrp, password, *salt);

    Ctx ctx;
    // S = (B - k * g^x) ^ (a + u * x) mod N, with the base reduced into [0, N).
    BigNum gx = modExp(groupG(), x);
    BigNum kgx;
    // The temporary from `multiplierK` lives until the end of the full expression, so its pointer
    // is valid throughout the call.
    check(crypto().BN_mod_mul(kgx.get(), multiplierK().get(), gx.get(), groupN().get(), ctx.ctx));
    BigNum base;
    // The difference is brought back into range when it is negative: with N = 23, B = 5 and k *
    // g^x = 9 the base is 19, not -4.
    check(crypto().BN_mod_sub(base.get(), bReduced.get(), kgx.get(), groupN().get(), ctx.ctx));
    BigNum ux;
    // A plain product without a modulus, since N is the modulus of the powers and not of their
    // exponents. u and x are SHA-256 values, so it has at most 512 bits.
    check(crypto().BN_mul(ux.get(), u.get(), x.get(), ctx.ctx));
    BigNum exponent;
    check(crypto().BN_add(exponent.get(), privateA_.get(), ux.get()));
    const BigNum s = modExp(base, exponent);

    // S is the key material and u the salt. Both go in as padded bytes, so a leading 00 byte from
    // `padHex` is part of the input and has to stay.
    return hkdf(QByteArray::fromHex(padHex(s)), QByteArray::fromHex(padHex(u)));
}

SrpClient::Claim SrpClient::claim(const QString& poolName, const QString& userIdForSrp,
                                  const QString& password, const QString& saltHex, const QString& serverBHex,
                                  const QString& secretBlockBase64, const QDateTime& now) const {
    // Decoded first, so an unreadable block is refused before the costly exponentiations. Empty
    // text decodes without an error and therefore needs its own test.
    const QByteArray::FromBase64Result secretBlock =
        QByteArray::fromBase64Encoding(secretBlockBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!secretBlock || secretBlock.decoded.isEmpty()) {
        throw CognitoException::invalidParameter(QStringLiteral("SECRET_BLOCK is not base64"));
    }
    const QByteArray key = sessionKey(poolName, userIdForSrp, password, saltHex, serverBHex);
    Claim claim;
    // Formatted once, and the same text is both signed and returned. The signature only matches if
    // the caller sends this text and does not format the time anew.
    claim.timestamp = timestamp(now);
    claim.signature = claimSignature(key, poolName, userIdForSrp, secretBlock.decoded, claim.timestamp);
    return claim;
}

}  // namespace zt::cognito::srp
