#pragma once
// What sets one DAV flavour apart from another (CardDAV, RFC 6352; CalDAV, RFC 4791) for the
// operations and the discovery that all flavours share: where a principal's collections live,
// which resource type marks them, the multiget REPORT and the property that carries an item's
// data in its answer, and the media type items are stored with. One object per flavour, asked
// by the shared code and never asking anything itself.

#include "sync/multistatus.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kel {

class TDavProtocol {
public:
  virtual ~TDavProtocol() = default;

  // Its collections, plural, for messages.
  virtual QString CollectionsNoun() const = 0;
  // The well-known path of RFC 6764 ("/.well-known/" and the flavour's name).
  virtual QString WellKnownPath() const = 0;
  // The principal's property that names where its collections live (a home set).
  virtual TDavProperty HomeSet() const = 0;
  // The member of resourcetype that marks one of its collections.
  virtual TDavProperty CollectionType() const = 0;
  // Further properties discovery asks of the collections (for one that holds several kinds of
  // item, which kinds).
  virtual std::vector<TDavProperty> CollectionProperties() const { return {}; }
  // The kinds of item a collection says it takes (a calendar's components); empty when it
  // does not say or the flavour has no such property.
  virtual QStringList Components(const TDavResponse &) const { return {}; }
  // Whether a collection discovery found is one to offer: of its type, and holding what is
  // wanted.
  virtual bool Offers(const TDavResponse &collection) const {
    return collection.HasType(CollectionType());
  }

  // The multiget REPORT's root element, and the property of its answer that holds an item.
  virtual TDavProperty MultigetReport() const = 0;
  virtual TDavProperty DataProperty() const = 0;
  // The Content-Type of an item PUT, with its charset.
  virtual QByteArray MediaType() const = 0;
};

} // namespace kel
