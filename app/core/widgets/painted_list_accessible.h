#pragma once
// What assistive technology sees of a painted list (painted_list.h), which has no widget per row: the
// list is a list, each row an item named by its kind (`accessibleName`), and each part its kind tells
// (`accessibleParts`: tiles of a grid, a coin in a message) a child of its item, with its role, name,
// selected and enabled states and box on screen. The keyboard's row or part holds the focus, and a
// press on a part clicks it as Enter does. Items and parts follow their row by key, so they stay right
// while rows come and go; an item whose row has gone is no longer valid.
//
// PaintedList installs the interface for itself and every list derived from it on first use. UI
// thread only.

namespace zt {

class PaintedList;

namespace painted_list_accessible {

// Makes assistive technology ask this file for the interface of every painted list (once).
void install();
// Tells assistive technology that the keyboard's row or part of `list` now has the focus.
void focusMoved(PaintedList& list);

}  // namespace painted_list_accessible
}  // namespace zt
