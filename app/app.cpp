#include "app.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zt {

MyApp::MyApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MyApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Zantu"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}

}  // namespace zt
