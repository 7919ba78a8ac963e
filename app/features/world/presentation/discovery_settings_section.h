#pragma once
// The World listing of a chat inside its settings, for its creator: whether it shows in World and
// is joinable by link, its language, genre, tagline (with an AI suggestion) and adult mark, and the
// boost and session rows.
//
//     auto* section = new DiscoverySettingsSection(chat, [this](const Chat& c) { takeChat(c); });
//     section->setChat(updated);   // the host hands every saved or refetched chat back in
//
// Each change saves only its own keys of the chat's settings, one save at a time (controls lock
// meanwhile). Switching "Public" off also takes the chat out of World. The first publish on this
// installation asks the publish guidelines first. A refused save is explained as a listing (publish,
// the adult mark switched off) or as an edit (everything else), with the offer to list it as 18+,
// which saves the same keys once more with "mature". The section shows the chat it was last given and
// never changes it itself. The boost row counts down every 60 s; the session row shows while sessions
// are on. UI thread only.

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/domain/chat.h"
#include "features/chat/domain/content_refusal.h"
#include "features/world/presentation/world_guidelines_dialog.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace zt {

class ZtSwitch;
namespace prefs {
class Preferences;
}
namespace async {
class Clock;
class Timer;
}  // namespace async

struct DiscoverySettingsServices {
    // ChatRepository::updateChat with the settings map; ContentRefusalException on a refusal.
    std::function<QCoro::Task<Chat>(QString chatId, QJsonObject settings)> save;
    // ChatRepository::getChat.
    std::function<QCoro::Task<Chat>(QString chatId)> refetch;
    prefs::Preferences* preferences = nullptr;
    std::function<QCoro::Task<bool>(QWidget* context, WorldGuidelinesVariant variant)> guidelines;
    // The listing refusal dialog: true when the owner takes the 18+ offer.
    std::function<QCoro::Task<bool>(QWidget* context, ContentRefusal refusal, bool canMarkMature, bool edit)>
        explainRefusal;
    // The tagline suggestion of the AI (none: no suggest button).
    std::function<QCoro::Task<QString>(QWidget* context, Chat chat)> suggestTagline;
    std::function<QCoro::Task<bool>(QWidget* context, QString chatId)> boost;
    std::function<QCoro::Task<bool>(QWidget* context, QString chatId)> session;
    async::Clock* clock = nullptr;

    static DiscoverySettingsServices fromLocator();
};

class DiscoverySettingsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPublishGuidelinesShownKey = "world_publish_guidelines_shown";
    static constexpr qint64 kBoostTickMs = 60'000;

    DiscoverySettingsSection(Chat chat, std::function<void(const Chat&)> onChanged,
                             QWidget* parent = nullptr);
    DiscoverySettingsSection(Chat chat, std::function<void(const Chat&)> onChanged,
                             DiscoverySettingsServices services, QWidget* parent = nullptr);
    ~DiscoverySettingsSection() override;

protected:
    // Enter in the tagline field saves it (the keyboard's done action), Shift+Enter too: a tagline is
    // one line that wraps.
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // The chat the host holds now.
    void setChat(const Chat& chat);
    const Chat& chat() const { return chat_; }
    bool saving() const { return saving_; }

    // The controls' changes, as a user's would be.
    void setDiscoverable(bool on);
    void setPublic(bool on);
    void chooseLanguage(const std::optional<QString>& code);
    void chooseGenre(const std::optional<QString>& key);
    void setMature(bool on);
    void submitTagline();

    ZtSwitch* discoverableSwitch() const { return discoverable_; }
    ZtSwitch* publicSwitch() const { return public_; }
    ZtSwitch* matureSwitch() const { return mature_; }
    QPlainTextEdit* taglineField() const { return tagline_; }
    // The typed and allowed characters under the tagline field.
    QLabel* taglineCount() const { return taglineCount_; }
    QLabel* boostTitle() const { return boostTitle_; }
    QWidget* sessionRow() const { return sessionRow_; }
    bool listingShown() const;

    // The step that saves one change (also after the 18+ offer).
    QCoro::Task<void> save(QJsonObject settings);

private:
    QCoro::Task<void> onDiscoverableChanged(bool on);
    QCoro::Task<bool> confirmPublishIfFirstTime();
    QCoro::Task<void> explainRefusal(ContentRefusal refusal, QJsonObject settings);
    QCoro::Task<void> refreshChat();
    QCoro::Task<void> openBoost();
    QCoro::Task<void> openSession();
    void build();
    void sync();
    void syncBoost();
    void restartTicker();
    QDateTime now() const;

    Chat chat_;
    std::function<void(const Chat&)> onChanged_;
    DiscoverySettingsServices services_;
    bool saving_ = false;
    std::optional<QString> shownTagline_;
    std::optional<QDateTime> tickingFor_;
    std::unique_ptr<async::Timer> ticker_;
    ZtSwitch* discoverable_ = nullptr;
    ZtSwitch* public_ = nullptr;
    ZtSwitch* mature_ = nullptr;
    QWidget* listing_ = nullptr;
    QComboBox* language_ = nullptr;
    QComboBox* genre_ = nullptr;
    QPlainTextEdit* tagline_ = nullptr;
    QToolButton* taglineSave_ = nullptr;
    QLabel* taglineCount_ = nullptr;
    QWidget* suggest_ = nullptr;
    QLabel* boostTitle_ = nullptr;
    QLabel* boostSubtitle_ = nullptr;
    QWidget* boostBadge_ = nullptr;
    QWidget* sessionRow_ = nullptr;
    QLabel* sessionTitle_ = nullptr;
    QLabel* sessionSubtitle_ = nullptr;
};

}  // namespace zt
