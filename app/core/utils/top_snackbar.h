#pragma once
// Top snackbars: the one way every screen shows a short transient message. A rounded pill slides
// in at the top of the window just below the current screen's header, optionally with an icon disc,
// a bold title, an action label and a tap handler, and leaves by itself after a time that grows
// with the length of the text.
//
// Only one pill is current: a new message makes the current one leave fast (110 ms) while the new
// one enters; the same message again only restarts the current one's time. The pill is drawn in
// the window above every page and sheet, wears the theme of the widget that raised it, and is
// announced to assistive technology.
//
//     showTopErrorSnackBar(this, ErrorMessages::getErrorMessage(failure));
//     showTopSnackBar(this, text, {.actionLabel = l10n.undo, .onTap = [this] { undo(); }});
//
// Times come from the injectable clock (async::defaultClock()), so tests run on a FakeClock.
// Screens tell where their header is with Flash::setAppBar.

#include <QColor>
#include <QIcon>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace zt {

// Every field has a default, so callers name only what they set: {.actionLabel = …, .onTap = …}.
struct TopSnackBarOptions {
    QString actionLabel = {};
    // The accent of the icon disc; absent: the theme's primary. The pill itself always wears the
    // overlay colour.
    std::optional<QColor> backgroundColor = {};
    // Absent: the reading time of the text.
    std::optional<qint64> durationMs = {};
    // Drawn in the disc; a null icon shows no disc.
    QIcon icon = {};
    std::function<void()> onTap = {};
    // The widget to draw in; absent: the window of the context.
    QWidget* overlay = nullptr;
    QString title = {};
};

// Shows `message`. Nothing is shown for a null context; a context whose window is not shown yet
// shows it once the window appears (and drops it if the context goes away first).
void showTopSnackBar(QWidget* context, const QString& message, TopSnackBarOptions options = {});
// On the theme's error colour with an exclamation mark, for the reading time but at least 4 s
// (8 s with an action label).
void showTopErrorSnackBar(QWidget* context, const QString& message, const QString& actionLabel = {},
                          std::function<void()> onTap = {});
// With an information mark, on the default colour.
void showTopInfoSnackBar(QWidget* context, const QString& message);
// On the theme's success colour with a check mark.
void showTopSuccessSnackBar(QWidget* context, const QString& message);

class Flash {
public:
    Flash() = delete;

    static constexpr qint64 kEnterMs = 260;
    static constexpr qint64 kLeaveMs = 180;
    static constexpr qint64 kFastLeaveMs = 110;

    // 45 ms per user-perceived character plus 1.5 s, within 2.5 s .. 6 s.
    static qint64 readingTime(const QString& text);

    // Where a pill raised from `context` sits, in `overlay`'s coordinates (default: the context's
    // window): 8 below the header of the screen enclosing the context, else of the top-most visible
    // screen below it, else 64 from the top.
    static qreal topFor(const QWidget* context, const QWidget* overlay = nullptr);

    // Marks `screen` as a page framed by the header `appBar` (null unmarks it).
    static void setAppBar(QWidget* screen, QWidget* appBar);

    // The pill shown now (its widget is named "flash-pill"); null when none.
    static QWidget* current();

    // The glyphs of the presets, drawn in any colour (the disc's content colour).
    static QIcon errorIcon();
    static QIcon infoIcon();
    static QIcon successIcon();
};

}  // namespace zt
