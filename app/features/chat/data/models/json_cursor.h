#pragma once
// A pull reader over the bytes of a JSON text for the readers that build values straight from the
// wire (message pages, socket frames) instead of through a JSON document. It is strict: anything it
// does not know to be plain, valid JSON throws Invalid, and the caller then hands the whole text to
// the document reader, which decides. Readers throw Unsupported for a value they leave to the document
// reader (the caller re-reads that part through a document).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstring>
#include <limits>
#include <optional>

#include "features/chat/domain/attachment.h"
#include "features/chat/domain/mention.h"

namespace zt::jsonfast {

// The text is not plain, valid JSON as this reader knows it: the whole answer goes to the document reader.
struct Invalid {};
// The message holds something the reader leaves to the document reader.
struct Unsupported {};

inline constexpr int kMaxDepth = 256;

inline bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends the code point as UTF-8.
inline void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

struct Number {
    bool whole = false;  // an integer literal that fits 64 bits
    qint64 value = 0;
};

class Cursor {
public:
    Cursor(const char* begin, const char* end) : p_(begin), end_(end) {}

    const char* at() const { return p_; }
    void moveTo(const char* p) { p_ = p; }

    void skipSpace() {
        while (p_ < end_ && isSpace(*p_)) {
            ++p_;
        }
    }
    bool atEnd() {
        skipSpace();
        return p_ == end_;
    }
    char peek() {
        skipSpace();
        if (p_ == end_) {
            throw Invalid{};
        }
        return *p_;
    }
    void expect(char c) {
        if (peek() != c) {
            throw Invalid{};
        }
        ++p_;
    }
    bool take(char c) {
        if (peek() == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool takeLiteral(const char* word, std::size_t length) {
        skipSpace();
        if (std::size_t(end_ - p_) >= length && std::memcmp(p_, word, length) == 0) {
            p_ += length;
            return true;
        }
        return false;
    }
    bool takeNull() {
        if (peek() != 'n') {
            return false;
        }
        if (!takeLiteral("null", 4)) {
            throw Invalid{};
        }
        return true;
    }

    // An object's key when it is plain ASCII without escapes (what every key of the service is).
    QByteArrayView plainKey() {
        expect('"');
        const char* start = p_;
        while (p_ < end_) {
            const char c = *p_;
            if (c == '"') {
                const QByteArrayView key(start, p_ - start);
                ++p_;
                expect(':');
                return key;
            }
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) {
                throw Unsupported{};
            }
            ++p_;
        }
        throw Invalid{};
    }

    QString text() {
        expect('"');
        const char* start = p_;
        bool ascii = true;
        while (p_ < end_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                const qsizetype length = p_ - start;
                ++p_;
                return ascii ? QString::fromLatin1(start, length) : QString::fromUtf8(start, length);
            }
            if (c == '\\') {
                return escapedText(start);
            }
            if (c < 0x20) {
                throw Invalid{};
            }
            if (c >= 0x80) {
                ascii = false;
                p_ = checkedUtf8(p_);
            } else {
                ++p_;
            }
        }
        throw Invalid{};
    }

