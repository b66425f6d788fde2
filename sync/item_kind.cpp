/*
 * Makes the random UIDs under which new items are created.
 */
#include "sync/item_kind.h"

#include <QUuid>

namespace kel {

QString NewUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

} // namespace kel
