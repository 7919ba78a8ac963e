#pragma once
// Decorative frames around display names ("꧁name꧂"): a prefix and a suffix. The display-text
// rules look through them.

#include <QList>
#include <QString>
#include <optional>

namespace zt {

struct NameFrame {
    QString prefix;
    QString suffix;

    // Whether the frame wraps `name` with at least one character between prefix and suffix.
    bool wraps(const QString& name) const;
    // The text between prefix and suffix when the frame wraps `name`, else `name` unchanged.
    QString unwrap(const QString& name) const;

    bool operator==(const NameFrame&) const = default;
};

class NameFrames {
public:
    // The known frames.
    static const QList<NameFrame>& all();
    // The frame that wraps the name; the one with the longest prefix plus suffix when several do.
    static std::optional<NameFrame> frameOf(const QString& displayName);
};

// The name read back into plain letters through each name font whose styled characters occur in
// it, in font order; empty when none applies.
class NameFonts {
public:
    static QStringList readings(const QString& displayName);
};

}  // namespace zt
