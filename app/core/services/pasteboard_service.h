#pragma once
// What the system clipboard holds for the message composer, asked of the native side over the
// channel "com.zantu.zantu_app/pasteboard" ("probe" -> {"hasText","hasImage","hasFile"}; "read" ->
// a list of file maps). Where no native side serves the channel (the desktop host does not), the
// probe falls back to the toolkit's text clipboard, which never reports images or files.

#include <qcoro/qcorotask.h>

#include <QString>
#include <vector>

#include "core/share_in/pasted_file.h"

namespace zt::engine {
class BinaryMessenger;
}

namespace zt {

inline constexpr char kPasteboardChannel[] = "com.zantu.zantu_app/pasteboard";

struct PasteboardContents {
    bool text = false;
    bool image = false;
    bool file = false;

    // "PasteboardContents(text: true, image: false, file: false)".
    QString toString() const;
    friend bool operator==(const PasteboardContents&, const PasteboardContents&) = default;
};

size_t qHash(const PasteboardContents& contents, size_t seed = 0);

// A failure of "read" reported by the native side, or the native side missing.
class PasteboardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PasteboardService {
public:
    // `messenger` is the application's end of the channels; none means no native side. By default
    // the one the desktop window bridge was given.
    PasteboardService();
    explicit PasteboardService(engine::BinaryMessenger* messenger);

    // Never fails: a missing native side or an error answer takes the text-only probe.
    QCoro::Task<PasteboardContents> probe() const;
    // The pasted files, in order (elements that are not maps are skipped; an empty answer is none).
    // A missing native side or an error answer throws PasteboardError; a file map with keys of the
    // wrong type throws std::invalid_argument.
    QCoro::Task<std::vector<PastedFile>> readFiles() const;

    // The toolkit clipboard's answer alone: text when it holds a non-empty text.
    static PasteboardContents textOnlyProbe();

private:
    engine::BinaryMessenger* messenger_ = nullptr;
};

}  // namespace zt
