// The XML the client writes: request bodies (PROPFIND, REPORT, MKCOL) and multistatus answers
// as a server writes them, read back by ReadMultistatus (multistatus.cpp).
#include "sync/multistatus.h"

#include <QXmlStreamWriter>

namespace kel {

namespace {

// A writer with d: for DAV: and c, c1, c2... for the other namespaces of the names given
// declared on the root (those of a request's flavour).
struct TWriter {
  // Stands in front of Xml, which is set on its address as it is built: members are built in the
  // order they are declared, so with the two swapped the writer would open on an array not yet
  // constructed.
  QByteArray Bytes;
  QXmlStreamWriter Xml{&Bytes};

  TWriter(const TDavProperty &root, const std::vector<TDavProperty> &used = {}) {
    Xml.writeStartDocument();
    // A namespace written while no start tag is open goes to the next element started, so these
    // calls have to come before the root's start for the declarations to land on it and its
    // prefixes to hold for the whole body.
    Xml.writeNamespace(kDavNamespace, QStringLiteral("d"));
    QStringList others;
    for (const TDavProperty &name : used) {
      if (!name.first.isEmpty() && name.first != kDavNamespace && !others.contains(name.first))
        others << name.first;
    }
    // The first namespace gets plain c and later ones their index: three others become c, c1 and
    // c2. Duplicates were dropped above, so no namespace is declared under two prefixes here.
    for (qsizetype i = 0; i < others.size(); ++i)
      Xml.writeNamespace(others[i], i == 0 ? QStringLiteral("c") : QStringLiteral("c%1").arg(i));
    Xml.writeStartElement(root.first, root.second);
  }
  void Empty(const TDavProperty &name) { Xml.writeEmptyElement(name.first, name.second); }
  // CRs written as references: a parser turns a raw CR LF into LF (and the items of the text
  // formats end their lines in CR LF).
  void Text(const TDavProperty &name, const QString &text) {
    Xml.writeStartElement(name.first, name.second);
    Characters(text);
    Xml.writeEndElement();
  }
  // Splits at each CR and puts a reference between the parts: "a\r\nb" gives "a" and "\nb",
  // written as a, &#13;, a line feed and b. Empty parts write nothing, so an empty text leaves its
  // element empty and a text ending in CR ends in the reference.
  void Characters(const QString &text) {
    const QStringList parts = text.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0)
        Xml.writeEntityReference(QStringLiteral("#13"));
      if (!parts[i].isEmpty())
        Xml.writeCharacters(parts[i]);
    }
  }
  // The attribute has to follow its element at once, while the tag still takes attributes. The
  // element is empty and needs no End.
  void EmptyNamed(const TDavProperty &element, const QString &name) {
    Xml.writeEmptyElement(element.first, element.second);
    Xml.writeAttribute(QStringLiteral("name"), name);
  }
  void Start(const TDavProperty &name) { Xml.writeStartElement(name.first, name.second); }
  void End() { Xml.writeEndElement(); }
  // writeEndDocument closes whatever is still open, so callers end the elements they started but
  // leave the root to this call. Bytes is complete only after it.
  QByteArray Done() {
    Xml.writeEndDocument();
    return Bytes;
  }
};

TDavProperty Dav(const char *name) { return {kDavNamespace, QString::fromLatin1(name)}; }

// Only 200 and 404 get their usual phrase; 507 becomes "HTTP/1.1 507 Status". The number is what
// carries the meaning.
void WriteStatus(TWriter &writer, int status) {
  writer.Text(Dav("status"), QStringLiteral("HTTP/1.1 %1 %2")
                                 .arg(status)
                                 .arg(status == 200   ? QStringLiteral("OK")
                                      : status == 404 ? QStringLiteral("Not Found")
                                                      : QStringLiteral("Status")));
}

// An href value is wrapped in a DAV: href element inside the property, other text stands in it
// directly. The names follow as comp elements in the property's own namespace, so a value may hold
// both text and names.
void WriteValue(TWriter &writer, const TDavValue &value) {
  writer.Start(value.Name);
  if (value.IsHref)
    writer.Text(Dav("href"), QString::fromUtf8(value.Text));
  else
    writer.Characters(QString::fromUtf8(value.Text));
  for (const QString &name : value.Names)
    writer.EmptyNamed({value.Name.first, QStringLiteral("comp")}, name);
  writer.End();
}

