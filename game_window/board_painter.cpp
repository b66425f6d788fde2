/*
 * Paints the board as an image in three layers: the scheme's dark colour everywhere, the black
 * grid, then flood fills for the light squares and the margin. The grid must be drawn before the
 * fills, because its lines are what stops them.
 */
#include "game_window/board_painter.h"

#include <QPainter>

#include <vector>

namespace kel {
namespace {

// Fills the 4-connected area of pixels that have the colour `area`, starting at (px, py).
void FloodFill(QImage &image, int px, int py, QRgb area, QRgb fill) {
  // With area equal to fill, painted pixels would still match and the loop would not end.
  if (!image.rect().contains(px, py) || image.pixel(px, py) != area || area == fill)
    return;
  std::vector<QPoint> stack{QPoint(px, py)};
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    const int y = p.y();
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    // A stacked point may have been painted since by a run reached another way.
    if (line[p.x()] != area)
      continue;
    int left = p.x();
    while (left > 0 && line[left - 1] == area)
      --left;
    int right = p.x();
    while (right + 1 < image.width() && line[right + 1] == area)
      ++right;
    for (int x = left; x <= right; ++x)
      line[x] = fill;
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= image.height())
        continue;
      const auto *next = reinterpret_cast<const QRgb *>(image.constScanLine(ny));
      for (int x = left; x <= right; ++x) {
        // One seed for each unbroken run in the neighbouring row is enough, since it widens to the
        // whole run when taken.
        if (next[x] == area && (x == left || next[x - 1] != area))
          stack.emplace_back(x, ny);
      }
    }
  }
}

const QRgb kAqua = qRgb(0, 255, 255);
const QRgb kMaroon = qRgb(128, 0, 0);

// One fill step of the painting: the light square around (px, py) becomes aqua, then the
// margin outside the grid maroon (found empty after the first call).
void PaintLightSquare(QImage &image, QRgb scheme, int px, int py) {
  FloodFill(image, px, py, scheme, kAqua);
  FloodFill(image, 8, 8, scheme, kMaroon);
}

} // namespace

QColor SchemeColour(int scheme) {
  switch (scheme) {
  case 1:
    return QColor(63, 223, 175);
  case 3:
    return QColor(127, 175, 239);
  default:
    // Scheme 2, and any number other than 1 and 3.
    return QColor(127, 175, 175);
  }
}

QImage PaintBoard(int scheme) {
  const QRgb colour = SchemeColour(scheme).rgb();
  QImage image(kBoardWidth, kBoardHeight, QImage::Format_RGB32);
  image.fill(colour);
  {
    // The block ends the painter before the fills write to the pixels directly.
    QPainter painter(&image);
    // Blended edge pixels would match neither colour, and the fills compare colours exactly.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));
    for (int k = 0; k <= 10; ++k)
      painter.drawLine(18, 18 + 40 * k, 418, 18 + 40 * k);
    for (int k = 0; k <= 10; ++k)
      painter.drawLine(18 + 40 * k, 18, 18 + 40 * k, 418);
  }
  // Light squares lie where column and row are both even or both odd, counted from 0. Column 0
  // spans pixels 19 to 57, so 20 hits it.
  for (int j = 0; j <= 4; ++j) {
    for (int i = 0; i <= 4; ++i)
      PaintLightSquare(image, colour, 20 + 80 * i, 20 + 80 * j);
  }
  // The odd pairs: column 1 spans 59 to 97, so 70 lies inside, and 390 still falls in column 9.
  for (int j = 0; j <= 4; ++j) {
    for (int i = 0; i <= 4; ++i)
      PaintLightSquare(image, colour, 70 + 80 * i, 70 + 80 * j);
  }
  return image;
}

} // namespace kel
