#include "ui/picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace kel {

QImage LoadPicture(const QString &name, qreal devicePixelRatio) {
  if (devicePixelRatio >= 1.5) {
    QImage sharp(QStringLiteral(":/pictures/%1@2x.xpm").arg(name));
    if (!sharp.isNull()) {
      sharp.setDevicePixelRatio(2);
      return sharp;
    }
  }
  return QImage(QStringLiteral(":/pictures/%1.xpm").arg(name));
}

TPicture::TPicture(QWidget *parent) : QWidget(parent) {}

QImage TPicture::WithTransparentCorner(const QImage &bitmap) {
  if (bitmap.isNull())
    return bitmap;
  QImage result = bitmap.convertToFormat(QImage::Format_ARGB32);
  result.setDevicePixelRatio(bitmap.devicePixelRatio());
  const QRgb key = result.pixel(0, result.height() - 1) | 0xff000000u;
  for (int y = 0; y < result.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      if ((line[x] | 0xff000000u) == key)
        line[x] = qRgba(0, 0, 0, 0);
    }
  }
  return result;
}

void TPicture::SetBitmap(const QImage &bitmap) { SetCanvas(WithTransparentCorner(bitmap)); }

void TPicture::SetCanvas(const QImage &canvas) {
  image_ = canvas;
  update();
}

void TPicture::paintEvent(QPaintEvent *) {
  if (image_.isNull())
    return;
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

// Every press raises MouseDown, the second press of a double click too (Qt hands that one over
// as a double-click event, not as a press): press, MouseDown; release, Clicked; second press,
// DoubleClicked then MouseDown; its release raises nothing.
void TPicture::mousePressEvent(QMouseEvent *event) {
  pressed_ = event->button() == Qt::LeftButton;
  emit MouseDown(event->button(), event->position().toPoint());
}

void TPicture::mouseReleaseEvent(QMouseEvent *event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click)
    emit Clicked();
}

void TPicture::mouseDoubleClickEvent(QMouseEvent *event) {
  pressed_ = false;
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
    emit DoubleClicked();
  emit MouseDown(event->button(), pos);
}

} // namespace kel
