#pragma once
// A picture control: draws a bitmap from its top-left corner with the colour of the bitmap's
// bottom-left pixel transparent, and reports mouse presses, clicks and double clicks in the
// classic order: every press raises MouseDown, the second press of a double click raises
// DoubleClicked first; a release raises Clicked, except the release of a double click.

#include <QImage>
#include <QWidget>

namespace kel {

// The program's picture name (":/pictures/<name>.xpm") for a screen of devicePixelRatio: from
// a ratio of 1.5 on its double-size copy, marked with a device pixel ratio of 2 so that it
// takes the same logical size and place as the plain one.
QImage LoadPicture(const QString &name, qreal devicePixelRatio);

class TPicture : public QWidget {
  Q_OBJECT
public:
  explicit TPicture(QWidget *parent = nullptr);

  // Shows a bitmap with its bottom-left colour made transparent.
  void SetBitmap(const QImage &bitmap);
  // Shows an image as it stands (for canvases painted by the program).
  void SetCanvas(const QImage &canvas);
  const QImage &Image() const { return image_; }

  // The bitmap with every pixel of its bottom-left colour made fully transparent.
  static QImage WithTransparentCorner(const QImage &bitmap);

signals:
  void MouseDown(Qt::MouseButton button, QPoint pos);
  void Clicked();
  void DoubleClicked();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
  QImage image_;
  bool pressed_ = false;
};

} // namespace kel
