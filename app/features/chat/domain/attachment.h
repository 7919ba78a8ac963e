#pragma once
// One piece of media carried by a message, and the client's rule book for files picked to send.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>
#include <variant>

namespace zt {

// Declared in the order the message row picks labels and drawings by.
enum class AttachmentType { image, file, video, audio, sticker, gif };

QString attachmentTypeName(AttachmentType type);
// Lower-cased wire name; anything unknown is a plain file.
AttachmentType attachmentTypeFromWire(const QString& text);

struct Attachment {
    QString id;  // a sticker's custom emoji id, a GIF's provider item id
    QString url;
    AttachmentType type = AttachmentType::file;
    QString fileName;     // a GIF's title, a sticker's emoji name
    qint64 fileSize = 0;  // bytes; 0 when unknown
    std::optional<QString> thumbnailUrl;
    std::optional<QString> previewUrl;
    std::optional<int> width;
    std::optional<int> height;
    bool isAnimated = false;
    std::optional<QString> sourceId;  // a GIF's provider name, a colon and the item id
    std::optional<qint64> durationMs;
    std::optional<QList<int>> waveform;  // loudness levels 0..100 of a voice recording
    bool generated = false;              // drawn by the AI picture feature

    // Throws JsonTypeError on a missing or mistyped "id", "url", "file_type" or "file_name", and on a
    // present value of the wrong type in any other key but "generated".
    static Attachment fromJson(const QJsonObject& json);
    // Never throws: none for what fromJson refuses.
    static std::optional<Attachment> tryFromJson(const QJsonValue& json);
    // False flags and absent optional values are left out.
    QJsonObject toJson() const;

    static Attachment sticker(const QString& emojiId, const QString& url, const QString& name, int width,
                              int height);
    static Attachment gif(const QString& id, const QString& url, const QString& title,
                          std::optional<qint64> fileSize, const std::optional<QString>& previewUrl,
                          const std::optional<QString>& thumbnailUrl, std::optional<int> width,
                          std::optional<int> height, const std::optional<QString>& sourceId);

    bool operator==(const Attachment&) const = default;
};

// The kinds of the limits table, in its order.
enum class AttachmentKind { image, gif, pdf, document, text, archive, voice, video };
QString attachmentKindName(AttachmentKind kind);

struct AttachmentRule {
    AttachmentKind kind;
    qint64 maxBytes;
};

// The result of AttachmentLimits::check.
struct AttachmentUnsupported {
    bool operator==(const AttachmentUnsupported&) const = default;
};
struct AttachmentEmpty {
    bool operator==(const AttachmentEmpty&) const = default;
};
struct AttachmentOk {
    bool operator==(const AttachmentOk&) const = default;
};
struct AttachmentTooLarge {
    AttachmentKind kind;
    qint64 limit;  // the effective limit in bytes
    qint64 size;
    bool operator==(const AttachmentTooLarge&) const = default;
};
using AttachmentCheck =
    std::variant<AttachmentUnsupported, AttachmentEmpty, AttachmentOk, AttachmentTooLarge>;

class AttachmentLimits {
public:
    AttachmentLimits() = delete;

    // Everything but video is capped at 25 MiB whatever the table says (archives list 50 MiB).
    static constexpr qint64 kCap = 26214400;

    // The MIME type is looked up exactly as given (no lower-casing, no parameters stripped).
    static AttachmentCheck check(const QString& mimeType, qint64 size);
    static std::optional<qint64> limitFor(const QString& mimeType);
    static std::optional<AttachmentRule> ruleFor(const QString& mimeType);
    // "1 KB" … "1024 KB" below one MiB, then "1 MB", "1.5 MB" and so on.
    static QString formatBytes(qint64 bytes);
    // The extension without the dot, any case; none for unlisted ones (videos included).
    static std::optional<QString> mimeForExtension(const QString& extension);
};

// The service's own refusal text for an attachment upload request.
class AttachmentRejectedException : public std::runtime_error {
public:
    explicit AttachmentRejectedException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace zt
