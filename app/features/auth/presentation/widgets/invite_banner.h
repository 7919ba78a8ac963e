#pragma once
// The banner at the top of the sign-up page when an invitation brought the user there.

#include <QString>
#include <QWidget>
#include <optional>

#include "features/auth/presentation/invite_offer.h"

class QLabel;

namespace zt {

class AppLocalizations;

struct InviteBannerTexts {
    std::optional<QString> title;  // none for an unknown code
    QString body;
    bool giftIcon = false;  // an information mark otherwise

    bool operator==(const InviteBannerTexts&) const = default;
};

InviteBannerTexts inviteBannerTexts(const InviteOffer& offer, const AppLocalizations& texts);

class InviteBanner : public QWidget {
    Q_OBJECT
public:
    explicit InviteBanner(InviteOffer offer, QWidget* parent = nullptr);

    const InviteBannerTexts& texts() const { return texts_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InviteOffer offer_;
    InviteBannerTexts texts_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
};

}  // namespace zt
