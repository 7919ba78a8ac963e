// The host's screen report, which the Windows check drives the program by: a screen counts as on view
// where its middle is not under another page (its own visible region is empty once its content covers
// it), fields and check boxes come with their places, and every drawn text with where it is drawn,
// also a text drawn twice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "host/host_main.h"

namespace zt::host {

class LowerScreen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class UpperScreen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace {

QStringList lines(QWidget& window) {
    return QString::fromUtf8(screenReport(window)).split(u'\n', Qt::SkipEmptyParts);
}

TEST(ScreenReport, NamesTheScreenOnTopAndPlacesWhatItShows) {
    QWidget window;
    window.resize(400, 300);
    // Two pages in one stack, the upper one covering the lower and covered by its own content.
    auto* lower = new LowerScreen(&window);
    lower->setGeometry(0, 0, 400, 300);
    new QLabel(QStringLiteral("Lower page"), lower);
    auto* upper = new UpperScreen(&window);
    upper->setGeometry(0, 0, 400, 300);
    auto* content = new QWidget(upper);
    content->setGeometry(0, 0, 400, 300);
    auto* layout = new QVBoxLayout(content);
    auto* search = new QLineEdit(content);
    search->setPlaceholderText(QStringLiteral("Search chats..."));
    search->setText(QStringLiteral("Lantern"));
    layout->addWidget(search);
    layout->addWidget(new QLabel(QStringLiteral("Lantern"), content));
    auto* terms = new QCheckBox(content);
    layout->addWidget(terms);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QStringList report = lines(window);
    EXPECT_TRUE(report.contains(QStringLiteral("screen UpperScreen"))) << report.join(u'\n').toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("screen LowerScreen")));

    const QPoint at = search->mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(report.contains(QStringLiteral("field %1 %2 %3 %4 Search chats...")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(search->width())
                                    .arg(search->height())));
    const QPoint box = terms->mapToGlobal(QPoint(0, 0));
    const QString unticked = QStringLiteral("check %1 %2 %3 %4 0")
                                 .arg(box.x())
                                 .arg(box.y())
                                 .arg(terms->width())
                                 .arg(terms->height());
    EXPECT_TRUE(report.contains(unticked));
    terms->setChecked(true);
    EXPECT_TRUE(lines(window).contains(unticked.chopped(1) + u'1'));

    // The text typed into the field and the label's: two places, the label's under the field.
    QList<int> rows;
    for (const QString& line : report) {
        const QStringList parts = line.split(u' ');
        if (parts.size() == 4 && parts[0] == u"text" && parts[3] == u"Lantern") {
            rows.append(parts[2].toInt());
        }
    }
    ASSERT_EQ(rows.size(), 2) << report.join(u'\n').toStdString();
    EXPECT_LT(rows[0], rows[1]);

    window.hide();
    EXPECT_TRUE(screenReport(window).isEmpty());
}

}  // namespace
}  // namespace zt::host

#include "screen_report_test.moc"
