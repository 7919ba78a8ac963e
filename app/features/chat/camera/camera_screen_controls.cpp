// What the camera screen shows in each phase: the picture area with its notices, the top bar (close,
// recording time, light), the bottom controls (no-sound note, photo/video switch, shutter, lens
// switch) and the review bar (Retake, Use).

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/glyphs.h"
#include "core/widgets/progress_spinner.h"
#include "features/chat/camera/camera_screen.h"
#include "features/chat/video/video_icons.h"
#include "features/chat/voice/voice_waveform.h"
#include "l10n/app_localizations.h"
#include "l10n/language_follow.h"
#include "libs/async/detach.h"

namespace zt {

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the camera screen's widgets once and from then on derives what they show from the
// screen's state. build() ends in refresh(), which reads the phase, mode, session, shot, lens and
// pending action and sets visibility, texts and enabled states from them, so a change to any of
// these shows up only after another refresh(). refresh() then places the bars through
// resizeEvent() and asks for a repaint, in which paintEvent() shades whichever bottom bar is
// visible. Clicks run the other way: the handlers call the screen's actions, with coroutine
// actions handed to async::detach.
const QString kRound =
    u"QPushButton { background: rgba(0,0,0,102); color: white; border: 1px solid rgba(255,255,255,64);"
    " border-radius: 22px; min-width: 44px; min-height: 44px; }"
    "QPushButton:disabled { background: rgba(0,0,0,51); color: rgba(255,255,255,97); }"_s;
// The radius is half the minimum height of 36, which gives the rounded ends. No background is set
// here: each user appends a rule of its own, and a later rule of equal weight overrides an earlier
// one.
const QString kPill =
    u"QPushButton { border-radius: 18px; min-height: 36px; padding: 0 18px; font-weight: 600; }"_s;

// The parent owns the returned button. The key becomes its object name, by which the widget can be
// found; the notice button passes an empty one because refresh() names it.
QPushButton* button(QWidget* parent, const QString& key, const QString& text, const QString& style) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(key);
    b->setStyleSheet(style);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The shutter: a white ring holding a circle (white for photos, red for videos) or, while recording,
// a red rounded square.
class Shutter final : public QPushButton {
public:
    explicit Shutter(QWidget* parent) : QPushButton(parent) {
        setObjectName(u"camera-shutter"_s);
        setFixedSize(78, 78);
        setCursor(Qt::PointingHandCursor);
    }
    // Plain fields that refresh() writes. Setting them repaints nothing by itself, so an update()
    // has to follow.
    CameraShotKind mode = CameraShotKind::photo;
    bool recording = false;

protected:
    // Replaces the whole of QPushButton's painting, so the style draws no disabled look; half
    // opacity stands in for it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        // A 4 px pen is centred on its outline and reaches 2 px to either side. Insetting the 78
        // px square by 2 gives an outline 74 px across whose outer edge just touches the widget's
        // border; without the inset the ring would be clipped.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        const QColor red(0xE5, 0x39, 0x35);
        p.setPen(Qt::NoPen);
        const QPointF c = r.center();
        if (recording) {
            p.setBrush(red);
            p.drawRoundedRect(QRectF(c - QPointF(15, 15), QSizeF(30, 30)), 6, 6);
        } else {
            p.setBrush(mode == CameraShotKind::video ? red : QColor(Qt::white));
            // Radius 30 makes a disc 60 px across. The ring's inner edge is 70 px across (74 minus
            // 2 on each side), which leaves a 5 px gap around the disc.
            p.drawEllipse(c, 30, 30);
        }
    }
};

}  // namespace

