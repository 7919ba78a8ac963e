#pragma once
// Shown under the social buttons while a browser sign-in waits: "Finish signing in with <provider> in
// your browser." and a Cancel button that ends the browser sign-in. Texts come from the catalogue of the
// nearest localization scope, so the widget needs a parent below one.

#include <QWidget>

#include "core/services/auth/social_provider.h"

class QLabel;
class QPushButton;

namespace zt {

class SocialAuthService;

class BrowserSignInWaiting : public QWidget {
    Q_OBJECT
public:
    BrowserSignInWaiting(SocialProvider provider, SocialAuthService& social, QWidget* parent);

    SocialProvider provider() const { return provider_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    SocialProvider provider_;
    SocialAuthService& social_;
    QLabel* message_;
    QPushButton* cancel_;
};

}  // namespace zt
