// The picture control's mouse signals, in the classic order: every press raises MouseDown, the
// second press of a double click raises DoubleClicked and then MouseDown, a release raises
// Clicked except the release of a double click.

#include "tests/support/window_input.h"
#include "ui/picture.h"

#include <QSet>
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

  // Each of the program's pictures on a screen of 1x, 1.25x and 2x density: the double-size
  // copy from 1.5 on, marked so that it takes the logical size of the plain one; made of the
  // plain one's colours only, so that the see-through colour stays exact.
  void loadsSharpPictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    const std::pair<const char *, QSize> pictures[] = {
        {"knight_green", {35, 35}}, {"knight_red", {35, 35}},    {"cross", {35, 35}},
        {"record", {15, 15}},       {"record_picked", {15, 15}}, {"logo", {100, 50}}};
    for (const auto &[name, size] : pictures)
      QTest::newRow(name) << QString::fromLatin1(name) << size;
  }
  void loadsSharpPictures() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const auto colours = [](const QImage &image) {
      QSet<QRgb> seen;
      const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
      for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
          seen.insert(rgb.pixel(x, y));
      return seen;
    };
    const QImage plain = LoadPicture(name, 1.0);
    QCOMPARE(plain.size(), size);
    QCOMPARE(plain.devicePixelRatio(), 1.0);
    QCOMPARE(LoadPicture(name, 1.25), plain);
    const QImage sharp = LoadPicture(name, 2.0);
    QCOMPARE(sharp.size(), size * 2);
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QCOMPARE(sharp.deviceIndependentSize().toSize(), size);
    QCOMPARE(colours(sharp), colours(plain));
    QCOMPARE(sharp.pixel(0, sharp.height() - 1), plain.pixel(0, plain.height() - 1));
  }

  // A double-size bitmap is drawn pixel for pixel on a 2x canvas, within the picture's
  // logical rectangle, and keeps its see-through corner colour.
  void drawsSharpBitmapAtLogicalSize() {
    TPicture picture;
    picture.resize(35, 35);
    picture.SetBitmap(LoadPicture(QStringLiteral("knight_red"), 2.0));
    QCOMPARE(picture.Image().devicePixelRatio(), 2.0);
    QImage canvas(70, 70, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    picture.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage expected = picture.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(canvas.convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(qAlpha(canvas.pixel(0, 69)), 0);
  }
};

QTEST_MAIN(TstPicture)
#include "tst_picture.moc"