// Creation order is also stacking order, since a new sibling lies above the older ones: picture_
// comes first and fills the screen, so the top bar, the controls and the review bar lie over it.
// The screen itself has no layout; its direct children are placed by resizeEvent(), and only the
// insides of the containers use layouts.
void CameraScreen::build() {
    const AppLocalizations& texts = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    picture_ = new QWidget(this);
    auto* pictureColumn = new QVBoxLayout(picture_);
    pictureColumn->setAlignment(Qt::AlignCenter);
    spinner_ = new ProgressSpinner(32, 3, QColor(Qt::white), picture_);
    pictureColumn->addWidget(spinner_, 0, Qt::AlignCenter);
    notice_ = new QWidget(picture_);
    notice_->setMaximumWidth(420);
    auto* noticeColumn = new QVBoxLayout(notice_);
    noticeColumn->setContentsMargins(32, 0, 32, 0);
    noticeColumn->setSpacing(16);
    auto* noticeIcon = new QLabel(notice_);
    noticeIcon->setObjectName(u"camera-notice-icon"_s);
    noticeIcon->setAlignment(Qt::AlignCenter);
    noticeText_ = new QLabel(notice_);
    noticeText_->setObjectName(u"camera-notice"_s);
    noticeText_->setWordWrap(true);
    noticeText_->setAlignment(Qt::AlignCenter);
    noticeText_->setStyleSheet(u"color: white; font-size: 16px;"_s);
    // Created without name or text because its role depends on the phase; refresh() supplies both.
    noticeButton_ =
        button(notice_, {}, {}, kPill + u"QPushButton { background: palette(highlight); color: white; }"_s);
    noticeColumn->addWidget(noticeIcon);
    noticeColumn->addWidget(noticeText_);
    noticeColumn->addSpacing(4);
    noticeColumn->addWidget(noticeButton_, 0, Qt::AlignCenter);
    pictureColumn->addWidget(notice_, 0, Qt::AlignCenter);
    reviewPhoto_ = new QLabel(picture_);
    reviewPhoto_->setObjectName(u"camera-review-photo"_s);
    reviewPhoto_->setAlignment(Qt::AlignCenter);
    pictureColumn->addWidget(reviewPhoto_, 1);
    reviewVideo_ = new QLabel(picture_);
    reviewVideo_->setObjectName(u"camera-review-video"_s);
    static_cast<QLabel*>(reviewVideo_)->setAlignment(Qt::AlignCenter);
    pictureColumn->addWidget(reviewVideo_, 1);
    // One button serves several notices, so the phase is read at the moment of the click. Blocked
    // access leads to the settings; needsAccess and failed run start() with its default of asking
    // for permission. In noCamera the button is hidden.
    connect(noticeButton_, &QPushButton::clicked, this, [this] {
        if (phase_ == CameraPhase::blocked) {
            async::detach(deps_.channel->openSettings(), u"CameraSettings"_s);
        } else {
            async::detach(start(), u"CameraStart"_s);
        }
    });

    close_ = button(this, u"camera-close"_s, {}, kRound);
    close_->setIcon(glyphIcon(Glyph::clear, Qt::white, 22));
    followToolTip(close_, &AppLocalizations::close);
    connect(close_, &QPushButton::clicked, this, [this] { async::detach(cancel(), u"CameraCancel"_s); });
    // The label is in no layout, so nothing sizes or centres it when its text changes: refresh()
    // calls adjustSize() and resizeEvent() moves it to the middle.
    timer_ = new QLabel(this);
    timer_->setObjectName(u"camera-timer"_s);
    timer_->setStyleSheet(
        u"color: white; background: rgba(0,0,0,153); border: 1px solid rgba(255,255,255,64); border-radius: "
        u"16px;"
        " padding: 4px 12px;"_s);
    light_ = button(this, u"camera-flash"_s, {}, kRound);
    connect(light_, &QPushButton::clicked, this, [this] { async::detach(cycleLight(), u"CameraLight"_s); });
    lightSpace_ = new QWidget(this);
    lightSpace_->setFixedSize(48, 48);

    controls_ = new QWidget(this);
    auto* controlsColumn = new QVBoxLayout(controls_);
    controlsColumn->setContentsMargins(16, 24, 16, 12);
    auto* noSound = new QLabel(controls_);
    followText(noSound, &AppLocalizations::cameraNoSound);
    noSound_ = noSound;
    noSound_->setObjectName(u"camera-no-sound"_s);
    noSound_->setStyleSheet(
        u"color: white; background: rgba(0,0,0,153); border-radius: 12px; padding: 8px;"_s);
    static_cast<QLabel*>(noSound_)->setWordWrap(true);
    controlsColumn->addWidget(noSound_, 0, Qt::AlignCenter);
    auto* modes = new QHBoxLayout();
    modes->setSpacing(8);
    modePhoto_ = button(controls_, u"camera-mode-photo"_s, texts.photo(), kPill);
    modeVideo_ = button(controls_, u"camera-mode-video"_s, texts.dmVideo(), kPill);
    connect(modePhoto_, &QPushButton::clicked, this,
            [this] { async::detach(setMode(CameraShotKind::photo), u"CameraMode"_s); });
    connect(modeVideo_, &QPushButton::clicked, this,
            [this] { async::detach(setMode(CameraShotKind::video), u"CameraMode"_s); });
    modes->addStretch(1);
    modes->addWidget(modePhoto_);
    modes->addWidget(modeVideo_);
    modes->addStretch(1);
    controlsColumn->addLayout(modes);
    auto* row = new QHBoxLayout();
    shutter_ = new Shutter(controls_);
    connect(shutter_, &QPushButton::clicked, this, [this] { shutter(); });
    switchLens_ = button(controls_, u"camera-switch-lens"_s, {}, kRound);
    switchLens_->setIcon(glyphIcon(Glyph::refresh, Qt::white, 22));
    followToolTip(switchLens_, &AppLocalizations::cameraSwitchLens);
    connect(switchLens_, &QPushButton::clicked, this,
            [this] { async::detach(switchLens(), u"CameraLens"_s); });
    // Equal stretch on both sides of the shutter holds it in the middle of the row, while the lens
    // button is centred within the right-hand share.
    row->addStretch(1);
    row->addWidget(shutter_);
    auto* lensBox = new QHBoxLayout();
    lensBox->addStretch(1);
    lensBox->addWidget(switchLens_);
    lensBox->addStretch(1);
    row->addLayout(lensBox, 1);
    controlsColumn->addLayout(row);

    reviewBar_ = new QWidget(this);
    auto* reviewRow = new QHBoxLayout(reviewBar_);
    reviewRow->setContentsMargins(16, 24, 16, 16);
    reviewRow->setSpacing(12);
    // The later min-height of 48 px overrides the 36 px from kPill, so the appended rule must stay
    // behind it.
    retake_ = button(
        reviewBar_, u"camera-retake"_s, texts.cameraRetake(),
        kPill +
            u"QPushButton { color: white; border: 1px solid rgba(255,255,255,179); min-height: 48px; }"_s);
    // The caption depends on the kind of shot, so refresh() fills it in.
    use_ =
        button(reviewBar_, u"camera-use"_s, {},
               kPill + u"QPushButton { background: palette(highlight); color: white; min-height: 48px; }"_s);
    connect(retake_, &QPushButton::clicked, this, [this] { async::detach(retake(), u"CameraRetake"_s); });
    connect(use_, &QPushButton::clicked, this, [this] { use(); });
    reviewRow->addStretch(1);
    // With stretches of 1, 2, 2 and 1 each button gets about two sixths of the free width and the
    // pair stays centred.
    reviewRow->addWidget(retake_, 2);
    reviewRow->addWidget(use_, 2);
    reviewRow->addStretch(1);
    refresh();
}

