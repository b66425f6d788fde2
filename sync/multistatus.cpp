#include "sync/multistatus.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kel {

const QString kDavNamespace = QStringLiteral("DAV:");
const QString kCardDavNamespace = QStringLiteral("urn:ietf:params:xml:ns:carddav");

namespace {

bool IsDav(const QXmlStreamReader &reader, QStringView name) {
  return reader.namespaceUri() == kDavNamespace && reader.name() == name;
}

bool IsCardDav(const QXmlStreamReader &reader, QStringView name) {
  return reader.namespaceUri() == kCardDavNamespace && reader.name() == name;
}

// "HTTP/1.1 404 Not Found" -> 404; 0 when there is no three-digit code after the version.
int StatusCode(const QString &line) {
  const QStringList parts = line.simplified().split(u' ');
  if (parts.size() < 2 || parts[1].size() != 3)
    return 0;
  bool ok = false;
  const int code = parts[1].toInt(&ok);
  return ok && code >= 100 ? code : 0;
}

// The text of the element the reader stands on, child elements skipped.
QString Text(QXmlStreamReader &reader) {
  return reader.readElementText(QXmlStreamReader::IncludeChildElements);
}

// The first DAV: href inside the element the reader stands on.
QString FirstHref(QXmlStreamReader &reader) {
  QString href;
  while (reader.readNextStartElement()) {
    if (href.isEmpty() && IsDav(reader, u"href"))
      href = Text(reader).trimmed();
    else
      reader.skipCurrentElement();
  }
  return href;
}

// The properties of one propstat's <prop>, before its status says whether they count.
struct TProps {
  QByteArray ETag, AddressData, SyncToken;
  bool IsCollection = false, IsAddressBook = false;
  QString DisplayName, CurrentUserPrincipal, AddressbookHomeSet;
};

void ReadProp(QXmlStreamReader &reader, TProps &props) {
  while (reader.readNextStartElement()) {
    if (IsDav(reader, u"getetag")) {
      props.ETag = Text(reader).trimmed().toUtf8();
    } else if (IsCardDav(reader, u"address-data")) {
      props.AddressData = Text(reader).toUtf8();
    } else if (IsDav(reader, u"resourcetype")) {
      while (reader.readNextStartElement()) {
        if (IsDav(reader, u"collection"))
          props.IsCollection = true;
        else if (IsCardDav(reader, u"addressbook"))
          props.IsAddressBook = true;
        reader.skipCurrentElement();
      }
    } else if (IsDav(reader, u"displayname")) {
      props.DisplayName = Text(reader);
    } else if (IsDav(reader, u"current-user-principal")) {
      props.CurrentUserPrincipal = FirstHref(reader);
    } else if (IsCardDav(reader, u"addressbook-home-set")) {
      props.AddressbookHomeSet = FirstHref(reader);
    } else if (IsDav(reader, u"sync-token")) {
      props.SyncToken = Text(reader).trimmed().toUtf8();
    } else {
      reader.skipCurrentElement();
    }
  }
}

void ReadPropstat(QXmlStreamReader &reader, TDavResponse &response, int &firstStatus, bool &found) {
  TProps props;
  int status = 0;
  bool hasStatus = false;
  while (reader.readNextStartElement()) {
    if (IsDav(reader, u"prop")) {
      ReadProp(reader, props);
    } else if (IsDav(reader, u"status")) {
      status = StatusCode(Text(reader));
      hasStatus = true;
    } else {
      reader.skipCurrentElement();
    }
  }
  if (!hasStatus)
    status = 200;
  if (firstStatus == 0)
    firstStatus = status;
  if (status < 200 || status > 299)
    return;
  if (!found) {
    found = true;
    firstStatus = status;
  }
  if (!props.ETag.isEmpty())
    response.ETag = props.ETag;
  if (!props.AddressData.isEmpty())
    response.AddressData = props.AddressData;
  if (!props.SyncToken.isEmpty())
    response.SyncToken = props.SyncToken;
  if (!props.DisplayName.isEmpty())
    response.DisplayName = props.DisplayName;
  if (!props.CurrentUserPrincipal.isEmpty())
    response.CurrentUserPrincipal = props.CurrentUserPrincipal;
  if (!props.AddressbookHomeSet.isEmpty())
    response.AddressbookHomeSet = props.AddressbookHomeSet;
  response.IsCollection = response.IsCollection || props.IsCollection;
  response.IsAddressBook = response.IsAddressBook || props.IsAddressBook;
}

TDavResponse ReadResponse(QXmlStreamReader &reader) {
  TDavResponse response;
  int responseStatus = 0, propstatStatus = 0;
  bool found = false;
  while (reader.readNextStartElement()) {
    if (IsDav(reader, u"href")) {
      const QString href = Text(reader).trimmed();
      if (response.Href.isEmpty())
        response.Href = href;
    } else if (IsDav(reader, u"status")) {
      responseStatus = StatusCode(Text(reader));
    } else if (IsDav(reader, u"propstat")) {
      ReadPropstat(reader, response, propstatStatus, found);
    } else {
      reader.skipCurrentElement();
    }
  }
  response.Status = responseStatus != 0 ? responseStatus : propstatStatus;
  return response;
}

} // namespace

