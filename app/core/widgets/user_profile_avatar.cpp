/*
 * Shows a user's picture or initial by passing name, picture and radius to a CharacterAvatar that
 * fills the widget. setUser() and resizeEvent() both end in showFace(), which builds the inputs
 * anew from the stored fields and the current size.
 */
#include "core/widgets/user_profile_avatar.h"

#include <QVBoxLayout>
#include <algorithm>

#include "core/images/instant_image.h"
#include "features/character/presentation/widgets/character_avatar.h"

namespace zt {

UserProfileAvatar::UserProfileAvatar(AvatarSize size, QWidget* parent)
    : QWidget(parent), size_(size), face_(new CharacterAvatar(this)) {
    setObjectName(QStringLiteral("user-profile-avatar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(face_);
    const int d = int(diameterOf(size_));
    setFixedSize(d, d);
}

void UserProfileAvatar::setUser(const QString& name, const std::optional<QString>& picture) {
    name_ = name;
    picture_ = picture;
    showFace();
}

void UserProfileAvatar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The radius depends on the box, so a resize has to set the face again.
    showFace();
}

void UserProfileAvatar::showFace() {
    CharacterAvatar::Inputs inputs;
    // A user without a name still gets an initial and a colour of their own.
    inputs.name = name_.isEmpty() ? QStringLiteral("U") : name_;
    inputs.imageUrl = picture_;
    // The smallest of diameter, width and height decides: a 100 px box gives radius 50 when the
    // diameter is larger.
    inputs.radius = std::min(diameterOf(size_), double(std::min(width(), height()))) / 2;
    face_->setAvatar(inputs);  // unchanged inputs change nothing
}

QSize UserProfileAvatar::sizeHint() const {
    const int d = int(diameterOf(size_));
    return {d, d};
}

}  // namespace zt
