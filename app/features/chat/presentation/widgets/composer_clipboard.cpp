/*
 * Follows what the pasteboard holds and decides whether a paste goes to the text field or becomes
 * an attachment. A refresh awaits a probe and passes a still current answer to the setter, which
 * stores it and signals a real change. The paste action keeps no such state: it probes anew at
 * each invocation. The menu builder works on the contents handed to it, so its entries are as
 * fresh as that argument.
 */
#include "features/chat/presentation/widgets/composer_clipboard.h"

#include <QPointer>

namespace zt {

ComposerClipboard::ComposerClipboard(const PasteboardService& pasteboard, QObject* parent)
    : QObject(parent), pasteboard_(pasteboard) {}

QCoro::Task<> ComposerClipboard::refresh() {
    // Taken before the wait: with refreshes 1 and 2 under way, the answer to 1 finds the counter
    // at 2 and is dropped, whichever arrives first.
    const int mine = ++generation_;
    const QPointer<ComposerClipboard> self(this);
    QCoro::Task<PasteboardContents> probe = pasteboard_.probe();
    const PasteboardContents answer = co_await std::move(probe);
    // The pointer is tested first, as the object may be destroyed during the wait and its members
    // are then gone.
    if (!self || disposed_ || generation_ != mine) {
        co_return;
    }
    setValue(answer);
}

void ComposerClipboard::dispose() {
    disposed_ = true;
}

void ComposerClipboard::setValue(const PasteboardContents& value) {
    if (value_ == value) {
        return;
    }
    value_ = value;
    Q_EMIT changed(value_);
}

QCoro::Task<> ComposerPasteAction::invoke(std::function<void()> overridden) {
    QCoro::Task<PasteboardContents> asked = probe_();
    const PasteboardContents contents = co_await std::move(asked);
    if (contents.text || (!contents.image && !contents.file)) {
        if (overridden) {
            overridden();
        }
        co_return;
    }
    if (paste_) {
        paste_();
    }
}

QList<ComposerMenuItem> composerContextMenuItems(const PasteboardContents& contents,
                                                 QList<ComposerMenuItem> items,
                                                 std::function<void()> onPasteFiles,
                                                 std::function<void()> onPasteText,
                                                 const QString& pasteFileLabel,
                                                 const QString& pasteImageLabel, const QString& pasteLabel) {
    items.removeIf([](const ComposerMenuItem& item) { return item.kind == ComposerMenuItem::Kind::paste; });
    QList<ComposerMenuItem> own;
    if (contents.text) {
        own.append({ComposerMenuItem::Kind::paste, pasteLabel, std::move(onPasteText)});
    }
    if (contents.image) {
        own.append({ComposerMenuItem::Kind::custom, pasteImageLabel, onPasteFiles});
    } else if (contents.file) {
        own.append({ComposerMenuItem::Kind::custom, pasteFileLabel, onPasteFiles});
    }
    // For cut, copy, selectAll this ends at 2, so the paste entries land before selectAll.
    qsizetype at = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].kind == ComposerMenuItem::Kind::cut || items[i].kind == ComposerMenuItem::Kind::copy) {
            at = i + 1;
        }
    }
    for (qsizetype i = 0; i < own.size(); ++i) {
        items.insert(at + i, own[i]);
    }
    return items;
}

}  // namespace zt
