#pragma once
// The rows that stand above the chat's composer (the translating bar, a direct chat's safety notice)
// and how they step aside when they would crowd the conversation.
//
//     auto* notice = new FitAboveKeyboard(safetyNotice, 48);      // hidden while a keyboard leaves no room
//     auto* rows = new HiddenWhilePickerSearch(pickerSearchUp, notice);
//     std::optional<ChatColumn> column = chatColumnAbove(composer, /*throughHidden=*/true);
//
// HiddenAboveChat takes no room, paints nothing and takes no input while offstage, yet its content's
// height stays known (`aboveChatHeight` with throughHidden), so a room test gives the same answer
// whether the row is shown or not. FitAboveKeyboard hides its row only while an on-screen keyboard
// grows and the column would be too short, and shows it again only once the keyboard has closed; a
// desktop window has no on-screen keyboard (its inset is 0), so there it never hides.
//
// The probes walk Qt layouts: a column is a widget laid out by a vertical box layout; a child is
// flexible when its stretch factor is at least 1; a widget counts as laid out while it is shown.
// UI thread only.

#include <QPointer>
#include <QWidget>
#include <optional>

namespace zt {

class BoolNotifier;

class HiddenAboveChat : public QWidget {
    Q_OBJECT
public:
    explicit HiddenAboveChat(QWidget* content, bool offstage = false, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    bool offstage() const { return offstage_; }
    void setOffstage(bool offstage);
    // The content's full height at the width it has or would have, shown or not.
    int contentHeight() const;

protected:
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> content_;
    bool offstage_ = false;
};

// What `chatColumnAbove` measures of the nearest column with a flexible child.
struct ChatColumn {
    double fixedHeights = 0;  // the fixed children's heights, the branch walked from included
    double branchHeight = 0;  // the height of the child the walk came from
    double top = 0;           // the column's top in global coordinates
    bool operator==(const ChatColumn&) const = default;
};

// Walks up from `box` (not past `stop`; null: the window) to the first shown vertical column that has
// a flexible child other than the branch the walk came from; none when there is none or a column on
// the way is not laid out.
std::optional<ChatColumn> chatColumnAbove(const QWidget* box, bool throughHidden,
                                          const QWidget* stop = nullptr);
// The widget's top in global coordinates; none while it or an ancestor is not shown.
std::optional<double> laidOutTop(const QWidget* box);
// The widget's height; with throughHidden a HiddenAboveChat counts its content's full height.
double aboveChatHeight(const QWidget* box, bool throughHidden);

class FitAboveKeyboard : public HiddenAboveChat {
    Q_OBJECT
public:
    FitAboveKeyboard(QWidget* content, double room, QWidget* parent = nullptr);

    double room() const { return room_; }
    bool hidden() const { return offstage(); }
    double lastInset() const { return lastInset_; }

    // Measures with the window's bottom inset in logical pixels (0 on a desktop window): hides only
    // while the inset grows and the column does not fit; shows again only at 0.
    void measure(double inset);
    // Whether the column keeps `room` above a keyboard of that inset (half a pixel of slack).
    bool fits(double inset) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double room_;
    double lastInset_ = 0;
    bool measuredOnce_ = false;
    QPointer<QWidget> watchedWindow_;
};

// Offstage while `searchOpen` holds true (the composer's picker search has the keyboard).
class HiddenWhilePickerSearch : public HiddenAboveChat {
    Q_OBJECT
public:
    HiddenWhilePickerSearch(BoolNotifier* searchOpen, QWidget* content, QWidget* parent = nullptr);
};

}  // namespace zt
