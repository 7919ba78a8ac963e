/*
 * Builds attachments and mentions by pulling values off one shared Cursor, each reader moving it
 * just past what it read. Members may come in any order, and a known key that repeats ends the
 * read through markSeen. The two kinds differ in strictness: an attachment object that can't be
 * read exactly throws out of the whole call, while an unusable mention is read to its end and left
 * out. After a throw the cursor stands wherever the failure was, so it must be repositioned before
 * further use.
 */
#include "features/chat/data/models/json_cursor.h"

#include <algorithm>

namespace zt::jsonfast {

Attachment readAttachment(Cursor& c) {
    // One bit per known key; kRequired gathers the four whose absence fails the object at the end.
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
        // Null has to be tried first, since wholeNumber throws on it.
        if (c.takeNull()) {
            return std::nullopt;
        }
        const qint64 n = c.wholeNumber();
        // Compared while still 64 bits wide: 2147483648 throws here instead of changing value in
        // the cast.
        if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) {
            throw Unsupported{};
        }
        return int(n);
    };
    Attachment a;
    unsigned seen = 0;
    c.expect('{');
    // The empty object is taken apart because plainKey insists on a quote; for the same reason a
    // comma before the closing brace throws Invalid.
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
                // The key counts as seen even when null, which is stored as 0.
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
                    // In a do-while, continue jumps to the condition, so the comma after the null
                    // is still consumed.
                    continue;
                }
                if (c.peek() != '[') {
                    throw Unsupported{};
                }
                c.expect('[');
                QList<int> levels;
                if (!c.take(']')) {
                    do {
                        // Clamped before narrowing, so 250 gives 100, -3 gives 0 and 4294967297
                        // gives 100, not 1. A fraction such as 0.5 throws from wholeNumber and
                        // gives up the whole attachment.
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
    // With id, url and file_type but no file_name, the masked bits are 7 against the required 15,
    // so it throws.
    if ((seen & kRequired) != kRequired) {
        throw Unsupported{};
    }
    return a;
}

// Malformed JSON, an escaped key or a repeated known key still throws; other unusable entries just
// vanish from the result.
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
        // Declared per entry, so nothing carries over from the mention before.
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
                // Marked before the value is looked at, so a second "kind" throws even if the
                // first was not text.
                markSeen(seen, bit);
                if (c.peek() == '"') {
                    *slot = c.text();
                } else {
                    c.skipValue();  // not a text: the mention is not one (a user id is only left out)
                    if (bit != 8) {
                        // Only noted here, because the rest of the object must still be consumed
                        // before the entry can be dropped.
                        rejected = true;
                    }
                }
            } while (c.take(','));
            c.expect('}');
        }
        // Each optional is tested before it is dereferenced. A name of spaces alone is refused,
        // but an accepted name keeps its outer spaces.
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
        // Checked once the object is fully read, so the cursor is already past it. Dropped and
        // duplicate entries use up no room.
        if (out.size() >= kMaxMentions) {
            continue;  // the list is full; the rest is only read past
        }
        // Kind and id together identify a mention: user 7 and character 7 both stay, while a
        // second user 7 is dropped even under another name.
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

// Appends to `out` without clearing it, so a throw partway leaves the earlier attachments there.
// For [1, {valid}, "x"] it appends one and returns 2.
qsizetype readAttachments(Cursor& c, QList<Attachment>& out) {
    qsizetype dropped = 0;
    if (c.takeNull()) {
        return dropped;
    }
    if (c.peek() != '[') {
        throw Unsupported{};
    }
    c.expect('[');
    if (!c.take(']')) {
        do {
            if (c.peek() != '{') {
                c.skipValue();  // not an attachment: only itself is dropped
                ++dropped;
                continue;
            }
            out.append(readAttachment(c));
        } while (c.take(','));
        c.expect(']');
    }
    return dropped;
}

}  // namespace zt::jsonfast
