// Which known layout a CSV header line is, the role of each of its columns, and the rows of the
// two layouts the book writes.

#include "exchange/csv_columns.h"

#include "core/text.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <optional>

namespace kel {
namespace csv {

QString Key(const QString &name) { return name.trimmed().toLower(); }

bool IsGoogle(TCsvLayout layout) {
  return layout == TCsvLayout::clGoogle || layout == TCsvLayout::clGoogleOld;
}

namespace {

// Google's numbered columns: "Phone 1 - Label", "E-mail 2 - Value", "Address 1 - City".
const QRegularExpression &GroupColumn() {
  static const QRegularExpression pattern(
      QStringLiteral("^(phone|e-mail|email|address|website|web site) (\\d+) - "
                     "(label|type|value|street|city|formatted|[a-z ]+)$"));
  return pattern;
}

std::optional<TRole> GoogleGroup(const QString &key, bool &isLabel, bool &isType) {
  const QRegularExpressionMatch match = GroupColumn().match(key);
  if (!match.hasMatch())
    return std::nullopt;
  const QString what = match.captured(1);
  const QString part = match.captured(3);
  TRole role;
  role.Kind = what == u"phone"        ? TKind::gkPhone
              : what == u"address"    ? TKind::gkAddress
              : what.startsWith(u'w') ? TKind::gkWeb
                                      : TKind::gkEmail;
  role.Group = what + u' ' + match.captured(2);
  isLabel = part == u"label";
  isType = part == u"type";
  if (isLabel || isType)
    role.Part = TPart::cpLabel;
  else if (part == u"value" && role.Kind != TKind::gkAddress)
    role.Part = TPart::cpValue;
  else if (part == u"street" && role.Kind == TKind::gkAddress)
    role.Part = TPart::cpStreet;
  else if (part == u"city" && role.Kind == TKind::gkAddress)
    role.Part = TPart::cpCity;
  else
    role.Part = TPart::cpNone; // known, but no field of the book (Formatted, Region...)
  return role;
}

using TNames = QHash<QString, TRole>;

TNames MakeNames(TCsvLayout layout) {
  const TLayoutColumns columns = LayoutColumns(layout);
  TNames names;
  for (const TColumnName &column : columns.Fields)
    names.insert(QString::fromLatin1(column.Name),
                 {column.Part, column.Kind, QString::fromLatin1(column.Group),
                  QString::fromLatin1(column.Label)});
  for (const char *other : columns.Others)
    names.insert(QString::fromLatin1(other), TRole());
  return names;
}

// The named columns of the layout, by Key.
const TNames &NamesOf(TCsvLayout layout) {
  static const std::array<TNames, 4> names{
      MakeNames(TCsvLayout::clGoogle), MakeNames(TCsvLayout::clGoogleOld),
      MakeNames(TCsvLayout::clOutlook), MakeNames(TCsvLayout::clThunderbird)};
  switch (layout) {
  case TCsvLayout::clGoogleOld:
    return names[1];
  case TCsvLayout::clOutlook:
    return names[2];
  case TCsvLayout::clThunderbird:
    return names[3];
  default:
    return names[0];
  }
}

// How well the header fits the layout: the number of its columns the layout writes; 0 when the
// layout would give the entries no name.
int Fit(TCsvLayout layout, const QStringList &header) {
  int fit = 0;
  bool named = false;
  for (const QString &column : header) {
    const QString key = Key(column);
    bool isLabel = false, isType = false;
    if (IsGoogle(layout) && GoogleGroup(key, isLabel, isType)) {
      // Labels are the current layout's word, types the older one's.
      if ((layout == TCsvLayout::clGoogle && !isType) ||
          (layout == TCsvLayout::clGoogleOld && !isLabel))
        ++fit;
      continue;
    }
    const auto found = NamesOf(layout).constFind(key);
    if (found == NamesOf(layout).constEnd())
      continue;
    ++fit;
    const TPart part = found->Part;
    named = named || part == TPart::cpFullName || part == TPart::cpGiven ||
            part == TPart::cpMiddle || part == TPart::cpFamily;
  }
  return named ? fit : 0;
}

} // namespace

TRole RoleOf(TCsvLayout layout, const QString &column) {
  const QString key = Key(column);
  if (IsGoogle(layout)) {
    bool isLabel = false, isType = false;
    if (const std::optional<TRole> group = GoogleGroup(key, isLabel, isType))
      return *group;
  }
  return NamesOf(layout).value(key);
}

} // namespace csv

using namespace csv;

TCsvLayout CsvLayoutOf(const QStringList &header) {
  TCsvLayout best = TCsvLayout::clUnknown;
  int bestFit = 1; // one known column is no layout
  for (const TCsvLayout layout : {TCsvLayout::clGoogle, TCsvLayout::clGoogleOld,
                                  TCsvLayout::clOutlook, TCsvLayout::clThunderbird}) {
    const int fit = Fit(layout, header);
    if (fit > bestFit) {
      best = layout;
      bestFit = fit;
    }
  }
  return best;
}

QString CsvLayoutName(TCsvLayout layout) {
  switch (layout) {
  case TCsvLayout::clGoogle:
    return QStringLiteral("Google Contacts");
  case TCsvLayout::clGoogleOld:
    return QStringLiteral("Google Contacts (older layout)");
  case TCsvLayout::clOutlook:
    return QStringLiteral("Outlook");
  case TCsvLayout::clThunderbird:
    return QStringLiteral("Thunderbird");
  default:
    return QStringLiteral("CSV");
  }
}

namespace {

// A field as the window shows it: UTF-8, or Latin-1 where its bytes are not UTF-8.
QString Text(const QByteArray &field) { return DecodeBytes(field); }

QStringList Names(std::span<const char *const> names) {
  QStringList list;
  for (const char *name : names)
    list.append(QString::fromLatin1(name));
  return list;
}

} // namespace

QStringList GoogleCsvHeader() { return Names(GoogleHeader()); }

QStringList GoogleCsvRow(const TRecordFields &fields) {
  QStringList row;
  // The whole name as the first name: Google shows it as written, and it reads back the same.
  row << Text(fields[0]) << QString() << QString() << Text(fields[0]);
  row << (fields[7].isEmpty() ? QString() : QStringLiteral("* Other")) << Text(fields[7]);
  const std::array<std::pair<int, const char *>, 4> phones{
      {{1, "Home"}, {2, "Mobile"}, {3, "Work"}, {6, "Work Fax"}}};
  for (const auto &[field, label] : phones) {
    const QByteArray &value = fields[static_cast<std::size_t>(field)];
    row << (value.isEmpty() ? QString() : QString::fromLatin1(label)) << Text(value);
  }
  const bool address = !fields[4].isEmpty() || !fields[5].isEmpty();
  row << (address ? QStringLiteral("Home") : QString()) << Text(fields[4]) << Text(fields[5]);
  row << (fields[8].isEmpty() ? QString() : QStringLiteral("Home Page")) << Text(fields[8]);
  return row;
}

QStringList OutlookCsvHeader() { return Names(OutlookHeader()); }

QStringList OutlookCsvRow(const TRecordFields &fields) {
  return {Text(fields[0]), QString(),       QString(),       Text(fields[7]),
          Text(fields[1]), Text(fields[2]), Text(fields[3]), Text(fields[6]),
          Text(fields[4]), Text(fields[5]), Text(fields[8])};
}

namespace {

// The header line, then one row per entry.
QList<QStringList> CsvRows(const QStringList &header, const QList<TRecordFields> &entries,
                           QStringList (*row)(const TRecordFields &fields)) {
  QList<QStringList> rows;
  rows.reserve(entries.size() + 1);
  rows.append(header);
  for (const TRecordFields &fields : entries)
    rows.append(row(fields));
  return rows;
}

} // namespace

QList<QStringList> GoogleCsvRows(const QList<TRecordFields> &entries) {
  return CsvRows(GoogleCsvHeader(), entries, &GoogleCsvRow);
}

QList<QStringList> OutlookCsvRows(const QList<TRecordFields> &entries) {
  return CsvRows(OutlookCsvHeader(), entries, &OutlookCsvRow);
}

} // namespace kel
