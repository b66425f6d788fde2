#include "organizer/organizer.h"

#include <QLabel>

namespace kel {

void TOrganizer::ShowStatus(const QString &text) {
  if (StatusPanel)
    StatusPanel->setText(text);
}

} // namespace kel
