#pragma once
// The user's text scale, as the interface follows it: the root measures it from the system's text
// size (at most 1.3) and sets it on its own widget; every widget below reads it here.
//
//     const double s = TextScale::of(this);                 // 1.3 on a desktop with large text
//     tile->setFixedHeight(int(std::ceil(ShopTileSize::height(s))));
//     TextScale::set(window, 1.5);                          // a test's large text
//
// Layouts whose sizes follow the text (tile heights, rows that move a button under their text, fonts
// given in pixels) read it when they lay out; the nearest widget that carries a scale wins, and a
// widget with none above it reads 1. UI thread only.

class QWidget;

namespace zt::TextScale {

// The scale in force at `context`: the nearest ancestor's (or its own); 1 when none has one.
double of(const QWidget* context);
// Gives `scope` and everything below it `scale`; a scale of 0 or less takes it off again.
void set(QWidget* scope, double scale);

}  // namespace zt::TextScale
