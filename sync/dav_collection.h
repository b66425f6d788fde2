#pragma once
// A collection discovery found: where it is and the name its owner gave it.

#include <QString>
#include <QUrl>

namespace kel {

struct TDavCollection {
  QUrl Url;
  QString DisplayName;
};

} // namespace kel
