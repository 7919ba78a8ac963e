#pragma once
// Where the user chooses whether AI features are shown, and how screens follow the choice.
//
//     co_await askAiFeaturesChoiceIfNeeded(mainScreen);           // after the first frame
//     layout->addWidget(new AiChoiceOffered(new AiFeaturesTile));  // the Profile screen's row
//     layout->addWidget(new AiFeature(characterModelRow));         // shown only while AI is on
//     new RebuildOnAiFeatures(this, [this] { rebuild(); });        // a screen that rebuilds itself
//
// The first-run question opens at most once per account at a time; a watcher that lives as long as
// the asking screen opens it when a late service answer makes the choice undecided. A blocked region
// is never asked and never sees the switch row.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>

#include "core/widgets/alert_dialog.h"

class QLabel;
class QPushButton;

namespace zt {

class ZtSwitch;

QCoro::Task<> askAiFeaturesChoiceIfNeeded(QWidget* context);

// "Turn on AI features?": closes with true to turn AI on.
class AiFeaturesChoiceDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit AiFeaturesChoiceDialog(QWidget* parent = nullptr);
    bool busy() const { return busy_; }
    QPushButton* keepOffButton() const { return actions().value(0); }
    QPushButton* turnOnButton() const { return actions().value(1); }

private:
    QCoro::Task<> turnOn();
    void setBusy(bool busy);
    bool busy_ = false;
};

// Calls `builder` with the current `aiFeaturesOn` now and whenever the AI choice or region changes,
// and shows what it returns (nothing for null).
class AiFeaturesBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(QWidget* context, bool on)>;
    explicit AiFeaturesBuilder(Builder builder, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

private:
    void rebuild();
    Builder builder_;
    QWidget* child_ = nullptr;
};

// `child` while AI features are on, else `fallback` (nothing by default). Owns both.
class AiFeature : public QWidget {
    Q_OBJECT
public:
    explicit AiFeature(QWidget* child, QWidget* fallback = nullptr, QWidget* parent = nullptr);

private:
    void follow();
    QWidget* child_;
    QWidget* fallback_;
};

// `child` unless the region blocks AI.
class AiChoiceOffered : public QWidget {
    Q_OBJECT
public:
    explicit AiChoiceOffered(QWidget* child, QWidget* parent = nullptr);

private:
    void follow();
};

// Rebuilds its screen on every change of the AI choice or region while the screen exists.
class RebuildOnAiFeatures : public QObject {
    Q_OBJECT
public:
    RebuildOnAiFeatures(QWidget* screen, std::function<void()> rebuild);
};

// The Profile screen's "AI features" switch row.
class AiFeaturesTile : public QWidget {
    Q_OBJECT
public:
    explicit AiFeaturesTile(QWidget* parent = nullptr);
    ZtSwitch* toggle() const { return switch_; }
    QCoro::Task<> changeTo(bool on);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    ZtSwitch* switch_ = nullptr;
    bool changing_ = false;
};

}  // namespace zt
