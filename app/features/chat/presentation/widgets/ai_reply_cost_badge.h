#pragma once
// The price of an AI reply beside the chat screen's AI reply button.
//
//     auto* badge = new AiReplyCostBadge(&modelSettings, replyButton);   // over its top-right corner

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QPointer<ModelSettingsNotifier> settings_;
};

}  // namespace zt
