/*
 * Converts attachments between their JSON form and the `Attachment` struct, and decides from a
 * MIME type and a size whether a file may be attached. Reading is strict in `fromJson`, while
 * `tryFromJson` wraps it and turns a type error into no attachment; `toJson` writes the same keys
 * back and leaves out what is unset. The size rules rest on two constant tables: an extension
 * leads to a MIME type, and that type to a kind and a byte limit, which `check` compares with the
 * size. Nothing here keeps state between calls.
 */
#include "features/chat/domain/attachment.h"

#include <QJsonArray>
#include <cmath>

#include "features/chat/domain/json_values.h"

using namespace Qt::Literals::StringLiterals;

namespace zt {

QString attachmentTypeName(AttachmentType type) {
    switch (type) {
        case AttachmentType::image:
            return u"image"_s;
        case AttachmentType::file:
            return u"file"_s;
        case AttachmentType::video:
            return u"video"_s;
        case AttachmentType::audio:
            return u"audio"_s;
        case AttachmentType::sticker:
            return u"sticker"_s;
        case AttachmentType::gif:
            return u"gif"_s;
    }
    // Reached only by a value outside the enum; without a default label the compiler can warn when
    // a new type has no case.
    return u"file"_s;
}

// Case is ignored, so "GIF" reads as gif. "file" has no test of its own: it shares the last return
// with every unknown word, so a new type on the wire still gives a usable attachment.
AttachmentType attachmentTypeFromWire(const QString& text) {
    const QString t = text.toLower();
    if (t == "image"_L1) {
        return AttachmentType::image;
    }
    if (t == "video"_L1) {
        return AttachmentType::video;
    }
    if (t == "audio"_L1) {
        return AttachmentType::audio;
    }
    if (t == "sticker"_L1) {
        return AttachmentType::sticker;
    }
    if (t == "gif"_L1) {
        return AttachmentType::gif;
    }
    return AttachmentType::file;
}

Attachment Attachment::fromJson(const QJsonObject& json) {
    Attachment a;
    a.id = wire::requireText(json, "id"_L1);
    a.url = wire::requireText(json, "url"_L1);
    a.type = attachmentTypeFromWire(wire::requireText(json, "file_type"_L1));
    a.fileName = wire::requireText(json, "file_name"_L1);
    // An absent size becomes 0, so 0 can also mean that the size is unknown.
    a.fileSize = wire::optInteger(json, "file_size"_L1).value_or(0);
    a.thumbnailUrl = wire::optText(json, "thumbnail_url"_L1);
    a.previewUrl = wire::optText(json, "preview_url"_L1);
    a.width = wire::optInt(json, "width"_L1);
    a.height = wire::optInt(json, "height"_L1);
    a.isAnimated = wire::optBool(json, "is_animated"_L1, false);
    a.sourceId = wire::optText(json, "source_id"_L1);
    // The fraction is cut before the conversion to an integer: 1234.9 becomes 1234.
    if (auto d = wire::optNumber(json, "duration_ms"_L1)) {
        a.durationMs = wire::saturate(std::trunc(*d));
    }
    // An absent waveform stays unset, whereas an empty list gives a set but empty one, which
    // `toJson` writes back as [].
    const QJsonValue wave = json.value("waveform"_L1);
    if (!wire::isAbsent(wave)) {
        if (!wave.isArray()) {
            wire::typeError("waveform"_L1, "a list");
        }
        QList<int> levels;
        const QJsonArray arr = wave.toArray();
        levels.reserve(arr.size());
        for (const QJsonValue& v : arr) {
            // Levels are forced into 0 to 100, so -5 becomes 0 and 300 becomes 100. An entry that
            // gives no whole number is dropped without a placeholder, so the result can be shorter
            // than the list received.
            if (auto n = wire::wholeNumber(v)) {
                levels.append(int(std::clamp<qint64>(*n, 0, 100)));
            }
        }
        a.waveform = levels;
    }
    a.generated = wire::isTrue(json.value("generated"_L1));
    return a;
}

// Lets a caller skip one malformed entry instead of losing a whole message. Only JsonTypeError is
// caught; any other exception passes through.
std::optional<Attachment> Attachment::tryFromJson(const QJsonValue& json) {
    if (!json.isObject()) {
        return std::nullopt;
    }
    try {
        return fromJson(json.toObject());
    } catch (const JsonTypeError&) {
        return std::nullopt;
    }
}

// Optional fields are written only when set and the two flags only when true, since `fromJson`
// reads an absent `is_animated` as false. The size is written even when it is 0.
QJsonObject Attachment::toJson() const {
    QJsonObject o;
    o.insert("id"_L1, id);
    o.insert("url"_L1, url);
    o.insert("file_type"_L1, attachmentTypeName(type));
    o.insert("file_name"_L1, fileName);
    o.insert("file_size"_L1, fileSize);
    if (thumbnailUrl) {
        o.insert("thumbnail_url"_L1, *thumbnailUrl);
    }
    if (previewUrl) {
        o.insert("preview_url"_L1, *previewUrl);
    }
    if (width) {
        o.insert("width"_L1, *width);
    }
    if (height) {
        o.insert("height"_L1, *height);
    }
    if (isAnimated) {
        o.insert("is_animated"_L1, true);
    }
    if (sourceId) {
        o.insert("source_id"_L1, *sourceId);
    }
    if (durationMs) {
        o.insert("duration_ms"_L1, *durationMs);
    }
    if (waveform) {
        QJsonArray arr;
        for (int level : *waveform) {
            arr.append(level);
        }
        o.insert("waveform"_L1, arr);
    }
    if (generated) {
        o.insert("generated"_L1, true);
    }
    return o;
}

// Size, preview and animation keep the struct's defaults, as only the arguments are filled in.
Attachment Attachment::sticker(const QString& emojiId, const QString& url, const QString& name, int width,
                               int height) {
    Attachment a;
    a.id = emojiId;
    a.url = url;
    a.type = AttachmentType::sticker;
    a.fileName = name;
    a.width = width;
    a.height = height;
    return a;
}

// Marks the result as animated whatever the arguments, and stores an unknown size as 0, just as
// `fromJson` does.
Attachment Attachment::gif(const QString& id, const QString& url, const QString& title,
                           std::optional<qint64> fileSize, const std::optional<QString>& previewUrl,
                           const std::optional<QString>& thumbnailUrl, std::optional<int> width,
                           std::optional<int> height, const std::optional<QString>& sourceId) {
    Attachment a;
    a.id = id;
    a.url = url;
    a.type = AttachmentType::gif;
    a.fileName = title;
    a.fileSize = fileSize.value_or(0);
    a.previewUrl = previewUrl;
    a.thumbnailUrl = thumbnailUrl;
    a.width = width;
    a.height = height;
    a.sourceId = sourceId;
    a.isAnimated = true;
    return a;
}

QString attachmentKindName(AttachmentKind kind) {
    switch (kind) {
        case AttachmentKind::image:
            return u"image"_s;
        case AttachmentKind::gif:
            return u"gif"_s;
        case AttachmentKind::pdf:
            return u"pdf"_s;
        case AttachmentKind::document:
            return u"document"_s;
        case AttachmentKind::text:
            return u"text"_s;
        case AttachmentKind::archive:
            return u"archive"_s;
        case AttachmentKind::voice:
            return u"voice"_s;
        case AttachmentKind::video:
            return u"video"_s;
    }
    // A value outside the enum gives a null string here, unlike `attachmentTypeName`, which falls
    // back to "file".
    return {};
}

namespace {

struct LimitRow {
    QLatin1StringView mime;
    AttachmentKind kind;
    qint64 maxBytes;
};

// Being 64-bit, it makes the products in the table 64-bit too: 50 * kMiB is 52428800 bytes.
constexpr qint64 kMiB = 1048576;

// The accepted MIME types: a type without a row is unsupported. These limits are not always final,
// because `limitFor` may lower them.
constexpr LimitRow kLimits[] = {
    {"image/jpeg"_L1, AttachmentKind::image, 10 * kMiB},
    {"image/png"_L1, AttachmentKind::image, 10 * kMiB},
    {"image/webp"_L1, AttachmentKind::image, 10 * kMiB},
    {"image/gif"_L1, AttachmentKind::gif, 5 * kMiB},
    {"application/pdf"_L1, AttachmentKind::pdf, 20 * kMiB},
    {"application/msword"_L1, AttachmentKind::document, 20 * kMiB},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_L1, AttachmentKind::document,
     20 * kMiB},
    {"text/plain"_L1, AttachmentKind::text, 5 * kMiB},
    {"application/zip"_L1, AttachmentKind::archive, 50 * kMiB},
    {"application/x-rar-compressed"_L1, AttachmentKind::archive, 50 * kMiB},
    {"audio/mp4"_L1, AttachmentKind::voice, 10 * kMiB},
    {"audio/wav"_L1, AttachmentKind::voice, 10 * kMiB},
    {"video/mp4"_L1, AttachmentKind::video, 50 * kMiB},
};

struct ExtensionRow {
    QLatin1StringView extension;
    QLatin1StringView mime;
};

// Keys are lower case and have no dot. Each MIME type named here also has a row in `kLimits`; a
// new extension needs one there too, or `check` will refuse its files.
constexpr ExtensionRow kExtensions[] = {
    {"jpg"_L1, "image/jpeg"_L1},
    {"jpeg"_L1, "image/jpeg"_L1},
    {"png"_L1, "image/png"_L1},
    {"webp"_L1, "image/webp"_L1},
    {"gif"_L1, "image/gif"_L1},
    {"pdf"_L1, "application/pdf"_L1},
    {"doc"_L1, "application/msword"_L1},
    {"docx"_L1, "application/vnd.openxmlformats-officedocument.wordprocessingml.document"_L1},
    {"txt"_L1, "text/plain"_L1},
    {"zip"_L1, "application/zip"_L1},
    {"rar"_L1, "application/x-rar-compressed"_L1},
    {"m4a"_L1, "audio/mp4"_L1},
    {"wav"_L1, "audio/wav"_L1},
};

}  // namespace

