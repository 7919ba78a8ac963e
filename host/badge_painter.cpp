/*
 * Paints the count badge and the program icon, and joins them for the tray. badgedIcon takes the
 * icon from programIcon and the badge from paintBadge, and draws the second over the first. On
 * Windows programIcon tries the program's icon resource first; otherwise it draws a letter on a
 * rounded square. Nothing is cached, so each call paints again, and the pixmaps need a running
 * QGuiApplication.
 */
#include "host/badge_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "host/taskbar_badge.h"

#ifdef _WIN32
#include "host/win32/tray_icon_win32.h"
#endif

namespace zt::host {

QImage paintBadge(int count, int dpi) {
    if (count <= 0) {
        return {};
    }
    const int side = badgeSide(dpi);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kBadgeDiscArgb));
    painter.drawEllipse(QRectF(0, 0, side, side));

    QFont font(QStringLiteral("Segoe UI"));
    font.setBold(true);
    // QFont refuses a pixel size of 0 or less, hence the floor of 1.
    font.setPixelSize(std::max(1, qRound(badgeFontPixels(count, side))));
    // No hinting: the label is placed by its outline, as the Windows overlay's text is.
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(kBadgeTextArgb));
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString::fromStdU16String(badgeLabel(count)));
    return image;
}

QIcon programIcon() {
    QIcon icon;
#ifdef _WIN32
    // The program's own icon (resource 101), as Windows shows it for the file and the taskbar.
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        if (HICON loaded = win32::LoadAppIcon(side)) {
            icon.addPixmap(QPixmap::fromImage(QImage::fromHICON(loaded)));
            // fromHICON has copied the pixels by now, so the handle can go; without this each call
            // would leak one per size.
            DestroyIcon(loaded);
        }
    }
    // A size that fails to load is skipped; the drawn icon is used only when none loaded.
    if (!icon.isNull()) {
        return icon;
    }
#endif
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x4B, 0x3B, 0xC4));
        painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
        QFont font;
        font.setBold(true);
        font.setPixelSize(std::max(1, qRound(side * 0.7)));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QStringLiteral("Z"));
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon badgedIcon(int count, int dpi) {
    const QIcon plain = programIcon();
    if (count <= 0) {
        return plain;
    }
    const QImage badge = paintBadge(count, dpi);
    // The badge sets the scale: a badge of 16 pixels gives an icon of 32, with the badge drawn at
    // (16, 16).
    const int side = badge.width() * 2;
    QPixmap pixmap = plain.pixmap(side, side);
    QPainter painter(&pixmap);
    painter.drawImage(QPoint(side - badge.width(), side - badge.height()), badge);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace zt::host
