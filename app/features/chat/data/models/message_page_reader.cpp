#include "features/chat/data/models/message_page_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "features/chat/data/models/cached_time.h"
#include "features/chat/domain/reactions.h"

namespace zt {

namespace {

// The text is not plain, valid JSON as this reader knows it: the whole answer goes to the document reader.
struct Invalid {};
// The message holds something the reader leaves to the document reader.
struct Unsupported {};

constexpr int kMaxDepth = 256;

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends the code point as UTF-8.
void appendUtf8(QByteArray& out, char32_t cp) {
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
        if (!whole) {
            return n;
        }
        // Accumulated as a negative number so that the 64-bit minimum is reachable.
        const bool negative = *start == '-';
        qint64 acc = 0;
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        for (const char* d = negative ? start + 1 : start; d < p_; ++d) {
            const int digit = *d - '0';
            if (acc < (kMin + digit) / 10) {
                return n;  // beyond 64 bits: the document holds it as a fraction
            }
            acc = acc * 10 - digit;
        }
        if (!negative && acc == kMin) {
            return n;
        }
        n.whole = true;
        n.value = negative ? acc : -acc;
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

bool keyIs(QByteArrayView key, const char* name) {
    return key == QByteArrayView(name);
}

// A field seen twice: the document keeps the last, which this reader leaves to it.
void markSeen(unsigned& seen, unsigned bit) {
    if (seen & bit) {
        throw Unsupported{};
    }
    seen |= bit;
}

// The time rule of MessageModel::readTime for a whole number.
QDateTime timeOf(qint64 n) {
    constexpr qint64 kSecondsUpTo = 10'000'000'000LL;
    std::optional<QDateTime> t;
    if (n <= kSecondsUpTo) {
        constexpr qint64 kMaxSeconds = wire::kMaxEpochMs / 1000;
        if (n <= kMaxSeconds && n >= -kMaxSeconds) {
            t = cachedInstantOrNone(n * 1000);
        }
    } else {
        t = cachedInstantOrNone(n);
    }
    if (!t) {
        throw Unsupported{};  // the document reader names the fault
    }
    return *t;
}

Attachment readAttachment(Cursor& c) {
    enum : unsigned {
        kId = 1u << 0,
        kUrl = 1u << 1,
        kType = 1u << 2,
        kName = 1u << 3,
        kSize = 1u << 4,
        kWidth = 1u << 5,
        kHeight = 1u << 6,
        kDuration = 1u << 7,
        kThumbnail = 1u << 8,
        kPreview = 1u << 9,
        kSource = 1u << 10,
        kAnimated = 1u << 11,
        kGenerated = 1u << 12,
        kWaveform = 1u << 13,
        kRequired = kId | kUrl | kType | kName,
    };
    // A whole number in the range of int, else the attachment is for the document reader to drop.
    const auto smallNumber = [&c]() -> std::optional<int> {
        if (c.takeNull()) {
            return std::nullopt;
        }
        const qint64 n = c.wholeNumber();
        if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) {
            throw Unsupported{};
        }
        return int(n);
    };
    Attachment a;
    unsigned seen = 0;
    c.expect('{');
    if (!c.take('}')) {
        do {
            const QByteArrayView key = c.plainKey();
            if (keyIs(key, "id")) {
                markSeen(seen, kId);
                a.id = c.requiredText();
            } else if (keyIs(key, "url")) {
                markSeen(seen, kUrl);
                a.url = c.requiredText();
            } else if (keyIs(key, "file_type")) {
                markSeen(seen, kType);
                a.type = attachmentTypeFromWire(c.requiredText());
            } else if (keyIs(key, "file_name")) {
                markSeen(seen, kName);
                a.fileName = c.requiredText();
            } else if (keyIs(key, "file_size")) {
                markSeen(seen, kSize);
                a.fileSize = c.takeNull() ? 0 : c.wholeNumber();
            } else if (keyIs(key, "width")) {
                markSeen(seen, kWidth);
                a.width = smallNumber();
            } else if (keyIs(key, "height")) {
                markSeen(seen, kHeight);
                a.height = smallNumber();
            } else if (keyIs(key, "duration_ms")) {
                markSeen(seen, kDuration);
                if (!c.takeNull()) {
                    a.durationMs = c.wholeNumber();
                }
            } else if (keyIs(key, "thumbnail_url")) {
                markSeen(seen, kThumbnail);
                a.thumbnailUrl = c.textOrNull();
            } else if (keyIs(key, "preview_url")) {
                markSeen(seen, kPreview);
                a.previewUrl = c.textOrNull();
            } else if (keyIs(key, "source_id")) {
                markSeen(seen, kSource);
                a.sourceId = c.textOrNull();
            } else if (keyIs(key, "is_animated")) {
                markSeen(seen, kAnimated);
                a.isAnimated = c.truth(false);
            } else if (keyIs(key, "generated")) {
                markSeen(seen, kGenerated);
                a.generated = c.truth(false);
            } else if (keyIs(key, "waveform")) {
                markSeen(seen, kWaveform);
                if (c.takeNull()) {
                    continue;
                }
                if (c.peek() != '[') {
                    throw Unsupported{};
                }
                c.expect('[');
                QList<int> levels;
                if (!c.take(']')) {
                    do {
                        levels.append(int(std::clamp<qint64>(c.wholeNumber(), 0, 100)));
                    } while (c.take(','));
                    c.expect(']');
                }
                a.waveform = std::move(levels);
            } else {
                c.skipValue();
            }
        } while (c.take(','));
        c.expect('}');
    }
    if ((seen & kRequired) != kRequired) {
        throw Unsupported{};
    }
    return a;
}

QList<Mention> readMentions(Cursor& c) {
    QList<Mention> out;
    if (c.peek() != '[') {
        c.skipValue();  // anything but a list names nobody
        return out;
    }
    c.expect('[');
    if (c.take(']')) {
        return out;
    }
    do {
        if (c.peek() != '{') {
            c.skipValue();  // not a mention
            continue;
        }
        c.expect('{');
        std::optional<QString> kind, id, name, userId;
        bool rejected = false;
        unsigned seen = 0;
        if (!c.take('}')) {
            do {
                const QByteArrayView key = c.plainKey();
                std::optional<QString>* slot = nullptr;
                unsigned bit = 0;
                if (keyIs(key, "kind")) {
                    slot = &kind, bit = 1;
                } else if (keyIs(key, "id")) {
                    slot = &id, bit = 2;
                } else if (keyIs(key, "name")) {
                    slot = &name, bit = 4;
                } else if (keyIs(key, "user_id")) {
                    slot = &userId, bit = 8;
                }
                if (!slot) {
                    c.skipValue();
                    continue;
                }
                markSeen(seen, bit);
                if (c.peek() == '"') {
                    *slot = c.text();
                } else {
                    c.skipValue();  // not a text: the mention is not one (a user id is only left out)
                    if (bit != 8) {
                        rejected = true;
                    }
                }
            } while (c.take(','));
            c.expect('}');
        }
        if (rejected || !kind || !id || id->isEmpty() || !name || name->trimmed().isEmpty()) {
            continue;
        }
        Mention m;
        if (*kind == QLatin1String("user")) {
            m.kind = MentionKind::user;
        } else if (*kind == QLatin1String("character")) {
            m.kind = MentionKind::character;
        } else {
            continue;
        }
        m.id = *id;
        m.name = *name;
        if (userId && !userId->isEmpty()) {
            m.userId = *userId;
        }
        if (out.size() >= kMaxMentions) {
            continue;  // the list is full; the rest is only read past
        }
        const bool taken = std::any_of(out.cbegin(), out.cend(), [&m](const Mention& other) {
            return other.kind == m.kind && other.id == m.id;
        });
        if (!taken) {
            out.append(std::move(m));
        }
    } while (c.take(','));
    c.expect(']');
    return out;
}

// One user's entry of a reactions object, as the document would order it.
struct ReactionEntry {
    QByteArrayView user;
    QStringList keys;
};

// A reactions object's entries in key order, the last of equal keys kept (as the document keeps them).
// `all` reads the current form (a list of keys or one key per user), otherwise the legacy form (one key).
std::optional<std::vector<ReactionEntry>> readReactions(Cursor& c, bool all) {
    if (c.peek() != '{') {
        c.skipValue();
        return std::nullopt;
    }
    c.expect('{');
    std::vector<ReactionEntry> entries;
    if (!c.take('}')) {
        do {
            ReactionEntry entry{c.plainKey(), {}};
            const char first = c.peek();
            if (first == '"') {
                QString key = c.text();
                if (!key.isEmpty()) {
                    entry.keys.append(std::move(key));
                }
            } else if (first == '[' && all) {
                c.expect('[');
                if (!c.take(']')) {
                    do {
                        if (c.peek() != '"') {
                            c.skipValue();
                            continue;
                        }
                        QString key = c.text();
                        if (!key.isEmpty() && !entry.keys.contains(key)) {
                            entry.keys.append(std::move(key));
                        }
                    } while (c.take(','));
                    c.expect(']');
                }
            } else {
                c.skipValue();
            }
            entries.push_back(std::move(entry));
        } while (c.take(','));
        c.expect('}');
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ReactionEntry& a, const ReactionEntry& b) { return a.user < b.user; });
    std::vector<ReactionEntry> unique;
    unique.reserve(entries.size());
    for (ReactionEntry& entry : entries) {
        if (!unique.empty() && unique.back().user == entry.user) {
            unique.back() = std::move(entry);
        } else {
            unique.push_back(std::move(entry));
        }
    }
    return unique;
}

ReactionMap reactionMapOf(const std::optional<std::vector<ReactionEntry>>& all,
                          const std::optional<std::vector<ReactionEntry>>& legacy) {
    ReactionMap map;
    if (all) {
        for (const ReactionEntry& entry : *all) {
            if (!entry.keys.isEmpty()) {
                map.insert(QString::fromLatin1(entry.user), entry.keys);
            }
        }
    }
    if (legacy) {
        for (const ReactionEntry& entry : *legacy) {
            const QString user = QString::fromLatin1(entry.user);
            if (!entry.keys.isEmpty() && !map.contains(user)) {
                map.insert(user, {entry.keys.first()});
            }
        }
    }
    return map;
}

// A message in the common shape; throws Unsupported for anything else.
MessageModel readMessage(Cursor& c) {
    enum : unsigned {
        kMessageId = 1u << 0,
        kChatId = 1u << 1,
        kUserId = 1u << 2,
        kContent = 1u << 3,
        kType = 1u << 4,
        kCreated = 1u << 5,
        kUpdated = 1u << 6,
        kEdited = 1u << 7,
        kDeleted = 1u << 8,
        kCharacter = 1u << 9,
        kRead = 1u << 10,
        kAttachments = 1u << 11,
        kReply = 1u << 12,
        kTrigger = 1u << 13,
        kUsername = 1u << 14,
        kMentions = 1u << 15,
        kAll = 1u << 16,
        kLegacy = 1u << 17,
        kRequired = kMessageId | kChatId | kUserId | kContent | kCreated,
    };
    MessageModel m;
    m.status = MessageStatus::sent;
    unsigned seen = 0;
    std::optional<QString> type;
    std::optional<std::vector<ReactionEntry>> all;
    std::optional<std::vector<ReactionEntry>> legacy;
    c.expect('{');
    if (!c.take('}')) {
        do {
            const QByteArrayView key = c.plainKey();
            if (keyIs(key, "message_id")) {
                markSeen(seen, kMessageId);
                m.messageId = c.requiredText();
            } else if (keyIs(key, "chat_id")) {
                markSeen(seen, kChatId);
                m.chatId = c.requiredText();
            } else if (keyIs(key, "user_id")) {
                markSeen(seen, kUserId);
                m.userId = c.requiredText();
            } else if (keyIs(key, "content")) {
                markSeen(seen, kContent);
                m.content = c.requiredText();
            } else if (keyIs(key, "message_type")) {
                markSeen(seen, kType);
                type = c.textOrNull();
            } else if (keyIs(key, "created_at")) {
                markSeen(seen, kCreated);
                m.createdAt = timeOf(c.wholeNumber());
            } else if (keyIs(key, "updated_at")) {
                markSeen(seen, kUpdated);
                if (!c.takeNull()) {
                    m.updatedAt = timeOf(c.wholeNumber());
                }
            } else if (keyIs(key, "edited")) {
                markSeen(seen, kEdited);
                m.edited = c.truth(false);
            } else if (keyIs(key, "deleted")) {
                markSeen(seen, kDeleted);
                m.deleted = c.truth(false);
            } else if (keyIs(key, "is_read_by_me")) {
                markSeen(seen, kRead);
                m.isReadByMe = c.truth(false);
            } else if (keyIs(key, "character_id")) {
                markSeen(seen, kCharacter);
                m.characterId = c.textOrNull();
            } else if (keyIs(key, "reply_to_message_id")) {
                markSeen(seen, kReply);
                m.replyToMessageId = c.textOrNull();
            } else if (keyIs(key, "triggered_by")) {
                markSeen(seen, kTrigger);
                m.triggeredBy = c.textOrNull();
            } else if (keyIs(key, "username")) {
                markSeen(seen, kUsername);
                m.username = c.textOrNull();
            } else if (keyIs(key, "attachments")) {
                markSeen(seen, kAttachments);
                if (c.takeNull()) {
                    continue;
                }
                if (c.peek() != '[') {
                    throw Unsupported{};
                }
                c.expect('[');
                if (!c.take(']')) {
                    do {
                        if (c.peek() != '{') {
                            c.skipValue();  // not an attachment: only itself is dropped
                            continue;
                        }
                        m.attachments.append(readAttachment(c));
                    } while (c.take(','));
                    c.expect(']');
                }
            } else if (keyIs(key, "mentions")) {
                markSeen(seen, kMentions);
                m.mentions = readMentions(c);
            } else if (keyIs(key, "all_reactions")) {
                markSeen(seen, kAll);
                all = readReactions(c, true);
            } else if (keyIs(key, "reactions")) {
                markSeen(seen, kLegacy);
                legacy = readReactions(c, false);
            } else if (keyIs(key, "dice_roll") || keyIs(key, "chat_event") || keyIs(key, "game") ||
                       keyIs(key, "coin_flip") || keyIs(key, "safety_warning")) {
                // Rare and rich: read by their own readers through the document, unless empty.
                if (!c.takeNull()) {
                    throw Unsupported{};
                }
            } else {
                c.skipValue();
            }
        } while (c.take(','));
        c.expect('}');
    }
    if ((seen & kRequired) != kRequired) {
        throw Unsupported{};
    }
    m.messageType = parseMessageType(type);
    m.reactions = reactionMapOf(all, legacy);
    return m;
}

// One row: read here, or by the document reader on the message's own bytes.
MessagePageRow readRow(Cursor& c) {
    const char* start = c.at();
    try {
        return MessagePageRow{readMessage(c), {}};
    } catch (const Unsupported&) {
    }
    c.moveTo(start);
    c.skipValue();
    const QByteArray bytes(start, c.at() - start);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw Invalid{};
    }
    try {
        return MessagePageRow{MessageModel::fromJson(doc.object()), {}};
    } catch (const JsonTypeError& e) {
        return MessagePageRow{std::nullopt, QString::fromUtf8(e.what())};
    }
}

