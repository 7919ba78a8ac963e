/*
 * Stores the chosen microphone as JSON in the preferences and shows it in a picker dialog and a
 * settings row. A choice in the dialog goes through save(), which writes first and then raises
 * changes(); the row listens to that and reads saved() again. The dialog gets its devices from the
 * replaceable lister, draws a spinner until they arrive and then rebuilds its rows from selected_
 * and devices_.
 */
#include "features/chat/voice/voice_input_devices.h"

#include <QButtonGroup>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariant>

#include "core/errors/app_exception.h"
#include "core/navigation/overlays.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/alert_dialog.h"
#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/settings_row_text.h"
#include "core/widgets/theme_follow.h"
#include "features/chat/voice/voice_icons.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"
#include "libs/async/guard.h"
#include "libs/locator/locator.h"
#include "libs/prefs/preferences.h"

Q_LOGGING_CATEGORY(lcVoiceInput, "zt.chat.voice.input")

namespace zt {

namespace {

// Not owned. While it is null, store() falls back to the locator; setPreferences(nullptr) brings
// that state back.
prefs::Preferences*& testPreferences() {
    static prefs::Preferences* p = nullptr;
    return p;
}

prefs::Preferences* store() {
    if (testPreferences())
        return testPreferences();
    if (!locator::locator().isRegistered<prefs::Preferences>())
        return nullptr;
    return &locator::locator().get<prefs::Preferences>();
}

}  // namespace

void VoiceInputDevices::setPreferences(prefs::Preferences* preferences) {
    testPreferences() = preferences;
}

std::optional<media::InputDevice> VoiceInputDevices::saved() {
    prefs::Preferences* p = store();
    if (!p)
        return std::nullopt;
    const std::optional<QString> text = p->getString(kPrefsKey);
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Two checks, because valid JSON such as [1] parses without error yet is no object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // {"id":"a"} is a choice with an empty label, since toString() gives an empty string for a
    // missing value; {"label":"x"} is none.
    if (!o.value(QStringLiteral("id")).isString())
        return std::nullopt;
    return media::InputDevice{o.value(QStringLiteral("id")).toString(),
                              o.value(QStringLiteral("label")).toString()};
}

std::optional<media::InputDevice> VoiceInputDevices::pick(const QList<media::InputDevice>& devices) {
    const std::optional<media::InputDevice> choice = saved();
    if (!choice)
        return std::nullopt;
    // Ids are compared, not labels, and the device returned is the listed one, so its label is the
    // current name even when the saved one is old.
    for (const media::InputDevice& d : devices)
        if (d.id == choice->id)
            return d;
    return std::nullopt;
}

QCoro::Task<void> VoiceInputDevices::save(std::optional<media::InputDevice> device) {
    if (prefs::Preferences* p = store()) {
        if (!device) {
            p->remove(kPrefsKey);
        } else {
            const QJsonObject o{{QStringLiteral("id"), device->id}, {QStringLiteral("label"), device->label}};
            p->setString(kPrefsKey, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        }
    }
    // Raised after the write, so listeners that read saved() see the new choice. It is raised
    // without a store as well.
    changes().bump();
    co_return;
}

QCoro::Task<QList<media::InputDevice>> VoiceInputDevices::list() {
    std::unique_ptr<media::QtAudioRecorder> recorder = media::QtAudioRecorder::create();
    std::exception_ptr failure;
    QList<media::InputDevice> devices;
    try {
        devices = co_await recorder->listInputDevices();
    } catch (...) {
        // co_await is not allowed in a catch block, so the exception is kept, the recorder
        // disposed, and the exception thrown again afterwards.
        failure = std::current_exception();
    }
    co_await recorder->dispose();
    if (failure)
        std::rethrow_exception(failure);
    co_return devices;
}

VoiceInputChanges& VoiceInputDevices::changes() {
    // Never deleted, so it is still there for rows that go away late, at program exit.
    static VoiceInputChanges* changes = new VoiceInputChanges;
    return *changes;
}

std::function<QCoro::Task<QList<media::InputDevice>>()>& listVoiceInputDevices() {
    static std::function<QCoro::Task<QList<media::InputDevice>>()> lister = &VoiceInputDevices::list;
    return lister;
}

// --- the dialog ------------------------------------------------------------------------------------

VoiceInputPickerDialog::VoiceInputPickerDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("voice-input-picker"));
    selected_ = VoiceInputDevices::saved();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    column->addWidget(content_);
    // Draws the spinner, as loading_ is still true. It has to come before load(), which rebuilds
    // the same content_ and may finish at once if the lister does not suspend.
    rebuild();
    async::detach(load(), QStringLiteral("VoiceInputPicker"));
}

