/*
 * Recognises picture formats from their leading bytes, walks GIF blocks and PNG chunks to tell
 * whether a picture moves, and asks for the price if it does. confirmPickedPicture() drives the
 * flow: it inspects the bytes, settles the MIME type, returns a still picture at once and hands an
 * animated one to confirmAnimatedPicture(). That shows the price dialog and then compares the
 * balance. Widgets are held through QPointer and tested again after a wait, since they can be
 * destroyed meanwhile. Nothing here deducts credits.
 */
#include "core/utils/animated_picture.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVariant>

#include "core/cosmetics/cosmetics_catalog.h"
#include "core/navigation/overlays.h"
#include "core/services/credits_service.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/clamped_text.h"
#include "features/shop/presentation/insufficient_credits_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/locator/locator.h"

namespace zt {

namespace {

// Tests the bounds before comparing, so a position past the end simply gives false. The length
// comes from qstrlen, so the text must not contain a zero byte.
bool startsWith(const QByteArray& bytes, qsizetype at, const char* text) {
    const qsizetype n = static_cast<qsizetype>(qstrlen(text));
    return at >= 0 && at + n <= bytes.size() && bytes.mid(at, n) == QByteArray(text, n);
}

// char may be signed, and 0x89 would then read as negative and never match; hence the cast. There
// is no bounds check, so callers must test the size first.
quint8 byteAt(const QByteArray& bytes, qsizetype at) {
    return static_cast<quint8>(bytes[at]);
}

bool isGif(const QByteArray& bytes) {
    return startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a");
}

// Skips a run of data sub-blocks starting at `p`; answers the position after its terminator (or the
// end of the data).
qsizetype skipSubBlocks(const QByteArray& bytes, qsizetype p) {
    while (p < bytes.size()) {
        const int size = byteAt(bytes, p);
        if (size == 0) {
            return p + 1;
        }
        // A size byte of 3 moves on by 4. In truncated data this can land beyond the end, so
        // callers must compare the position with the size before reading.
        p += size + 1;
    }
    return p;
}

int gifFrames(const QByteArray& bytes) {
    if (bytes.size() < 13) {
        return 0;
    }
    // The 6 byte signature and the 7 byte screen descriptor come first; byte 10 holds the flags
    // for the global colour table.
    qsizetype p = 13;
    const quint8 flags = byteAt(bytes, 10);
    if (flags & 0x80) {
        // The low three bits give the table size: 7 means 2^8 = 256 colours of 3 bytes, so 768
        // bytes are skipped and p becomes 781.
        p += 3 * (1 << ((flags & 0x07) + 1));
    }
    int frames = 0;
    while (p < bytes.size()) {
        const quint8 marker = byteAt(bytes, p);
        if (marker == 0x21) {
            // Steps over the extension marker and its label; the rest is sub-blocks.
            p = skipSubBlocks(bytes, p + 2);
        } else if (marker == 0x2C) {
            // Counted before the descriptor's length is checked, so a frame cut off at the end of
            // the data still counts.
            if (++frames >= 2) {
                return 2;
            }
            if (bytes.size() - p < 10) {
                return frames;
            }
            const quint8 local = byteAt(bytes, p + 9);
            p += 10;
            if (local & 0x80) {
                p += 3 * (1 << ((local & 0x07) + 1));
            }
            // The extra byte is the LZW minimum code size, which stands before the image's
            // sub-blocks.
            p = skipSubBlocks(bytes, p + 1);
        } else {
            // The trailer, or a byte that starts no known block, ends the walk with the frames
            // found so far.
            return frames;
        }
    }
    return frames;
}

bool pngIsAnimated(const QByteArray& bytes) {
    qsizetype p = 8;
    // Eight bytes must remain for the length and type, which keeps the four reads below in bounds.
    while (bytes.size() - p >= 8) {
        const quint32 length = (quint32(byteAt(bytes, p)) << 24) | (quint32(byteAt(bytes, p + 1)) << 16) |
                               (quint32(byteAt(bytes, p + 2)) << 8) | quint32(byteAt(bytes, p + 3));
        if (startsWith(bytes, p + 4, "acTL")) {
            return true;
        }
        if (startsWith(bytes, p + 4, "IDAT") || startsWith(bytes, p + 4, "IEND")) {
            return false;
        }
        // The length covers only the data; length field, type and checksum add 12. A 13 byte IHDR
        // at 8 therefore leads to 33.
        p += qsizetype(length) + 12;
    }
    return false;
}

int animatedPicturePrice() {
    locator::Locator& registry = locator::locator();
    if (registry.isRegistered<CosmeticsCatalog>()) {
        return registry.get<CosmeticsCatalog>().animatedPictureCredits();
    }
    return CosmeticsCatalog::kDefaultAnimatedPictureCredits;
}

}  // namespace

// In each condition the size test must stay in front of byteAt(), which does not check. Bytes 4 to
// 7 of a WebP hold the RIFF size and are not compared.
std::optional<QString> sniffPictureType(const QByteArray& bytes) {
    if (isGif(bytes)) {
        return QStringLiteral("image/gif");
    }
    if (bytes.size() >= 12 && startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) {
        return QStringLiteral("image/webp");
    }
    if (bytes.size() >= 4 && byteAt(bytes, 0) == 0x89 && startsWith(bytes, 1, "PNG")) {
        return QStringLiteral("image/png");
    }
    if (bytes.size() >= 3 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8 &&
        byteAt(bytes, 2) == 0xFF) {
        return QStringLiteral("image/jpeg");
    }
    return std::nullopt;
}

bool isAnimatedPicture(const QByteArray& bytes) {
    if (isGif(bytes)) {
        return gifFrames(bytes) >= 2;
    }
    if (bytes.size() >= 21 && startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP")) {
        // The first chunk starts at 12 and its data at 20, after type and size; that first data
        // byte carries the flags. The minimum of 21 bytes above makes it readable.
        return startsWith(bytes, 12, "VP8X") && (byteAt(bytes, 20) & 0x02) != 0;
    }
    if (bytes.size() >= 8 && startsWith(bytes, 0, "\x89PNG\r\n\x1a\n")) {
        return pngIsAnimated(bytes);
    }
    return false;
}

QCoro::Task<InspectedPicture> inspectPicture(PickedFile file) {
    const QByteArray bytes = file.readAsBytes();
    co_return InspectedPicture{isAnimatedPicture(bytes), sniffPictureType(bytes)};
}

QCoro::Task<std::optional<ConfirmedPicture>> confirmPickedPicture(QWidget* context, PickedFile file) {
    QPointer<QWidget> guard(context);
    const InspectedPicture inspected = co_await inspectPicture(file);
    // The bytes decide first, then the type the file claims, then JPEG.
    const QString mimeType =
        inspected.mimeType.value_or(file.mimeType().value_or(QStringLiteral("image/jpeg")));
    ConfirmedPicture result{inspected.animated, file.withMimeType(mimeType), mimeType};
    // Comes before the widget check, so a still picture is returned even if the widget has gone;
    // only the price prompt needs it.
    if (!inspected.animated) {
        co_return result;
    }
    if (!guard) {
        co_return std::nullopt;
    }
    const bool accepted = co_await confirmAnimatedPicture(guard);
    if (!accepted) {
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<bool> confirmAnimatedPicture(QWidget* context) {
    QPointer<QWidget> guard(context);
    if (!guard) {
        co_return false;
    }
    const int price = animatedPicturePrice();
    // The builder captures the guard and the price by value, so it holds no reference into this
    // coroutine's frame.
    async::SharedResult<QVariant> answer = showAppDialog(guard, [guard, price]() -> QWidget* {
        const AppLocalizations& l10n = AppLocalizations::of(guard.data());
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("animated-picture-price"));
        dialog->setIcon(Glyph::gifBoxOutline, 40);
        followTitle(dialog, &AppLocalizations::transactionTypeAnimatedPicture);
        const auto theme = ThemeScope::of(guard.data());
        dialog->setContent(followMadeText(
            new ClampedText(l10n.animatedPictureBody(price), 6, 14, QFont::Normal, theme->scheme.onSurface),
            [a = price](const AppLocalizations& t) { return t.animatedPictureBody(a); }));
        followMadeText(dialog->addAction(l10n.cancel(), AppAlertDialog::Action::text,
                                         [dialog] { closeRoute(dialog, false); }),
                       &AppLocalizations::cancel);
        followMadeText(dialog->addAction(l10n.animatedPictureUse(price), AppAlertDialog::Action::filled,
                                         [dialog] { closeRoute(dialog, true); }),
                       [a = price](const AppLocalizations& t) { return t.animatedPictureUse(a); });
        return dialog;
    });
    const QVariant accepted = co_await answer;
    // An empty QVariant converts to false, so a dialog that ends without an answer counts as
    // declined. So does an acceptance whose widget has since gone, as there is nothing left to
    // show the next dialog on.
    if (!accepted.toBool() || !guard) {
        co_return false;
    }
    locator::Locator& registry = locator::locator();
    if (!registry.isRegistered<CreditsService>()) {
        co_return true;
    }
    const std::optional<qint64> balance = registry.get<CreditsService>().balance();
    // An unknown balance does not block the user here. At a price of 5, a balance of 5 passes and
    // 4 leads to the dialog below, whose result becomes the answer.
    if (!balance || *balance >= price) {
        co_return true;
    }
    const bool topped = co_await showInsufficientCreditsDialog(guard, price);
    co_return topped;
}

}  // namespace zt