std::optional<TMultistatus> ReadMultistatus(const QByteArray &xml, QString *why) {
  QXmlStreamReader reader(xml);
  TMultistatus result;
  if (!reader.readNextStartElement()) {
    if (why)
      *why = reader.hasError() ? reader.errorString() : QStringLiteral("The answer is empty");
    return std::nullopt;
  }
  if (!IsDav(reader, u"multistatus")) {
    if (why)
      *why = QStringLiteral("The answer is not a WebDAV multistatus");
    return std::nullopt;
  }
  while (reader.readNextStartElement()) {
    if (IsDav(reader, u"response")) {
      TDavResponse response = ReadResponse(reader);
      if (!response.Href.isEmpty())
        result.Responses.push_back(std::move(response));
    } else if (IsDav(reader, u"sync-token")) {
      result.SyncToken = Text(reader).trimmed().toUtf8();
    } else {
      reader.skipCurrentElement();
    }
  }
  // Whatever follows the root must be well-formed too.
  while (!reader.atEnd())
    reader.readNext();
  if (reader.hasError()) {
    if (why)
      *why = QStringLiteral("Line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
    return std::nullopt;
  }
  return result;
}

namespace {

// A writer with d: for DAV: and card: for CardDAV declared on the root.
struct TWriter {
  QByteArray Bytes;
  QXmlStreamWriter Xml{&Bytes};

  explicit TWriter(const QString &rootNamespace, const QString &root) {
    Xml.writeStartDocument();
    Xml.writeNamespace(kDavNamespace, QStringLiteral("d"));
    Xml.writeNamespace(kCardDavNamespace, QStringLiteral("card"));
    Xml.writeStartElement(rootNamespace, root);
  }
  void Empty(const QString &ns, const QString &name) { Xml.writeEmptyElement(ns, name); }
  // CRs written as references: a parser turns a raw CR LF into LF (and vCards end lines in
  // CR LF).
  void Text(const QString &ns, const QString &name, const QString &text) {
    Xml.writeStartElement(ns, name);
    const QStringList parts = text.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0)
        Xml.writeEntityReference(QStringLiteral("#13"));
      if (!parts[i].isEmpty())
        Xml.writeCharacters(parts[i]);
    }
    Xml.writeEndElement();
  }
  void Start(const QString &ns, const QString &name) { Xml.writeStartElement(ns, name); }
  void End() { Xml.writeEndElement(); }
  QByteArray Done() {
    Xml.writeEndDocument();
    return Bytes;
  }
};

const QString D = kDavNamespace;
const QString C = kCardDavNamespace;

void WriteStatus(TWriter &writer, int status) {
  writer.Text(D, "status",
              QStringLiteral("HTTP/1.1 %1 %2")
                  .arg(status)
                  .arg(status == 200   ? QStringLiteral("OK")
                       : status == 404 ? QStringLiteral("Not Found")
                                       : QStringLiteral("Status")));
}

} // namespace

