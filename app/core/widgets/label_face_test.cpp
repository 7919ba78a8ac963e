// Hand-built label faces: the pixel size follows the text scale where the label stands, also for a
// label made before it was placed in its window.

#include "core/widgets/label_face.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "core/layout/text_scale.h"

namespace zt {
namespace {

TEST(LabelFace, ThePixelSizeFollowsTheTextScaleWhereTheLabelStands) {
    QWidget window;
    TextScale::set(&window, 1.5);
    auto* placed = new QLabel(QStringLiteral("Placed"), &window);
    setLabelFace(placed, 14, QFont::Bold, Qt::black);
    EXPECT_EQ(placed->font().pixelSize(), 21);
    EXPECT_EQ(placed->font().weight(), QFont::Bold);

    // Made loose, then laid into the window: the scale is read again when it is polished.
    auto* loose = new QLabel(QStringLiteral("Loose"));
    setLabelFace(loose, 12, QFont::Normal, Qt::black);
    EXPECT_EQ(loose->font().pixelSize(), 12);
    // One that already has a child object of its own is followed all the same.
    auto* parent = new QLabel(QStringLiteral("Parent"));
    new QObject(parent);
    setLabelFace(parent, 10, QFont::Normal, Qt::black);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(placed);
    column->addWidget(loose);
    column->addWidget(parent);
    window.show();
    EXPECT_EQ(loose->font().pixelSize(), 18);
    EXPECT_EQ(parent->font().pixelSize(), 15);

    // Without a scale above it the size is the one asked for.
    QLabel plain;
    setLabelFace(&plain, 13, QFont::Normal, Qt::black);
    plain.show();
    EXPECT_EQ(plain.font().pixelSize(), 13);
}

}  // namespace
}  // namespace zt
