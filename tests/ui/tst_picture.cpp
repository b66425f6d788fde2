// The picture control's mouse signals, in the classic order: every press raises MouseDown, the
// second press of a double click raises DoubleClicked and then MouseDown, a release raises
// Clicked except the release of a double click.

#include "tests/support/window_input.h"
#include "ui/picture.h"

#include <QWindow>
#include <QtTest>

using namespace kel;
using namespace kel::test;

class TstPicture : public QObject {
  Q_OBJECT

  QStringList seen;

  void Watch(TPicture &picture) {
    seen.clear();
    connect(&picture, &TPicture::MouseDown, this, [this](Qt::MouseButton button, QPoint pos) {
      seen << QStringLiteral("down %1 %2,%3")
                  .arg(button == Qt::LeftButton ? "left" : "right")
                  .arg(pos.x())
                  .arg(pos.y());
    });
    connect(&picture, &TPicture::Clicked, this, [this] { seen << QStringLiteral("click"); });
    connect(&picture, &TPicture::DoubleClicked, this, [this] { seen << QStringLiteral("double"); });
  }

private slots:
  // The events as Qt hands a double click to a widget: press, release, double click, release.
  void doubleClickEvents() {
    TPicture picture;
    picture.resize(35, 35);
    Watch(picture);
    const QPoint at(5, 6);
    QTest::mousePress(&picture, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, at);
    QTest::mouseDClick(&picture, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, at);
    QCOMPARE(seen, (QStringList{"down left 5,6", "click", "double", "down left 5,6"}));

    // The right button: every press is a mouse-down, nothing else.
    seen.clear();
    QTest::mousePress(&picture, Qt::RightButton, {}, at);
    QTest::mouseRelease(&picture, Qt::RightButton, {}, at);
    QTest::mouseDClick(&picture, Qt::RightButton, {}, at);
    QTest::mouseRelease(&picture, Qt::RightButton, {}, at);
    QCOMPARE(seen, (QStringList{"down right 5,6", "down right 5,6"}));

    // A release outside the picture is no click.
    seen.clear();
    QTest::mousePress(&picture, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(50, 6));
    QCOMPARE(seen, QStringList{"down left 5,6"});
  }

  // Quick clicks through the window: Qt makes the second of each pair a double click.
  void quickClicksThroughTheWindow() {
    QWidget window;
    window.resize(100, 100);
    auto *picture = new TPicture(&window);
    picture->setGeometry(10, 10, 35, 35);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Watch(*picture);
    for (int click = 0; click < 4; ++click)
      ClickThroughWindow(picture, QPoint(7, 8), 250);
    QCOMPARE(seen, (QStringList{"down left 7,8", "click", "double", "down left 7,8",
                                "down left 7,8", "click", "double", "down left 7,8"}));
  }
};

QTEST_MAIN(TstPicture)
#include "tst_picture.moc"
