#include "core/cosmetics/name_frames.h"

#include <QStringList>

namespace zt {

bool NameFrame::wraps(const QString& name) const {
    return name.size() > prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix);
}

QString NameFrame::unwrap(const QString& name) const {
    if (!wraps(name)) {
        return name;
    }
    return name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
}

const QList<NameFrame>& NameFrames::all() {
    // The cosmetics catalogue's frames are added here as they are designed.
    static const QList<NameFrame> frames;
    return frames;
}

std::optional<NameFrame> NameFrames::frameOf(const QString& displayName) {
    std::optional<NameFrame> best;
    for (const NameFrame& frame : all()) {
        if (frame.wraps(displayName) && (!best || frame.prefix.size() + frame.suffix.size() >
                                                      best->prefix.size() + best->suffix.size())) {
            best = frame;
        }
    }
    return best;
}

QStringList NameFonts::readings(const QString& displayName) {
    Q_UNUSED(displayName);
    return {};
}

}  // namespace zt