// Fills a prop element the caller has opened. A field at its default is left out, as empty means
// the property was not given; resourcetype is written when the response is a collection, has other
// types, or both.
void WriteProps(TWriter &writer, const TDavResponse &response) {
  if (!response.ETag.isEmpty())
    writer.Text(Dav("getetag"), QString::fromUtf8(response.ETag));
  if (response.IsCollection || !response.Types.empty()) {
    writer.Start(Dav("resourcetype"));
    if (response.IsCollection)
      writer.Empty(Dav("collection"));
    for (const TDavProperty &type : response.Types)
      writer.Empty(type);
    writer.End();
  }
  if (!response.DisplayName.isEmpty())
    writer.Text(Dav("displayname"), response.DisplayName);
  if (!response.CurrentUserPrincipal.isEmpty()) {
    writer.Start(Dav("current-user-principal"));
    writer.Text(Dav("href"), response.CurrentUserPrincipal);
    writer.End();
  }
  if (!response.SyncToken.isEmpty())
    writer.Text(Dav("sync-token"), QString::fromUtf8(response.SyncToken));
  for (const TDavValue &value : response.Values)
    WriteValue(writer, value);
}

} // namespace

// Each response gets its href, one propstat when it has properties, and a status of its own when
// the propstat cannot carry it. With properties, status 207 goes into the propstat alone, 404
// gives a propstat of 200 and a response status of 404, and 0 gives only the propstat of 200.
// Without properties, 200 or 404 stands at the response and 0 writes no status.
QByteArray WriteMultistatus(const TMultistatus &multistatus) {
  // Other namespaces are declared where they are used: any URI an answer read held is written
  // back as the writer knows how.
  TWriter writer(Dav("multistatus"));
  for (const TDavResponse &response : multistatus.Responses) {
    writer.Start(Dav("response"));
    writer.Text(Dav("href"), response.Href);
    const bool props = !response.ETag.isEmpty() || response.IsCollection ||
                       !response.Types.empty() || !response.DisplayName.isEmpty() ||
                       !response.CurrentUserPrincipal.isEmpty() || !response.SyncToken.isEmpty() ||
                       !response.Values.empty();
    const bool success = response.Status >= 200 && response.Status <= 299;
    if (props) {
      writer.Start(Dav("propstat"));
      writer.Start(Dav("prop"));
      WriteProps(writer, response);
      writer.End();
      // Properties under a status outside 2xx would be passed over by a reader, so here such a
      // status gives way to 200 and is written at the response below.
      WriteStatus(writer, success ? response.Status : 200);
      writer.End();
    }
    // The response's own status says what the propstat's does not.
    if (response.Status != 0 && !(props && success))
      WriteStatus(writer, response.Status);
    writer.End();
  }
  // Directly under the root, after the responses, which keeps it apart from a collection's own
  // sync-token inside a prop.
  if (!multistatus.SyncToken.isEmpty())
    writer.Text(Dav("sync-token"), QString::fromUtf8(multistatus.SyncToken));
  return writer.Done();
}

// The list is used twice: for the prefixes declared on the root, then for one empty element per
// property, in the order given.
QByteArray PropfindBody(const std::vector<TDavProperty> &properties) {
  TWriter writer(Dav("propfind"), properties);
  writer.Start(Dav("prop"));
  for (const TDavProperty &property : properties)
    writer.Empty(property);
  writer.End();
  return writer.Done();
}

QByteArray EtagPropfindBody() {
  return PropfindBody({Dav("getetag"), Dav("resourcetype"), Dav("sync-token")});
}

QByteArray SyncCollectionBody(const QByteArray &token) {
  TWriter writer(Dav("sync-collection"));
  // Written even when the token is empty: the empty element is how the initial sync is asked for.
  writer.Text(Dav("sync-token"), QString::fromUtf8(token));
  writer.Text(Dav("sync-level"), QStringLiteral("1"));
  writer.Start(Dav("prop"));
  writer.Empty(Dav("getetag"));
  writer.End();
  return writer.Done();
}

QByteArray MultigetBody(const TDavProperty &report, const TDavProperty &data,
                        const QStringList &hrefs) {
  // The report is both the root and a name in the list, so its namespace is declared in time for
  // the root's own tag. When the data property shares that namespace, the two share the prefix c.
  TWriter writer(report, {report, data});
  writer.Start(Dav("prop"));
  writer.Empty(Dav("getetag"));
  writer.Empty(data);
  writer.End();
  for (const QString &href : hrefs)
    writer.Text(Dav("href"), href);
  return writer.Done();
}

// Nests resourcetype, the display name and the further properties in set and prop. Only the type's
// namespace is declared on the root; a further value of another namespace has it declared at its
// own element. An empty display name is left out rather than sent as an empty property.
QByteArray MakeCollectionBody(const TDavProperty &type, const QString &displayName,
                              const std::vector<TDavValue> &more) {
  TWriter writer(Dav("mkcol"), {type});
  writer.Start(Dav("set"));
  writer.Start(Dav("prop"));
  writer.Start(Dav("resourcetype"));
  writer.Empty(Dav("collection"));
  writer.Empty(type);
  writer.End();
  if (!displayName.isEmpty())
    writer.Text(Dav("displayname"), displayName);
  for (const TDavValue &value : more)
    WriteValue(writer, value);
  writer.End();
  writer.End();
  return writer.Done();
}

} // namespace kel
