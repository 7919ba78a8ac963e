#pragma once
// What the user is told after a rewarded ad gave no credits, and the Petal consent dialog.
//
//     if (!gained && ads.lastFailure()) showAdFailure(this, *ads.lastFailure());

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/services/ad_reward_service.h"
#include "core/services/ads/petal_ads.h"
#include "core/widgets/alert_dialog.h"

class QPushButton;

namespace zt {

class AppLocalizations;

// `inRussia`: the region where ads are not served; the text points at the earn page instead.
QString adFailureMessage(const AppLocalizations& texts, AdRewardFailure failure, bool inRussia);
// An information snackbar for `creditsPending` (the credits are on their way), an error one otherwise.
void showAdFailure(QWidget* context, AdRewardFailure failure);

// The user's choice between personalized and non-personalized Petal ads; the request's current
// choice is marked. Each button closes it with its choice; a dismissal answers none.
class PetalConsentDialog : public AppAlertDialog {
    Q_OBJECT
public:
    explicit PetalConsentDialog(PetalConsentRequest request, QWidget* parent = nullptr);
    QPushButton* personalizedButton() const { return personalized_; }
    QPushButton* nonPersonalizedButton() const { return nonPersonalized_; }

private:
    QPushButton* personalized_ = nullptr;
    QPushButton* nonPersonalized_ = nullptr;
};

QCoro::Task<std::optional<PetalConsentChoice>> showPetalConsentDialog(QWidget* context,
                                                                      PetalConsentRequest request);

}  // namespace zt
