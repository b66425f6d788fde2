/*
 * Supplies the DAV client with what is particular to CardDAV: the XML names it asks for, the
 * discovery path and the media type of an uploaded card. The object has no state, so one instance,
 * made at the first call, is shared.
 */
#include "sync/carddav_protocol.h"

namespace kel {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope is otherwise private to its file.
const QString kCardDavNamespace = QStringLiteral("urn:ietf:params:xml:ns:carddav");

namespace {

class TCardDavProtocol : public TDavProtocol {
public:
  QString CollectionsNoun() const override { return QStringLiteral("address books"); }
  QString WellKnownPath() const override { return QStringLiteral("/.well-known/carddav"); }
  TDavProperty HomeSet() const override {
    return {kCardDavNamespace, QStringLiteral("addressbook-home-set")};
  }
  TDavProperty CollectionType() const override {
    return {kCardDavNamespace, QStringLiteral("addressbook")};
  }
  TDavProperty MultigetReport() const override {
    return {kCardDavNamespace, QStringLiteral("addressbook-multiget")};
  }
  TDavProperty DataProperty() const override {
    return {kCardDavNamespace, QStringLiteral("address-data")};
  }
  QByteArray MediaType() const override { return "text/vcard; charset=utf-8"; }
};

} // namespace

const TDavProtocol &CardDavProtocol() {
  static const TCardDavProtocol protocol;
  return protocol;
}

} // namespace kel
