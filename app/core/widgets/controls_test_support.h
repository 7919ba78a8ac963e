#pragma once
// A window for control tests: the English catalogue, a navigator filling the window with a home
// page, and a record of what the top snackbars said.

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "core/navigation/navigator.h"
#include "core/navigation/route.h"
#include "core/utils/top_snackbar_view.h"
#include "l10n/localizations.h"

namespace zt::testing {

class ControlsWindow {
public:
    ControlsWindow() : window_(std::make_unique<QWidget>()) {
        new LocalizationScope(u"en", window_.get());
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator_ = new Navigator;
        layout->addWidget(navigator_);
        navigator_->push(
            std::make_unique<ShownAtOncePageRoute>(RouteSettings{QStringLiteral("home"), {}}, [this] {
                home_ = new QWidget;
                auto* column = new QVBoxLayout(home_);
                column->addStretch(1);
                return home_;
            }));
        flash::setAnnouncer([this](QWidget*, const QString& said) { said_.append(said); });
        window_->resize(900, 700);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        (void)QTest::qWaitForWindowExposed(window_.get());
    }
    ~ControlsWindow() { flash::setAnnouncer({}); }

    QWidget* window() const { return window_.get(); }
    Navigator* navigator() const { return navigator_; }
    // The home page; put the control under test here.
    QWidget* home() const { return home_; }
    void add(QWidget* control) { static_cast<QVBoxLayout*>(home_->layout())->insertWidget(0, control); }
    // What the top snackbars said so far.
    const QStringList& said() const { return said_; }
    // The widget of the top route (a dialog's or sheet's content); null on the home page.
    QWidget* topContent() const { return navigator_->depth() > 1 ? navigator_->top()->content() : nullptr; }

private:
    std::unique_ptr<QWidget> window_;
    Navigator* navigator_ = nullptr;
    QWidget* home_ = nullptr;
    QStringList said_;
};

}  // namespace zt::testing
