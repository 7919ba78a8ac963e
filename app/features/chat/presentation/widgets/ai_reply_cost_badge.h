#pragma once
// The price of an AI reply beside the chat screen's AI reply button.
//
//     auto* badge = new AiReplyCostBadge(&modelSettings, area);
//     badge->pinTo(replyButton);   // 4 px outside its top-right corner, wherever it moves

#include <QPointer>
#include <QWidget>

namespace zt {

class ModelSettingsNotifier;

// The credit price of an AI reply on a small pill over the chat screen's reply button; nothing
// while a reply costs nothing.
class AiReplyCostBadge : public QWidget {
    Q_OBJECT
public:
    explicit AiReplyCostBadge(ModelSettingsNotifier* settings, QWidget* parent = nullptr);

    int credits() const;
    QSize sizeHint() const override;
    // Keeps the badge, at the width of its number, 4 px outside the top-right corner of `button` (a
    // sibling): placed again whenever the button moves or resizes and whenever the price changes;
    // shown only while the button is.
    void pinTo(QWidget* button);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void place();
    QPointer<ModelSettingsNotifier> settings_;
    QPointer<QWidget> button_;
};

}  // namespace zt
