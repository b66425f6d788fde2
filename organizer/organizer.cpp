#include "organizer/organizer.h"

#include <QFileInfo>
#include <QLabel>

namespace kel {

void TOrganizer::ShowStatus(const QString &text) {
  if (StatusPanel)
    StatusPanel->setText(text);
}

bool TOrganizer::BookIsLarge() const {
  // About 60 000 records: from there a load and an atomic save take a tenth of a second or more.
  constexpr qint64 kLargeBook = 8 * 1024 * 1024;
  return QFileInfo(Session.BookPath).size() >= kLargeBook;
}

} // namespace kel