QByteArray WriteMultistatus(const TMultistatus &multistatus) {
  TWriter writer(D, "multistatus");
  for (const TDavResponse &response : multistatus.Responses) {
    writer.Start(D, "response");
    writer.Text(D, "href", response.Href);
    const bool props = !response.ETag.isEmpty() || !response.AddressData.isEmpty() ||
                       response.IsCollection || response.IsAddressBook ||
                       !response.DisplayName.isEmpty() ||
                       !response.CurrentUserPrincipal.isEmpty() ||
                       !response.AddressbookHomeSet.isEmpty() || !response.SyncToken.isEmpty();
    const bool success = response.Status >= 200 && response.Status <= 299;
    if (props) {
      writer.Start(D, "propstat");
      writer.Start(D, "prop");
      if (!response.ETag.isEmpty())
        writer.Text(D, "getetag", QString::fromUtf8(response.ETag));
      if (!response.AddressData.isEmpty())
        writer.Text(C, "address-data", QString::fromUtf8(response.AddressData));
      if (response.IsCollection || response.IsAddressBook) {
        writer.Start(D, "resourcetype");
        if (response.IsCollection)
          writer.Empty(D, "collection");
        if (response.IsAddressBook)
          writer.Empty(C, "addressbook");
        writer.End();
      }
      if (!response.DisplayName.isEmpty())
        writer.Text(D, "displayname", response.DisplayName);
      if (!response.CurrentUserPrincipal.isEmpty()) {
        writer.Start(D, "current-user-principal");
        writer.Text(D, "href", response.CurrentUserPrincipal);
        writer.End();
      }
      if (!response.AddressbookHomeSet.isEmpty()) {
        writer.Start(C, "addressbook-home-set");
        writer.Text(D, "href", response.AddressbookHomeSet);
        writer.End();
      }
      if (!response.SyncToken.isEmpty())
        writer.Text(D, "sync-token", QString::fromUtf8(response.SyncToken));
      writer.End();
      WriteStatus(writer, success ? response.Status : 200);
      writer.End();
    }
    // The response's own status says what the propstat's does not.
    if (response.Status != 0 && !(props && success))
      WriteStatus(writer, response.Status);
    writer.End();
  }
  if (!multistatus.SyncToken.isEmpty())
    writer.Text(D, "sync-token", QString::fromUtf8(multistatus.SyncToken));
  return writer.Done();
}

QByteArray PropfindBody(const std::vector<TDavProperty> &properties) {
  TWriter writer(D, "propfind");
  writer.Start(D, "prop");
  for (const auto &[ns, name] : properties)
    writer.Empty(ns, name);
  writer.End();
  return writer.Done();
}

QByteArray EtagPropfindBody() {
  return PropfindBody({{D, "getetag"}, {D, "resourcetype"}, {D, "sync-token"}});
}

QByteArray DiscoveryPropfindBody() {
  return PropfindBody({{D, "resourcetype"},
                       {D, "displayname"},
                       {D, "current-user-principal"},
                       {C, "addressbook-home-set"}});
}

QByteArray SyncCollectionBody(const QByteArray &token) {
  TWriter writer(D, "sync-collection");
  writer.Text(D, "sync-token", QString::fromUtf8(token));
  writer.Text(D, "sync-level", "1");
  writer.Start(D, "prop");
  writer.Empty(D, "getetag");
  writer.End();
  return writer.Done();
}

QByteArray MultigetBody(const QStringList &hrefs) {
  TWriter writer(C, "addressbook-multiget");
  writer.Start(D, "prop");
  writer.Empty(D, "getetag");
  writer.Empty(C, "address-data");
  writer.End();
  for (const QString &href : hrefs)
    writer.Text(D, "href", href);
  return writer.Done();
}

QByteArray MakeAddressBookBody(const QString &displayName) {
  TWriter writer(D, "mkcol");
  writer.Start(D, "set");
  writer.Start(D, "prop");
  writer.Start(D, "resourcetype");
  writer.Empty(D, "collection");
  writer.Empty(C, "addressbook");
  writer.End();
  if (!displayName.isEmpty())
    writer.Text(D, "displayname", displayName);
  writer.End();
  writer.End();
  return writer.Done();
}

} // namespace kel