    Number number() {
        skipSpace();
        const char* start = p_;
        bool whole = true;
        if (p_ < end_ && *p_ == '-') {
            ++p_;
        }
        if (p_ == end_ || !isDigit(*p_)) {
            throw Invalid{};
        }
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        if (p_ < end_ && *p_ == '.') {
            whole = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_)) {
                throw Invalid{};
            }
            while (p_ < end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            whole = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (p_ == end_ || !isDigit(*p_)) {
                throw Invalid{};
            }
            while (p_ < end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        Number n;
        if (whole) {
            // Accumulated as a negative number so that the 64-bit minimum is reachable.
            const bool negative = *start == '-';
            qint64 acc = 0;
            constexpr qint64 kMin = std::numeric_limits<qint64>::min();
            bool fits = true;
            for (const char* d = negative ? start + 1 : start; d < p_ && fits; ++d) {
                const int digit = *d - '0';
                if (acc < (kMin + digit) / 10) {
                    fits = false;  // beyond 64 bits: the document holds it as a double
                } else {
                    acc = acc * 10 - digit;
                }
            }
            if (fits && (negative || acc != kMin)) {
                n.whole = true;
                n.value = negative ? acc : -acc;
                return n;
            }
        }
        // Every other number must be one the document reader takes: it reads numbers with the same
        // conversion and refuses a text whose value no double holds (1e400, 1e-400), so this reader
        // refuses exactly those too rather than give rows the document route would reject.
        bool ok = false;
        (void)QByteArrayView(start, p_ - start).toDouble(&ok);
        if (!ok) {
            throw Invalid{};
        }
        return n;
    }

    // A whole number (a fraction or text is for the document reader).
    qint64 wholeNumber() {
        const char c = peek();
        if (c != '-' && !isDigit(c)) {
            throw Unsupported{};
        }
        const Number n = number();
        if (!n.whole) {
            throw Unsupported{};
        }
        return n.value;
    }

    std::optional<QString> textOrNull() {
        const char c = peek();
        if (c == '"') {
            return text();
        }
        if (c == 'n' && takeLiteral("null", 4)) {
            return std::nullopt;
        }
        throw Unsupported{};
    }

    QString requiredText() {
        if (peek() != '"') {
            throw Unsupported{};
        }
        return text();
    }

    // true, false, or null for `fallback`.
    bool truth(bool fallback) {
        if (takeLiteral("true", 4)) {
            return true;
        }
        if (takeLiteral("false", 5)) {
            return false;
        }
        if (takeLiteral("null", 4)) {
            return fallback;
        }
        peek();
        throw Unsupported{};
    }

    void skipValue(int depth = 0) {
        if (depth > kMaxDepth) {
            throw Invalid{};
        }
        switch (peek()) {
            case '"':
                text();
                return;
            case '{':
                ++p_;
                if (take('}')) {
                    return;
                }
                do {
                    if (peek() != '"') {
                        throw Invalid{};
                    }
                    text();
                    expect(':');
                    skipValue(depth + 1);
                } while (take(','));
                expect('}');
                return;
            case '[':
                ++p_;
                if (take(']')) {
                    return;
                }
                do {
                    skipValue(depth + 1);
                } while (take(','));
                expect(']');
                return;
            case 't':
                if (!takeLiteral("true", 4)) {
                    throw Invalid{};
                }
                return;
            case 'f':
                if (!takeLiteral("false", 5)) {
                    throw Invalid{};
                }
                return;
            case 'n':
                if (!takeLiteral("null", 4)) {
                    throw Invalid{};
                }
                return;
            default:
                number();
        }
    }

private:
    // The end of the well-formed UTF-8 sequence at `p` (shortest form, no surrogates, at most U+10FFFF).
    const char* checkedUtf8(const char* p) const {
        const auto byte = [&](const char* q) { return static_cast<unsigned char>(*q); };
        const unsigned char lead = byte(p);
        int extra = 0;
        char32_t min = 0;
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, min = 0x80, cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, min = 0x800, cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, min = 0x10000, cp = lead & 0x07;
        } else {
            throw Invalid{};
        }
        if (end_ - p <= extra) {
            throw Invalid{};
        }
        for (int i = 1; i <= extra; ++i) {
            const unsigned char c = byte(p + i);
            if ((c & 0xC0) != 0x80) {
                throw Invalid{};
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            throw Invalid{};
        }
        return p + extra + 1;
    }

    unsigned hex4() {
        if (end_ - p_ < 4) {
            throw Invalid{};
        }
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p_[i];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= unsigned(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= unsigned(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= unsigned(c - 'A' + 10);
            } else {
                throw Invalid{};
            }
        }
        p_ += 4;
        return value;
    }

    // The rest of a text from the first backslash: escapes decoded into UTF-8, then one conversion.
    QString escapedText(const char* start) {
        QByteArray out(start, p_ - start);
        while (p_ < end_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return QString::fromUtf8(out);
            }
            if (c < 0x20) {
                throw Invalid{};
            }
            if (c >= 0x80) {
                const char* next = checkedUtf8(p_);
                out.append(p_, next - p_);
                p_ = next;
                continue;
            }
            if (c != '\\') {
                out.append(char(c));
                ++p_;
                continue;
            }
            if (++p_ == end_) {
                throw Invalid{};
            }
            const char e = *p_++;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.append(e);
                    break;
                case 'b':
                    out.append('\b');
                    break;
                case 'f':
                    out.append('\f');
                    break;
                case 'n':
                    out.append('\n');
                    break;
                case 'r':
                    out.append('\r');
                    break;
                case 't':
                    out.append('\t');
                    break;
                case 'u': {
                    const unsigned high = hex4();
                    if (high >= 0xDC00 && high <= 0xDFFF) {
                        throw Invalid{};  // a lone low surrogate: left to the document reader
                    }
                    if (high >= 0xD800 && high <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                            throw Invalid{};
                        }
                        p_ += 2;
                        const unsigned low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) {
                            throw Invalid{};
                        }
                        appendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
                    } else {
                        appendUtf8(out, high);
                    }
                    break;
                }
                default:
                    throw Invalid{};
            }
        }
        throw Invalid{};
    }

    const char* p_;
    const char* end_;
};

