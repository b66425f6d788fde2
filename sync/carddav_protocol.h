#pragma once
// CardDAV (RFC 6352): address books of vCards.

#include "sync/dav_protocol.h"

namespace kel {

extern const QString kCardDavNamespace; // "urn:ietf:params:xml:ns:carddav"

const TDavProtocol &CardDavProtocol();

} // namespace kel