VoiceInputPickerDialog::~VoiceInputPickerDialog() = default;

QCoro::Task<void> VoiceInputPickerDialog::load() {
    async::Guard guard(this);
    QList<media::InputDevice> devices;
    try {
        devices = co_await listVoiceInputDevices()();
    } catch (...) {
        // After a failure the list stays empty and the rows are built as for no microphones, so
        // the default can still be chosen.
        qCWarning(lcVoiceInput).noquote()
            << QStringLiteral("⚠️ Could not list microphones: ") + failureText(std::current_exception());
    }
    // The dialog may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!guard)
        co_return;
    devices_ = devices;
    loading_ = false;
    rebuild();
}

void VoiceInputPickerDialog::rebuild() {
    const AppLocalizations& l10n =
        AppLocalizations::of(parentWidget() ? static_cast<QObject*>(parentWidget()) : this);
    const auto theme = ThemeScope::of(parentWidget() ? parentWidget() : this);
    // A widget holds one layout, and deleting a layout leaves its widgets, so both are deleted.
    // The rows go at once, so this must not run inside a signal from one of them.
    delete content_->layout();
    for (QWidget* child : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (loading_) {
        auto* box = new QWidget(content_);
        box->setFixedHeight(96);
        auto* centre = new QVBoxLayout(box);
        centre->addWidget(new ProgressSpinner(28, 3, std::nullopt, box), 0, Qt::AlignCenter);
        column->addWidget(box);
        return;
    }
    auto* group = new QButtonGroup(content_);
    const auto addRow = [&](const QString& key, const QString& title,
                            const std::optional<media::InputDevice>& device, bool checked, bool enabled,
                            const QString& subtitle) {
        auto* radio =
            new QRadioButton(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle, content_);
        radio->setObjectName(key);
        // Set before the connection below, so building the rows does not call choose() and save
        // again.
        radio->setChecked(checked);
        radio->setEnabled(enabled);
        group->addButton(radio);
        column->addWidget(radio);
        if (enabled) {
            QObject::connect(radio, &QRadioButton::toggled, this, [this, device](bool on) {
                // toggled also fires for the row being switched off; acting on that too would save
                // the old device.
                if (on)
                    choose(device);
            });
        }
    };
    addRow(QStringLiteral("voice-input-default"), l10n.systemDefault(), std::nullopt, !selected_, true, {});
    bool selectedListed = false;
    for (const media::InputDevice& d : devices_) {
        const bool isSelected = selected_ && selected_->id == d.id;
        selectedListed = selectedListed || isSelected;
        addRow(QStringLiteral("voice-input-") + d.id, d.label.isEmpty() ? l10n.voiceInputUnnamed() : d.label,
               d, isSelected, true, {});
    }
    // With b saved and only a listed, a row for b is added, checked but disabled, so that the
    // dialog still shows what is stored.
    if (selected_ && !selectedListed) {
        addRow(QStringLiteral("voice-input-") + selected_->id,
               selected_->label.isEmpty() ? l10n.voiceInputUnnamed() : selected_->label, selected_, true,
               false, l10n.voiceInputNotConnected());
    }
    if (devices_.isEmpty()) {
        auto* none = new QLabel(content_);
        followText(none, &AppLocalizations::voiceInputNone);
        none->setObjectName(QStringLiteral("voice-input-none"));
        followRole(none, QPalette::WindowText, theme->scheme.onSurfaceVariant);
        column->addSpacing(8);
        column->addWidget(none);
    }
}

void VoiceInputPickerDialog::choose(std::optional<media::InputDevice> device) {
    // Worked out before selected_ changes, as it asks about the old choice. With no devices
    // listed, none_of is true and any saved one counts as missing.
    const bool wasMissing =
        selected_ && std::none_of(devices_.cbegin(), devices_.cend(),
                                  [this](const auto& d) { return d.id == selected_->id; });
    selected_ = device;
    async::detach(VoiceInputDevices::save(std::move(device)), QStringLiteral("VoiceInputPicker"));
    // The "Not connected" row goes once another row is chosen.
    if (wasMissing)
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
}

QCoro::Task<void> showVoiceInputPicker(QWidget* context) {
    QPointer<QWidget> guard(context);
    async::SharedResult<QVariant> closed = showAppDialog(context, [guard]() -> QWidget* {
        const AppLocalizations& l10n = AppLocalizations::of(guard.data());
        auto* dialog = new AppAlertDialog;
        dialog->setObjectName(QStringLiteral("voice-input-dialog"));
        followTitle(dialog, &AppLocalizations::voiceInputTitle);
        // The parent is given so that the constructor finds the language and theme through it; it
        // is then taken off, and the picker becomes the dialog's content.
        auto* picker = new VoiceInputPickerDialog(guard.data());
        picker->setParent(nullptr);
        picker->setFixedWidth(380 - 48);
        dialog->setContent(picker);
        followMadeText(
            dialog->addAction(l10n.done(), AppAlertDialog::Action::text, [dialog] { closeRoute(dialog); }),
            &AppLocalizations::done);
        dialog->setMaximumWidth(380);
        return dialog;
    });
    co_await closed;
}

// --- the settings row ------------------------------------------------------------------------------

VoiceInputTile::VoiceInputTile(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("voice-input-tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(56);
    auto* column = new QVBoxLayout(this);
    // Measured as the other settings rows: the texts 56 in, 10 above and below, the chevron 20 wide
    // and 16 in from the end.
    column->setContentsMargins(56, 10, 44, 10);
    column->setSpacing(2);
    title_ = new QLabel(this);
    // The second line of the other settings rows, in their size.
    subtitle_ = settingsSubtitleLabel(QString(), this);
    subtitle_->setObjectName(QStringLiteral("voice-input-tile-subtitle"));
    column->addWidget(title_);
    column->addWidget(subtitle_);
    // this as the context ends the connection with the row, while the sender lives on.
    QObject::connect(&VoiceInputDevices::changes(), &VoiceInputChanges::changed, this, [this] { refresh(); });
    refresh();
}

// Reads the store at each call and does not look whether the microphone is plugged in.
QString VoiceInputTile::subtitle() const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const std::optional<media::InputDevice> choice = VoiceInputDevices::saved();
    if (!choice)
        return l10n.systemDefault();
    return choice->label.isEmpty() ? l10n.voiceInputUnnamed() : choice->label;
}

void VoiceInputTile::refresh() {
    followText(title_, &AppLocalizations::voiceInputTitle);
    subtitle_->setText(subtitle());
    const auto theme = ThemeScope::of(this);
    followRole(subtitle_, QPalette::WindowText, theme->scheme.onSurfaceVariant);
    update();
}

void VoiceInputTile::paintEvent(QPaintEvent*) {
    const auto theme = ThemeScope::of(this);
    QPainter p(this);
    const double y = height() / 2.0;
    // Both icons are centred on y: at the minimum height of 56, y is 28 and the microphone fills
    // 16 to 40.
    paintVoiceIcon(p, VoiceIcon::mic, QRectF(16, y - 12, 24, 24), theme->scheme.onSurfaceVariant);
    paintGlyph(p, Glyph::chevronRight, QRectF(width() - 36, y - 10, 20, 20), theme->scheme.onSurfaceVariant);
}

void VoiceInputTile::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        async::detach(showVoiceInputPicker(this), QStringLiteral("VoiceInputTile"));
}

void VoiceInputTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        async::detach(showVoiceInputPicker(this), QStringLiteral("VoiceInputTile"));
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zt
