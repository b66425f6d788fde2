#include "sync/multistatus.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace kel {

const QString kDavNamespace = QStringLiteral("DAV:");

bool TDavResponse::HasType(const TDavProperty &type) const {
  return std::find(Types.begin(), Types.end(), type) != Types.end();
}

QByteArray TDavResponse::Value(const TDavProperty &name) const {
  for (const TDavValue &value : Values) {
    if (value.Name == name)
      return value.Text;
  }
  return {};
}

namespace {

bool IsDav(const QXmlStreamReader &reader, QStringView name) {
  return reader.namespaceUri() == kDavNamespace && reader.name() == name;
}

TDavProperty NameOf(const QXmlStreamReader &reader) {
  return {reader.namespaceUri().toString(), reader.name().toString()};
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

// A property outside DAV:: the first href among its children, else all of its text.
TDavValue ReadValue(QXmlStreamReader &reader) {
  TDavValue value;
  value.Name = NameOf(reader);
  QString text, href;
  for (int depth = 1; depth > 0 && !reader.atEnd();) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement:
      if (depth == 1 && IsDav(reader, u"href")) {
        value.IsHref = true;
        const QString found = Text(reader).trimmed();
        if (href.isEmpty())
          href = found;
      } else {
        const QStringView name = reader.attributes().value(QLatin1String("name"));
        if (depth == 1 && !name.isEmpty())
          value.Names.append(name.toString());
        ++depth;
      }
      break;
    case QXmlStreamReader::EndElement:
      --depth;
      break;
    case QXmlStreamReader::Characters:
      text += reader.text();
      break;
    default:
      break;
    }
  }
  value.Text = (value.IsHref ? href : text).toUtf8();
  return value;
}

// The properties of one propstat's <prop>, before its status says whether they count.
struct TProps {
  QByteArray ETag, SyncToken;
  bool IsCollection = false;
  std::vector<TDavProperty> Types;
  QString DisplayName, CurrentUserPrincipal;
  std::vector<TDavValue> Values;
};

void ReadResourceType(QXmlStreamReader &reader, TProps &props) {
  while (reader.readNextStartElement()) {
    if (IsDav(reader, u"collection"))
      props.IsCollection = true;
    else
      props.Types.push_back(NameOf(reader));
    reader.skipCurrentElement();
  }
}

void ReadProp(QXmlStreamReader &reader, TProps &props) {
  while (reader.readNextStartElement()) {
    if (reader.namespaceUri() != kDavNamespace)
      props.Values.push_back(ReadValue(reader));
    else if (reader.name() == u"getetag")
      props.ETag = Text(reader).trimmed().toUtf8();
    else if (reader.name() == u"resourcetype")
      ReadResourceType(reader, props);
    else if (reader.name() == u"displayname")
      props.DisplayName = Text(reader);
    else if (reader.name() == u"current-user-principal")
      props.CurrentUserPrincipal = FirstHref(reader);
    else if (reader.name() == u"sync-token")
      props.SyncToken = Text(reader).trimmed().toUtf8();
    else
      reader.skipCurrentElement();
  }
}

// A 2xx propstat's properties into the response: a later non-empty one wins.
void Merge(TProps &props, TDavResponse &response) {
  if (!props.ETag.isEmpty())
    response.ETag = props.ETag;
  if (!props.SyncToken.isEmpty())
    response.SyncToken = props.SyncToken;
  if (!props.DisplayName.isEmpty())
    response.DisplayName = props.DisplayName;
  if (!props.CurrentUserPrincipal.isEmpty())
    response.CurrentUserPrincipal = props.CurrentUserPrincipal;
  response.IsCollection = response.IsCollection || props.IsCollection;
  for (TDavProperty &type : props.Types) {
    if (!response.HasType(type))
      response.Types.push_back(std::move(type));
  }
  for (TDavValue &value : props.Values) {
    if (value.Text.isEmpty() && value.Names.isEmpty())
      continue;
    const auto same = std::find_if(response.Values.begin(), response.Values.end(),
                                   [&](const TDavValue &kept) { return kept.Name == value.Name; });
    if (same != response.Values.end())
      *same = std::move(value);
    else
      response.Values.push_back(std::move(value));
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
  Merge(props, response);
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

// A writer with d: for DAV: and c, c1, c2... for the other namespaces of the names given
// declared on the root (those of a request's flavour).
struct TWriter {
  QByteArray Bytes;
  QXmlStreamWriter Xml{&Bytes};

  TWriter(const TDavProperty &root, const std::vector<TDavProperty> &used = {}) {
    Xml.writeStartDocument();
    Xml.writeNamespace(kDavNamespace, QStringLiteral("d"));
    QStringList others;
    for (const TDavProperty &name : used) {
      if (!name.first.isEmpty() && name.first != kDavNamespace && !others.contains(name.first))
        others << name.first;
    }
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
  void Characters(const QString &text) {
    const QStringList parts = text.split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i > 0)
        Xml.writeEntityReference(QStringLiteral("#13"));
      if (!parts[i].isEmpty())
        Xml.writeCharacters(parts[i]);
    }
  }
  void EmptyNamed(const TDavProperty &element, const QString &name) {
    Xml.writeEmptyElement(element.first, element.second);
    Xml.writeAttribute(QStringLiteral("name"), name);
  }
  void Start(const TDavProperty &name) { Xml.writeStartElement(name.first, name.second); }
  void End() { Xml.writeEndElement(); }
  QByteArray Done() {
    Xml.writeEndDocument();
    return Bytes;
  }
};

TDavProperty Dav(const char *name) { return {kDavNamespace, QString::fromLatin1(name)}; }

void WriteStatus(TWriter &writer, int status) {
  writer.Text(Dav("status"), QStringLiteral("HTTP/1.1 %1 %2")
                                 .arg(status)
                                 .arg(status == 200   ? QStringLiteral("OK")
                                      : status == 404 ? QStringLiteral("Not Found")
                                                      : QStringLiteral("Status")));
}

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
      WriteStatus(writer, success ? response.Status : 200);
      writer.End();
    }
    // The response's own status says what the propstat's does not.
    if (response.Status != 0 && !(props && success))
      WriteStatus(writer, response.Status);
    writer.End();
  }
  if (!multistatus.SyncToken.isEmpty())
    writer.Text(Dav("sync-token"), QString::fromUtf8(multistatus.SyncToken));
  return writer.Done();
}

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
  writer.Text(Dav("sync-token"), QString::fromUtf8(token));
  writer.Text(Dav("sync-level"), QStringLiteral("1"));
  writer.Start(Dav("prop"));
  writer.Empty(Dav("getetag"));
  writer.End();
  return writer.Done();
}

QByteArray MultigetBody(const TDavProperty &report, const TDavProperty &data,
                        const QStringList &hrefs) {
  TWriter writer(report, {report, data});
  writer.Start(Dav("prop"));
  writer.Empty(Dav("getetag"));
  writer.Empty(data);
  writer.End();
  for (const QString &href : hrefs)
    writer.Text(Dav("href"), href);
  return writer.Done();
}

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
