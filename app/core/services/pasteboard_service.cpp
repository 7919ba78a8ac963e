/*
 * Asks the native side over a method channel what the clipboard holds and which files it offers.
 * The two requests treat failure differently: probe falls back to the toolkit's text clipboard,
 * whereas readFiles throws, since that fallback can supply no files. Each call builds its own
 * channel on the shared messenger, and the service keeps no clipboard state between calls.
 */
#include "core/services/pasteboard_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHashFunctions>

#include "core/desktop/desktop_window.h"
#include "engine/method_channel.h"

namespace zt {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResponse;

QString PasteboardContents::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("PasteboardContents(text: %1, image: %2, file: %3)")
        .arg(flag(text), flag(image), flag(file));
}

size_t qHash(const PasteboardContents& contents, size_t seed) {
    return qHashMulti(seed, contents.text, contents.image, contents.file);
}

PasteboardService::PasteboardService() : messenger_(DesktopWindow::messenger()) {}

PasteboardService::PasteboardService(engine::BinaryMessenger* messenger) : messenger_(messenger) {}

PasteboardContents PasteboardService::textOnlyProbe() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return {};
    }
    return PasteboardContents{!clipboard->text().isEmpty(), false, false};
}

QCoro::Task<PasteboardContents> PasteboardService::probe() const {
    if (messenger_ == nullptr) {
        co_return textOnlyProbe();
    }
    const engine::MethodChannel channel(messenger_, QString::fromLatin1(kPasteboardChannel));
    const MethodResponse response = co_await channel.invoke(QStringLiteral("probe"));
    // Points into response, which therefore has to stay alive until the last lookup below. An
    // error answer and a success without a map both end up null here.
    const EncodableMap* answer = response.isSuccess() ? response.value.getIf<EncodableMap>() : nullptr;
    if (answer == nullptr) {
        co_return textOnlyProbe();
    }
    // Strict on type as well as value: a missing key, the text "true" or the number 1 all count as
    // false.
    const auto isTrue = [answer](const char* key) {
        const auto it = answer->find(EncodableValue(key));
        return it != answer->end() && it->second == EncodableValue(true);
    };
    co_return PasteboardContents{isTrue("hasText"), isTrue("hasImage"), isTrue("hasFile")};
}

QCoro::Task<std::vector<PastedFile>> PasteboardService::readFiles() const {
    if (messenger_ == nullptr) {
        throw PasteboardError(
            "No implementation found for method read on channel com.zantu.zantu_app/pasteboard");
    }
    const engine::MethodChannel channel(messenger_, QString::fromLatin1(kPasteboardChannel));
    const MethodResponse response = co_await channel.invoke(QStringLiteral("read"));
    switch (response.kind) {
        case MethodResponse::Kind::Success:
            break;
        case MethodResponse::Kind::Error:
            throw PasteboardError(QStringLiteral("PlatformException(%1, %2)")
                                      .arg(response.error.code, response.error.message)
                                      .toStdString());
        // Both kinds mean that nobody handled the call, so they give the same message as a null
        // messenger above.
        case MethodResponse::Kind::NotImplemented:
        case MethodResponse::Kind::Unavailable:
            throw PasteboardError(
                "No implementation found for method read on channel com.zantu.zantu_app/pasteboard");
    }
    std::vector<PastedFile> files;
    // A successful answer that is not a list, such as a null value, leaves the result empty
    // instead of failing.
    if (const EncodableList* list = response.value.getIf<EncodableList>()) {
        for (const EncodableValue& element : *list) {
            if (const EncodableMap* map = element.getIf<EncodableMap>()) {
                // An exception from fromMap leaves the coroutine, so one malformed map discards
                // the files already collected, unlike a non-map element, which is passed over.
                files.push_back(PastedFile::fromMap(*map));
            }
        }
    }
    co_return files;
}

}  // namespace zt
