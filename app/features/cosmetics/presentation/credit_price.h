#pragma once
// A price in credits wherever an item is offered: the outlined diamond (13 px) in the primary
// colour, a small gap and the number in the small label style, primary, weight 700; as narrow as
// its content.

#include <QWidget>

namespace zt {

class CreditPrice : public QWidget {
    Q_OBJECT

public:
    explicit CreditPrice(int credits, QWidget* parent = nullptr);

    int credits() const { return credits_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    int credits_;
};

}  // namespace zt
