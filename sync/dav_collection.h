#pragma once
// A collection discovery found: where it is, the name its owner gave it, and the kinds of item it
// says it takes (a calendar's components, "VEVENT", "VJOURNAL"; empty when it does not say).

#include <QString>
#include <QStringList>
#include <QUrl>

namespace kel {

struct TDavCollection {
  QUrl Url;
  QString DisplayName;
  QStringList Components;
};

} // namespace kel
