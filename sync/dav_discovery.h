#pragma once
// Discovery of a user's collections of one flavour (RFC 6764, RFC 5397): the account's URL,
// then the well-known address of the flavour on its host (redirects followed as the transport
// allows), current-user-principal -> the flavour's home set -> the collections of its type in
// the home. When the URL is itself such a collection, that one is the answer.

#include "sync/dav_collection.h"
#include "sync/dav_protocol.h"
#include "sync/dav_transport.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace kel {

std::vector<TDavCollection> DiscoverCollections(TDavTransport &transport,
                                                const TDavProtocol &protocol, TDavError &error);

} // namespace kel
