/*
 * Reads a WebDAV multistatus answer in one forward pass over the XML. ReadMultistatus walks the
 * root's children and hands each response to ReadResponse, which passes its propstats to
 * ReadPropstat. The properties of a propstat are gathered in a TProps first and merged into the
 * response only when its status is a 2xx. The functions share one reader, and each must leave it
 * at the end of the element it was given, or the loops of its callers lose their place. An XML
 * error anywhere discards the whole result.
 */
#include "sync/multistatus.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace kel {

const QString kDavNamespace = QStringLiteral("DAV:");

bool TDavResponse::HasType(const TDavProperty &type) const {
  return std::find(Types.begin(), Types.end(), type) != Types.end();
}

// Empty both for a property the response lacks and for one that came with names but no text.
QByteArray TDavResponse::Value(const TDavProperty &name) const {
  for (const TDavValue &value : Values) {
    if (value.Name == name)
      return value.Text;
  }
  return {};
}

namespace {

// Compares the namespace, not the prefix, since a server is free to write "D:href", "d:href" or a
// plain "href" with a default namespace.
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
  // A code below 100, such as "099", counts as unreadable.
  return ok && code >= 100 ? code : 0;
}

// The text of the element the reader stands on, child elements skipped.
QString Text(QXmlStreamReader &reader) {
  return reader.readElementText(QXmlStreamReader::IncludeChildElements);
}

// The first DAV: href inside the element the reader stands on.
QString FirstHref(QXmlStreamReader &reader) {
  QString href;
  // Goes on after the first href is found so that the reader ends at the closing tag.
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
  // depth is 1 inside the property itself; a child's start adds one and its end takes one away, so
  // 0 means the property has closed. An href child does not count, because Text already reads past
  // its end.
  for (int depth = 1; depth > 0 && !reader.atEnd();) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement:
      if (depth == 1 && IsDav(reader, u"href")) {
        value.IsHref = true;
        const QString found = Text(reader).trimmed();
        if (href.isEmpty())
          href = found;
      } else {
        // Direct children that carry their content in a name attribute are noted by it: a comp
        // element with name="VEVENT" adds "VEVENT".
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
  // Once an href child was seen the text is left out, even if that href is empty, so blanks
  // between the elements do not end up in the value.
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
    // The collection type becomes a flag and is not listed in Types, so HasType does not find it.
    if (IsDav(reader, u"collection"))
      props.IsCollection = true;
    else
      props.Types.push_back(NameOf(reader));
    reader.skipCurrentElement();
  }
}

void ReadProp(QXmlStreamReader &reader, TProps &props) {
  while (reader.readNextStartElement()) {
    // Must be asked first: the branches below compare the local name alone and rely on the
    // namespace being DAV: by then. Each branch consumes its element.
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
  // Types add up over the propstats without duplicates. The moves empty props, which is not used
  // again after this.
  for (TDavProperty &type : props.Types) {
    if (!response.HasType(type))
      response.Types.push_back(std::move(type));
  }
  for (TDavValue &value : props.Values) {
    // A value with neither text nor names says nothing and must not wipe out one an earlier
    // propstat gave.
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

// firstStatus and found live in the caller across all propstats of a response. The first status
// stands until a 2xx one arrives, and the first 2xx then stays: 404 followed by 200 gives 200, 404
// followed by 403 gives 404.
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
  // A propstat without a status element is taken as a success. One whose status cannot be read
  // keeps 0 and its properties are dropped.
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
  // A status of the response itself goes before those of its propstats; a resource reported as
  // gone may have a 404 here and no propstat at all. 0 remains when neither could be read.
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
      // Without an href there is no telling which resource is meant, so the response is left out.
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
  // The loops above also stop at an XML error, so this is where a cut-off answer shows. Returning
  // what was read so far would make resources seem absent that were merely not reached.
  if (reader.hasError()) {
    if (why)
      *why = QStringLiteral("Line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
    return std::nullopt;
  }
  return result;
}

} // namespace kel
