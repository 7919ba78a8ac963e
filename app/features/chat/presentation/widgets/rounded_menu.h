#pragma once
// The popup menus of the chat screens (the chat menu, the settings page's more menu): a rounded
// panel in the owner's palette, and entry rows that are highlighted under the pointer and, on a
// click, close the menu and trigger their action.
//
//     auto* menu = new RoundedMenu(u"chat-menu-popup"_s, this);
//     auto* action = new QWidgetAction(menu);
//     action->setDefaultWidget(new MyEntryRow(..., action, menu));  // a MenuActionRow
//     menu->addAction(action);
//     menu->popupUnder(button);
//
// UI thread only.

#include <QMenu>
#include <QPointer>
#include <QWidget>

class QAction;

namespace zt {

// A popup menu whose rounded panel leaves its corners out of the window's shape, so they show what
// is behind on any display, with or without a compositor. It deletes itself once closed and, being
// a window of its own, takes the owner's palette (and theme) explicitly.
class RoundedMenu : public QMenu {
public:
    RoundedMenu(const QString& name, QWidget* owner);
    // Opens below `anchor`, its right edge on the anchor's.
    void popupUnder(QWidget* anchor);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// An entry of a RoundedMenu: at least 48 high, highlighted under the pointer; a click closes the
// menu and triggers `action` (while it lives). The row lays out what it shows.
class MenuActionRow : public QWidget {
public:
    MenuActionRow(QAction* action, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QAction> action_;
};

}  // namespace zt
