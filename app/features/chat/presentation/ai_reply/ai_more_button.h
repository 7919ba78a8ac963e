#pragma once
// The "More" button under an AI character's last message: asks that character to go on, and says
// what it costs.
//
//     auto* more = new AiMoreButton(u"Ann"_s, &modelSettings, [this] { goOn(); });
//
// Without settings a reply counts one credit; with the user's own unrestricted key it costs nothing
// and the button says so. It follows every change of the settings. Key "ai-more".

#include <QPointer>
#include <QWidget>
#include <functional>

namespace zt {

class ModelSettingsNotifier;

class AiMoreButton : public QWidget {
    Q_OBJECT
public:
    AiMoreButton(QString name, ModelSettingsNotifier* settings, std::function<void()> onPressed,
                 QWidget* parent = nullptr);

    // What one reply costs now.
    int credits() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void follow();
    QString label() const;

    QString name_;
    QPointer<ModelSettingsNotifier> settings_;
    std::function<void()> onPressed_;
};

}  // namespace zt
