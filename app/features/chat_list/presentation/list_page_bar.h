#pragma once
// The app bar of the chat list's pushed pages (the archive, the message search): a back button and
// a title in plain text, capped with the page's content width.

#include <QString>

class QLabel;
class QWidget;

namespace zt {

// `page` owns the bar; `name` prefixes the object names ("<name>-back", "<name>-title"). The colours
// are those of `themeFrom` (none: the page's), for a page built before it is placed.
QWidget* listPageBar(QWidget* page, const QString& title, const QString& name, double maxWidth,
                     const QWidget* themeFrom = nullptr);

}  // namespace zt
