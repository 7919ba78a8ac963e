/*
 * Builds a fixed table of name decorations, each a prefix and suffix around a name, and adds,
 * detects and strips them by plain string comparison. Lookups scan that one table and return
 * pointers into it, so callers can compare frames by address and must not delete them.
 */
#include "core/cosmetics/name_frames.h"

#include <initializer_list>

namespace zt {

namespace {

QString ofCodePoints(std::initializer_list<char32_t> codePoints) {
    QString text;
    for (char32_t c : codePoints) {
        // Code points above 0xFFFF become two QChars, so 0x131A9 plus a space gives a prefix of
        // size 3, not 2.
        text.append(QString::fromUcs4(&c, 1));
    }
    return text;
}

NameFrame frame(const char* id, std::initializer_list<char32_t> prefix,
                std::initializer_list<char32_t> suffix) {
    return NameFrame{QString::fromLatin1(id), ofCodePoints(prefix), ofCodePoints(suffix)};
}

}  // namespace

bool NameFrame::wraps(const QString& name) const {
    // Strictly greater, so a frame around nothing does not count: "☆ " plus " ☆" has size 4, which
    // is not above 2 + 2. It also keeps prefix and suffix from overlapping.
    return name.size() > prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix);
}

QString NameFrame::unwrap(const QString& name) const {
    if (!wraps(name)) {
        return name;
    }
    // Strips one layer only; a nested inner frame stays.
    return name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
}

const QList<NameFrame>& NameFrames::all() {
    static const QList<NameFrame> frames{
        frame("frame.flourish", {0xA9C1, 0x20}, {0x20, 0xA9C2}),
        frame("frame.starwave", {0x2605, 0x5F61, 0x20}, {0x20, 0x5F61, 0x2605}),
        frame("frame.corners", {0x300E}, {0x300F}),
        frame("frame.sparkles", {0x2727, 0x20}, {0x20, 0x2727}),
        frame("frame.wings", {0x131A9, 0x20}, {0x20, 0x131AA}),
        frame("frame.bubbletrail", {0x2022, 0x00B0}, {0x00B0, 0x2022}),
        frame("frame.swords", {0x2694, 0x20}, {0x20, 0x2694}),
        frame("frame.boldbrackets", {0x3010}, {0x3011}),
        frame("frame.hollowbrackets", {0x3016}, {0x3017}),
        frame("frame.swirls", {0x0F3A, 0x20}, {0x20, 0x0F3B}),
        frame("frame.stars", {0x2606, 0x20}, {0x20, 0x2606}),
        frame("frame.openhearts", {0x2661, 0x20}, {0x20, 0x2661}),
        frame("frame.flowers", {0x273F, 0x20}, {0x20, 0x273F}),
        frame("frame.moons", {0x263E, 0x20}, {0x20, 0x263D}),
        frame("frame.angles", {0x300A}, {0x300B}),
        frame("frame.softbrackets", {0xA4B0, 0x20}, {0x20, 0xA4B1}),
        frame("frame.stardust", {0x22C6, 0xFF61, 0x00B0, 0x2729, 0x20},
              {0x20, 0x2729, 0x00B0, 0xFF61, 0x22C6}),
    };
    return frames;
}

const NameFrame* NameFrames::byId(const QString& id) {
    for (const NameFrame& frame : all()) {
        if (frame.id == id) {
            return &frame;
        }
    }
    return nullptr;
}

const NameFrame* NameFrames::frameOf(const QString& displayName) {
    const NameFrame* best = nullptr;
    for (const NameFrame& frame : all()) {
        // The longest frame wins and a tie keeps the earlier entry. The current prefixes all start
        // with different characters, so at most one matches, the outermost.
        if (frame.wraps(displayName) && (!best || frame.prefix.size() + frame.suffix.size() >
                                                      best->prefix.size() + best->suffix.size())) {
            best = &frame;
        }
    }
    return best;
}

}  // namespace zt