inline bool keyIs(QByteArrayView key, const char* name) {
    return key == QByteArrayView(name);
}

// A field seen twice: the document keeps the last, which this reader leaves to it.
inline void markSeen(unsigned& seen, unsigned bit) {
    if (seen & bit) {
        throw Unsupported{};
    }
    seen |= bit;
}

// One attachment object, as Attachment::fromJson reads it; Unsupported for any attachment that reader
// would refuse or read with a fraction (the document reader then drops or reads it).
Attachment readAttachment(Cursor& c);

// A mentions value, as mentionsFromJson reads it.
QList<Mention> readMentions(Cursor& c);

// An "attachments" value: null for none, else a list whose objects are read with readAttachment and
// whose other items are dropped (Unsupported for anything else). Gives how many items were dropped.
qsizetype readAttachments(Cursor& c, QList<Attachment>& out);

// The bits of `seen` that readSharedField sets for the required fields.
inline constexpr unsigned kSharedRequired = (1u << 16) | (1u << 17) | (1u << 18) | (1u << 19);

// The fields a stored and a live message read alike: the ids and content (required texts), the
// character, the edited and deleted marks, reply, trigger, username, mentions, attachments, and the
// rich parts, which are read here only when null. False when `key` is none of them. `seen` takes bits
// from 1 << 16 up.
template <typename Message>
bool readSharedField(Cursor& c, QByteArrayView key, Message& m, unsigned& seen,
                     qsizetype& droppedAttachments) {
    if (keyIs(key, "message_id")) {
        markSeen(seen, 1u << 16);
        m.messageId = c.requiredText();
    } else if (keyIs(key, "chat_id")) {
        markSeen(seen, 1u << 17);
        m.chatId = c.requiredText();
    } else if (keyIs(key, "user_id")) {
        markSeen(seen, 1u << 18);
        m.userId = c.requiredText();
    } else if (keyIs(key, "content")) {
        markSeen(seen, 1u << 19);
        m.content = c.requiredText();
    } else if (keyIs(key, "character_id")) {
        markSeen(seen, 1u << 20);
        m.characterId = c.textOrNull();
    } else if (keyIs(key, "edited")) {
        markSeen(seen, 1u << 21);
        m.edited = c.truth(false);
    } else if (keyIs(key, "deleted")) {
        markSeen(seen, 1u << 22);
        m.deleted = c.truth(false);
    } else if (keyIs(key, "reply_to_message_id")) {
        markSeen(seen, 1u << 24);
        m.replyToMessageId = c.textOrNull();
    } else if (keyIs(key, "triggered_by")) {
        markSeen(seen, 1u << 25);
        m.triggeredBy = c.textOrNull();
    } else if (keyIs(key, "username")) {
        markSeen(seen, 1u << 26);
        m.username = c.textOrNull();
    } else if (keyIs(key, "attachments")) {
        markSeen(seen, 1u << 27);
        droppedAttachments = readAttachments(c, m.attachments);
    } else if (keyIs(key, "mentions")) {
        markSeen(seen, 1u << 28);
        m.mentions = readMentions(c);
    } else if (keyIs(key, "dice_roll") || keyIs(key, "chat_event") || keyIs(key, "game") ||
               keyIs(key, "coin_flip") || keyIs(key, "safety_warning")) {
        // Rare and rich: read by their own readers through the document, unless empty.
        if (!c.takeNull()) {
            throw Unsupported{};
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace zt::jsonfast