QList<MessagePageRow> readRows(Cursor& c) {
    QList<MessagePageRow> rows;
    c.expect('[');
    if (c.take(']')) {
        return rows;
    }
    do {
        if (c.peek() == '{') {
            rows.append(readRow(c));
        } else {
            c.skipValue();
        }
    } while (c.take(','));
    c.expect(']');
    return rows;
}

}  // namespace

std::optional<QList<MessagePageRow>> readMessageArray(QByteArrayView json) {
    Cursor c(json.data(), json.data() + json.size());
    try {
        QList<MessagePageRow> rows = readRows(c);
        if (!c.atEnd()) {
            return std::nullopt;
        }
        return rows;
    } catch (const Invalid&) {
        return std::nullopt;
    } catch (const Unsupported&) {
        return std::nullopt;
    }
}

std::optional<QList<MessagePageRow>> readMessagePage(QByteArrayView json) {
    Cursor c(json.data(), json.data() + json.size());
    try {
        QList<MessagePageRow> rows;
        bool found = false;
        c.expect('{');
        if (!c.take('}')) {
            do {
                const QByteArrayView key = c.plainKey();
                if (keyIs(key, "messages")) {
                    if (found) {
                        return std::nullopt;  // the document keeps the last one
                    }
                    found = true;
                    if (c.peek() == '[') {
                        rows = readRows(c);
                    } else {
                        c.skipValue();  // no list: no rows
                    }
                } else {
                    c.skipValue();
                }
            } while (c.take(','));
            c.expect('}');
        }
        if (!c.atEnd()) {
            return std::nullopt;
        }
        return rows;
    } catch (const Invalid&) {
        return std::nullopt;
    } catch (const Unsupported&) {
        return std::nullopt;  // a key the reader does not take apart
    }
}

}  // namespace zt
