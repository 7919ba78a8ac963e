#pragma once
// The root widget of the application.

#include <QWidget>

namespace zt {

class MyApp : public QWidget {
    Q_OBJECT

public:
    explicit MyApp(QWidget* parent = nullptr);
};

}  // namespace zt
