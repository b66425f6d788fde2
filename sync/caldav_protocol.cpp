/*
 * Supplies the CalDAV answers to the general DAV protocol interface: fixed property names, paths
 * and a media type, plus the choice of which collections to offer. Offers checks the collection's
 * type, then has Components read its component set and TakesComponent judge it.
 * ComponentSetProperty serves both the request and the lookup in the response, so the two always
 * name the same property.
 */
#include "sync/caldav_protocol.h"

namespace kel {

const QString kCalDavNamespace = QStringLiteral("urn:ietf:params:xml:ns:caldav");

namespace {

class TCalDavProtocol : public TDavProtocol {
public:
  QString CollectionsNoun() const override { return QStringLiteral("calendars"); }
  QString WellKnownPath() const override { return QStringLiteral("/.well-known/caldav"); }
  TDavProperty HomeSet() const override {
    return {kCalDavNamespace, QStringLiteral("calendar-home-set")};
  }
  TDavProperty CollectionType() const override {
    return {kCalDavNamespace, QStringLiteral("calendar")};
  }
  std::vector<TDavProperty> CollectionProperties() const override {
    return {ComponentSetProperty()};
  }
  // An absent property and an empty set both give an empty list, which TakesComponent reads as
  // every kind.
  QStringList Components(const TDavResponse &collection) const override {
    for (const TDavValue &value : collection.Values) {
      if (value.Name == ComponentSetProperty()) {
        QStringList names;
        for (const QString &name : value.Names)
          names.append(name.toUpper());
        return names;
      }
    }
    return {};
  }
  bool Offers(const TDavResponse &collection) const override {
    if (!collection.HasType(CollectionType()))
      return false;
    // TakesComponent looks at the components alone, so the other members stay empty. A set of only
    // VTODO fails both tests; VTODO with VEVENT passes the first.
    const TDavCollection calendar{{}, {}, Components(collection)};
    return TakesComponent(calendar, QStringLiteral("VEVENT")) ||
           TakesComponent(calendar, QStringLiteral("VJOURNAL"));
  }
  TDavProperty MultigetReport() const override {
    return {kCalDavNamespace, QStringLiteral("calendar-multiget")};
  }
  TDavProperty DataProperty() const override {
    return {kCalDavNamespace, QStringLiteral("calendar-data")};
  }
  QByteArray MediaType() const override { return "text/calendar; charset=utf-8"; }
};

} // namespace

const TDavProtocol &CalDavProtocol() {
  static const TCalDavProtocol protocol;
  return protocol;
}

TDavProperty ComponentSetProperty() {
  return {kCalDavNamespace, QStringLiteral("supported-calendar-component-set")};
}

bool TakesComponent(const TDavCollection &calendar, const QString &component) {
  return calendar.Components.isEmpty() ||
         calendar.Components.contains(component, Qt::CaseInsensitive);
}

} // namespace kel
