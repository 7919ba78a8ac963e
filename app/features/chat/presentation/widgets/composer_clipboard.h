#pragma once
// What the composer's paste shortcut and context menu do with the clipboard.
//
//     ComposerClipboard clipboard(pasteboard);
//     clipboard.refresh();                     // at each opening of the field's context menu
//     ComposerPasteAction paste(probe, pasteFiles);
//     paste.invoke(fieldOwnPaste);             // Ctrl+V: text goes through the field's own paste
//
// Probes can overlap: each refresh numbers itself and only the newest answer lands; an answer after
// `dispose` changes nothing. The desktop has no native side on the pasteboard channel, so its probe
// reports text only and a file paste reports failure.

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "core/services/pasteboard_service.h"

class QAction;
class QMenu;

namespace zt {

class ComposerClipboard : public QObject {
    Q_OBJECT
public:
    explicit ComposerClipboard(const PasteboardService& pasteboard, QObject* parent = nullptr);
    // Asks the pasteboard again; the answer lands only if no later refresh started meanwhile.
    QCoro::Task<> refresh();
    void dispose();
    const PasteboardContents& value() const { return value_; }
    int generation() const { return generation_; }
    // Lets tests and previews set what the probe said.
    void setValue(const PasteboardContents& value);

Q_SIGNALS:
    void changed(const zt::PasteboardContents& value);

private:
    const PasteboardService& pasteboard_;
    PasteboardContents value_;
    bool disposed_ = false;
    int generation_ = 0;
};

// The paste shortcut over the field's own paste: text (or nothing to attach) goes through the
// field's paste; a clipboard holding only an image or files attaches them.
class ComposerPasteAction {
public:
    using Probe = std::function<QCoro::Task<PasteboardContents>()>;
    ComposerPasteAction(Probe probe, std::function<void()> paste)
        : probe_(std::move(probe)), paste_(std::move(paste)) {}
    // `overridden` is the field's own paste (none: nothing to fall back on).
    QCoro::Task<> invoke(std::function<void()> overridden);

private:
    Probe probe_;
    std::function<void()> paste_;
};

// One entry of the field's context menu.
struct ComposerMenuItem {
    enum class Kind { cut, copy, paste, selectAll, custom };
    Kind kind = Kind::custom;
    QString label;
    std::function<void()> onTap;
};

// The framework's items without their paste items, with the composer's paste items placed right after
// the last cut or copy item (at the start when there is none): text paste when the clipboard holds
// text; "Paste Image" when it holds an image, else "Paste File" when it holds a file.
QList<ComposerMenuItem> composerContextMenuItems(const PasteboardContents& contents,
                                                 QList<ComposerMenuItem> items,
                                                 std::function<void()> onPasteFiles,
                                                 std::function<void()> onPasteText,
                                                 const QString& pasteFileLabel,
                                                 const QString& pasteImageLabel, const QString& pasteLabel);

}  // namespace zt