void CameraScreen::refresh() {
    // picture_ is the first widget build() makes, so null means that none of the others exist yet
    // and the lines below would dereference null pointers.
    if (!picture_) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const CameraPhase ph = phase_;
    const bool review = ph == CameraPhase::review;
    const bool noticeShown = ph == CameraPhase::needsAccess || ph == CameraPhase::blocked ||
                             ph == CameraPhase::noCamera || ph == CameraPhase::failed;
    notice_->setVisible(noticeShown);
    auto* icon = notice_->findChild<QLabel*>(u"camera-notice-icon"_s);
    icon->setPixmap(glyphIcon(ph == CameraPhase::failed ? Glyph::errorOutline : Glyph::hideImageOutline,
                              QColor(255, 255, 255, 179), 48)
                        .pixmap(48, 48));
    noticeButton_->setVisible(ph != CameraPhase::noCamera);
    switch (ph) {
        case CameraPhase::needsAccess:
            followText(noticeText_, &AppLocalizations::cameraAccessAsk);
            followText(noticeButton_, &AppLocalizations::cameraAllow);
            // The object name follows the phase along with the text, so the same button is found
            // as camera-allow, camera-open-settings or camera-try-again. Phases without a button
            // text of their own leave the last name in place, on a button that is hidden then.
            noticeButton_->setObjectName(u"camera-allow"_s);
            break;
        case CameraPhase::blocked:
            followText(noticeText_, &AppLocalizations::cameraAccessBlocked);
            followText(noticeButton_, &AppLocalizations::notificationsPromptOpenSettings);
            noticeButton_->setObjectName(u"camera-open-settings"_s);
            break;
        case CameraPhase::noCamera:
            followText(noticeText_, &AppLocalizations::cameraNone);
            break;
        case CameraPhase::failed:
            followText(noticeText_, &AppLocalizations::cameraFailed);
            followText(noticeButton_, &AppLocalizations::tryAgain);
            noticeButton_->setObjectName(u"camera-try-again"_s);
            break;
        default:
            break;
    }
    const bool live = ph == CameraPhase::ready || ph == CameraPhase::busy || ph == CameraPhase::recording;
    // Besides the starting phase, the spinner covers a live phase that has no open session and so
    // no preview to show.
    spinner_->setVisible(ph == CameraPhase::starting || (live && !open_));
    // The preview is made once per session, on the first refresh that finds the session open in a
    // live phase. While preview_ is set no other one is built, so a refresh must see the session
    // closed, or a phase that is not live, before a new session gets its own preview here.
    if (open_ && live && !preview_) {
        preview_ = open_->preview(picture_);
        if (preview_) {
            preview_->setObjectName(u"camera-preview"_s);
            static_cast<QVBoxLayout*>(picture_->layout())->addWidget(preview_, 1);
        }
    }
    if (preview_ && (!open_ || !live)) {
        preview_->deleteLater();
        // Clearing the pointer at once lets the next live refresh build a new preview even though
        // the old widget is destroyed only later, by the event loop.
        preview_ = nullptr;
    }
    reviewPhoto_->setVisible(review && shot_ && shot_->kind == CameraShotKind::photo);
    if (reviewPhoto_->isVisible()) {
        const QPixmap photo(shot_->file.path());
        reviewPhoto_->setPixmap(
            photo.isNull() ? QPixmap() : photo.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    reviewVideo_->setVisible(review && shot_ && shot_->kind == CameraShotKind::video);

    // stopping_ keeps the time on screen while a stop is still running and the phase is no longer
    // recording.
    const bool recordingShown = ph == CameraPhase::recording || stopping_;
    timer_->setVisible(recordingShown);
    timer_->setText(formatVoiceDuration(elapsed_) + u" / "_s + formatVoiceDuration(kMaxVideo));
    // Both times are captured by value, so evaluating the function later needs nothing from the
    // screen and gives the times of this refresh.
    followAccessibleName(timer_, [a1 = formatVoiceDuration(elapsed_), a2 = formatVoiceDuration(kMaxVideo)](
                                     const AppLocalizations& t) { return t.cameraRecordingTime(a1, a2); });
    timer_->adjustSize();
    // lens_ is tested before it is read. The busy phase is left out, so the button gives way to
    // lightSpace_ while a photo is being taken.
    const bool lightShown =
        lens_ && lens_->hasFlash && open_ && (ph == CameraPhase::ready || ph == CameraPhase::recording);
    light_->setVisible(lightShown);
    lightSpace_->setVisible(!lightShown);
    if (lightShown) {
        QString tip;
        // Photos have three flash settings, videos just a torch that is on or off; the torch
        // borrows the flash's on and off texts. The button's caption is the first character of the
        // chosen tip.
        if (mode_ == CameraShotKind::photo) {
            tip = flash_ == CameraFlash::on          ? texts.cameraFlashOn()
                  : flash_ == CameraFlash::automatic ? texts.cameraFlashAuto()
                                                     : texts.cameraFlashOff();
        } else {
            tip = torch_ ? texts.cameraFlashOn() : texts.cameraFlashOff();
        }
        light_->setToolTip(tip);
        light_->setText(tip.left(1));
    }

    controls_->setVisible(!review && !noticeShown);
    reviewBar_->setVisible(review);
    // The note waits until the microphone has been asked for, so choosing video does not by itself
    // claim that sound is missing. Asked and blocked in the ready phase, it shows; once recording
    // begins it goes. permissions_ is tested before it is read.
    noSound_->setVisible(mode_ == CameraShotKind::video && microphoneAsked_ && permissions_ &&
                         permissions_->microphone != CameraAccess::granted && ph != CameraPhase::recording);
    const bool switchShown = allowVideo_ && ph != CameraPhase::recording;
    modePhoto_->setVisible(switchShown);
    modeVideo_->setVisible(switchShown);
    modePhoto_->setEnabled(ph != CameraPhase::busy);
    modeVideo_->setEnabled(ph != CameraPhase::busy);
    const QString on = u"QPushButton { background: white; color: black; }"_s;
    const QString off = u"QPushButton { background: rgba(0,0,0,51); color: white; }"_s;
    modePhoto_->setStyleSheet(kPill + (mode_ == CameraShotKind::photo ? on : off));
    modeVideo_->setStyleSheet(kPill + (mode_ == CameraShotKind::video ? on : off));
    // The cast holds because build() assigns nothing but a Shutter to shutter_; a different button
    // there would make it undefined behaviour.
    auto* shutterButton = static_cast<Shutter*>(shutter_);
    shutterButton->mode = mode_;
    shutterButton->recording = ph == CameraPhase::recording;
    // pending_ may still hold an action that has finished, so its mere presence is not enough.
    // While one runs, the shutter stays disabled even if the phase already reads ready or
    // recording.
    const bool pendingNow = pending_ && !pending_->isReady();
    shutter_->setEnabled((ph == CameraPhase::ready || ph == CameraPhase::recording) && !pendingNow);
    const QString label = ph == CameraPhase::recording     ? texts.cameraStopRecording()
                          : mode_ == CameraShotKind::photo ? texts.cameraTakePhoto()
                                                           : texts.cameraStartRecording();
    shutter_->setToolTip(label);
    shutter_->setAccessibleName(label);
    shutter_->update();
    switchLens_->setVisible(lenses_.size() >= 2);
    switchLens_->setEnabled(ph == CameraPhase::ready);
    use_->setText(shot_ && shot_->kind == CameraShotKind::video ? texts.cameraUseVideo()
                                                                : texts.cameraUsePhoto());
    // Hiding or showing rows changes the size hints of the bars, so they are placed anew although
    // the screen's own size is the same. The null event is fine because resizeEvent() ignores its
    // argument.
    resizeEvent(nullptr);
    update();
}

void CameraScreen::resizeEvent(QResizeEvent*) {
    if (!picture_) {
        return;
    }
    picture_->setGeometry(rect());
    close_->move(4, 4);
    light_->move(width() - 4 - light_->width(), 4);
    // 52 is the placeholder's 48 px plus a 4 px margin: on a screen 400 px wide it spans 348 to
    // 396.
    lightSpace_->move(width() - 52, 4);
    timer_->move((width() - timer_->width()) / 2, 12);
    // The bar takes its preferred height and ends at the bottom edge: with a height of 700 and a
    // hint of 200 it starts at 500.
    const int controlsHeight = controls_->sizeHint().height();
    controls_->setGeometry(0, height() - controlsHeight, width(), controlsHeight);
    const int reviewHeight = reviewBar_->sizeHint().height();
    reviewBar_->setGeometry(0, height() - reviewHeight, width(), reviewHeight);
}

void CameraScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The controls stand on a gradient from 60 % black at the bottom edge.
    const QWidget* bottom = reviewBar_->isVisible()  ? reviewBar_
                            : controls_->isVisible() ? controls_
                                                     : nullptr;
    if (bottom) {
        // The gradient starts at the top of the visible bar, not of the screen, so it grows and
        // shrinks with that bar. With no bar visible, as in the notice phases, the background
        // stays plain black.
        QLinearGradient shade(0, bottom->y(), 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 153));
        p.fillRect(QRect(0, bottom->y(), width(), bottom->height()), shade);
    }
}

}  // namespace zt