// The match is exact and case-sensitive, so "text/plain; charset=utf-8" or "IMAGE/PNG" finds no
// rule. Callers have to pass the bare lower-case type.
std::optional<AttachmentRule> AttachmentLimits::ruleFor(const QString& mimeType) {
    for (const LimitRow& row : kLimits) {
        if (mimeType == row.mime) {
            return AttachmentRule{row.kind, row.maxBytes};
        }
    }
    return std::nullopt;
}

std::optional<qint64> AttachmentLimits::limitFor(const QString& mimeType) {
    auto rule = ruleFor(mimeType);
    if (!rule) {
        return std::nullopt;
    }
    // Video alone is exempt from the common cap `kCap`; every other kind gets the smaller of its
    // own limit and the cap.
    if (rule->kind == AttachmentKind::video) {
        return rule->maxBytes;
    }
    return std::min(rule->maxBytes, kCap);
}

// The type is judged before the size, so an empty file of an unknown type is reported as
// unsupported, not as empty.
AttachmentCheck AttachmentLimits::check(const QString& mimeType, qint64 size) {
    auto rule = ruleFor(mimeType);
    if (!rule) {
        return AttachmentUnsupported{};
    }
    if (size < 1) {
        return AttachmentEmpty{};
    }
    // Dereferencing is sound because `limitFor` has a value whenever `ruleFor` found a row, and
    // that was checked above for the same type.
    const qint64 limit = *limitFor(mimeType);
    if (size <= limit) {
        return AttachmentOk{};
    }
    // Carries the limit actually applied, after the cap, so that a message can quote the right
    // number.
    return AttachmentTooLarge{rule->kind, limit, size};
}

QString AttachmentLimits::formatBytes(qint64 bytes) {
    if (bytes < kMiB) {
        // Rounds up to whole KB and shows at least 1: 1025 bytes give "2 KB", 0 bytes "1 KB", and
        // one byte below a MiB "1024 KB".
        const qint64 kib = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
        return QString::number(std::max<qint64>(kib, 1)) + " KB"_L1;
    }
    const double m = double(bytes) / double(kMiB);
    const double r = std::round(m);  // halves away from zero
    // Close to a whole number the decimal is dropped, so 1.96 MiB reads "2 MB" instead of "2.0
    // MB", while 1.5 MiB reads "1.5 MB".
    if (std::abs(m - r) < 0.05) {
        return QString::number(qint64(r)) + " MB"_L1;
    }
    return QString::number(m, 'f', 1) + " MB"_L1;
}

// Expects the extension without its dot, in any case: "PDF" is found, ".pdf" is not.
std::optional<QString> AttachmentLimits::mimeForExtension(const QString& extension) {
    const QString ext = extension.toLower();
    for (const ExtensionRow& row : kExtensions) {
        if (ext == row.extension) {
            return QString(row.mime);
        }
    }
    return std::nullopt;
}

}  // namespace zt
