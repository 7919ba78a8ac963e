#pragma once
// What World means before one takes part: a welcome before browsing public chats (`browse`) and a
// question before a chat is first listed (`publish`), with the community rules' warning and two links
// to the site's pages. The dialog only answers whether the user accepted; remembering that it was
// shown is the caller's business.
//
//     const bool accepted = co_await WorldGuidelinesDialog::show(this, WorldGuidelinesVariant::publish);
//
// It lies over a 45 % black barrier and a blur of the screen that grows with the entrance (0 to 6 px);
// a tap on the barrier dismisses the browse variant only. The pages open in the external browser at
// SITE_URL + "/guidelines" or "/child-safety" with "?lang=" and the interface language. UI thread only.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace zt {

class AppAlertDialog;
class RouteProgress;

enum class WorldGuidelinesVariant { browse, publish };

class WorldGuidelinesDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBarrierOpacity = 0.45;
    static constexpr double kMaxBlur = 6;
    static constexpr int kEntranceMs = 200;

    // Opens a page's address; the answer is ignored.
    using Launcher = std::function<void(const QUrl&)>;

    WorldGuidelinesDialog(WorldGuidelinesVariant variant, QImage behind, QUrl site, Launcher launcher,
                          QWidget* parent = nullptr);

    // True when the user accepted; false when declined or dismissed.
    static QCoro::Task<bool> show(QWidget* context, WorldGuidelinesVariant variant);
    static QCoro::Task<bool> show(QWidget* context, WorldGuidelinesVariant variant, QUrl site,
                                  Launcher launcher);

    // The page's address: the site, the path, "?lang=" and the language code.
    static QUrl pageUrl(const QUrl& site, const QString& path, const QString& languageCode);
    // SITE_URL of the environment.
    static QUrl siteFromEnvironment();

    WorldGuidelinesVariant variant() const { return variant_; }
    AppAlertDialog* card() const { return card_; }
    // The blur radius and barrier opacity drawn now.
    double blurRadius() const;
    double barrierOpacity() const;
    void openPage(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A step of the route's entrance or exit.
    void followed(double t);
    void place();

    WorldGuidelinesVariant variant_;
    QImage blurred_;
    bool backdropOpaque_ = false;  // no pixel of `blurred_` lets what is below show through
    QUrl site_;
    Launcher launcher_;
    AppAlertDialog* card_ = nullptr;
    RouteProgress* progress_ = nullptr;
};

}  // namespace zt
