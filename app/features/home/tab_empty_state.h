#pragma once
// What a main tab shows while its screen is not part of the build yet: the tab's glyph, a title
// and a line of text from the catalogue, centred on the page.

#include <QWidget>

#include "core/navigation/app_tab.h"

namespace zt {

class TabEmptyState : public QWidget {
    Q_OBJECT

public:
    // `context` gives the catalogue and the theme (the screen the state is shown in).
    TabEmptyState(AppTab tab, const QWidget* context, QWidget* parent = nullptr);

    AppTab tab() const { return tab_; }
    QString title() const { return title_; }
    QString body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppTab tab_;
    QString title_;
    QString body_;
};

}  // namespace zt
