#pragma once
// The small dialogs of the channels panel: the new channel (name, who can join, the mature switch,
// the price and a note when the price changed), who can join, and the channel's name. They only ask:
// the panel talks to the service. Any dismissal but the confirming button answers nothing.
//
//     std::optional<ChannelDraft> draft = co_await askNewChannel(this, price, mainMature);
//     if (draft) co_await create(*draft);   // a retry sends draft->at(newPrice), same request id
//
// Names are answered trimmed and never empty. UI thread only.

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/alert_dialog.h"
#include "features/chat/domain/channels.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zt {

class ChannelNsfwSwitch;

// The channel the user asked for; every attempt to create it carries the same request id.
struct ChannelDraft {
    QString name;
    ChannelAccess access = ChannelAccess::open;
    bool mature = false;
    int cost = 0;
    QString requestId;

    // The same channel at another price.
    ChannelDraft at(int price) const;
    bool operator==(const ChannelDraft&) const = default;
};

// The two access choices ("Public", "Private"), each a row with its mark, title and hint.
class WhoCanJoinRadios : public QWidget {
    Q_OBJECT

public:
    // `context` gives the texts and colours.
    WhoCanJoinRadios(ChannelAccess selected, std::function<void(ChannelAccess)> onChosen,
                     const QWidget* context, QWidget* parent = nullptr);
    ChannelAccess selected() const { return selected_; }
    // As a click on the row of `access`.
    void choose(ChannelAccess access);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChannelAccess selected_;
    std::function<void(ChannelAccess)> onChosen_;
    QRadioButton* open_ = nullptr;
    QRadioButton* ask_ = nullptr;
};

// The dialogs read their texts and colours from `context` (the screen they are shown over).
class NewChannelDialog : public AppAlertDialog {
    Q_OBJECT

public:
    NewChannelDialog(int price, bool mainMature, std::optional<ChannelDraft> draft, bool priceChanged,
                     std::function<void(ChannelDraft)> onSubmit, QWidget* context);
    QLineEdit* nameField() const { return name_; }
    QPushButton* createButton() const { return create_; }
    WhoCanJoinRadios* radios() const { return radios_; }
    ChannelNsfwSwitch* matureSwitch() const { return nsfw_; }
    bool canCreate() const;
    void submit();

private:
    int price_;
    ChannelAccess access_;
    bool mature_;
    QString requestId_;
    std::function<void(ChannelDraft)> onSubmit_;
    QLineEdit* name_ = nullptr;
    QPushButton* create_ = nullptr;
    WhoCanJoinRadios* radios_ = nullptr;
    ChannelNsfwSwitch* nsfw_ = nullptr;
};

class WhoCanJoinDialog : public AppAlertDialog {
    Q_OBJECT

public:
    WhoCanJoinDialog(ChannelAccess access, std::function<void(ChannelAccess)> onSave, QWidget* context);
    WhoCanJoinRadios* radios() const { return radios_; }

private:
    ChannelAccess access_;
    WhoCanJoinRadios* radios_ = nullptr;
};

class ChannelNameDialog : public AppAlertDialog {
    Q_OBJECT

public:
    ChannelNameDialog(const QString& title, const QString& name, std::function<void(QString)> onSubmit,
                      QWidget* context);
    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }
    void submit();

private:
    std::function<void(QString)> onSubmit_;
    QLineEdit* name_ = nullptr;
    QPushButton* save_ = nullptr;
};

// Each shows its dialog over `context` and completes when it closes.
QCoro::Task<std::optional<ChannelDraft>> askNewChannel(QWidget* context, int price, bool mainMature,
                                                       std::optional<ChannelDraft> draft = std::nullopt,
                                                       bool priceChanged = false);
QCoro::Task<std::optional<ChannelAccess>> askWhoCanJoin(QWidget* context, ChannelAccess access);
QCoro::Task<std::optional<QString>> askChannelName(QWidget* context, QString title, QString name);

}  // namespace zt
