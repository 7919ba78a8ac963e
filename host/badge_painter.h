#pragma once
// The badge and the program icon drawn with QPainter, by the same rules as the Windows overlay
// (taskbar_badge.h): here the badge sits on the tray icon, as the Linux desktops have no taskbar
// overlay to put it on.

#include <QIcon>
#include <QImage>

namespace zt::host {

// The badge for `count` (1 to 999) at `dpi`: a square of badgeSide(dpi) pixels, transparent around a
// red disc with the label in white. A null image for a count of 0 or less.
QImage paintBadge(int count, int dpi);

// The program icon: drawn, since the host ships no image files of its own.
QIcon programIcon();

// The program icon with the badge for `count` in its lower right corner (the badge is half the icon's
// side, as an overlay on a taskbar button is); the plain icon for a count of 0.
QIcon badgedIcon(int count, int dpi);

}  // namespace zt::host
