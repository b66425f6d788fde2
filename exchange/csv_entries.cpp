// Reading CSV rows into address entries: by the roles a known layout gives its columns, or by
// the fields a user chose for each column; for every field the first value wins and the rows
// that lost values are counted.

#include "exchange/contact_fields.h"
#include "exchange/csv_columns.h"

#include <algorithm>
#include <array>

namespace kel {
namespace {

using namespace csv;

// The field a phone's label sends it to; -1 for a label that names none of them.
int PhoneField(QString label) {
  label = label.toLower();
  if (label.contains(u"fax"))
    return 6;
  if (label.contains(u"mobile") || label.contains(u"cell") || label.contains(u"personal"))
    return 2;
  if (label.contains(u"work") || label.contains(u"business"))
    return 3;
  if (label.contains(u"home"))
    return 1;
  return -1;
}

const QString &Joiner() {
  static const QString joiner = QStringLiteral(" ::: ");
  return joiner;
}

// The values of a cell: in Google's layouts " ::: " joins several.
QStringList Values(const QString &cell, bool google) {
  QStringList values;
  const QStringList parts = google ? cell.split(Joiner()) : QStringList{cell};
  for (const QString &part : parts) {
    const QString value = part.trimmed();
    if (!value.isEmpty())
      values.append(value);
  }
  return values;
}

// The words of the notice for a field that had more than one value.
const char *const kMoreThanOne[kFieldCount] = {"name",           "home phone", "personal phone",
                                               "business phone", "address",    "address",
                                               "fax number",     "e-mail",     "web page"};
const char *const kNoPhoneField = "more phone numbers than the three phone fields hold; the "
                                  "others were not kept";

// Counts the rows that lost values, one count per kind of loss, in the order they first occur.
class TDropped {
public:
  void Row(const QStringList &losses) {
    QStringList seen;
    for (const QString &loss : losses) {
      if (!seen.contains(loss))
        seen.append(loss);
    }
    losses_ += seen;
  }
  QStringList Lines() const {
    QStringList lines;
    for (const auto &[kind, count] : CountedTexts(losses_)) {
      const QString rows =
          count == 1 ? QStringLiteral("1 row had") : QStringLiteral("%1 rows had").arg(count);
      if (kind == QLatin1String(kNoPhoneField))
        lines.append(QStringLiteral("%1 %2.").arg(rows, kind));
      else
        lines.append(QStringLiteral("%1 more than one %2; the first was kept.").arg(rows, kind));
    }
    return lines;
  }

private:
  QStringList losses_; // each row's kinds of loss, once a row
};

// One row's values gathered by field, in the order they came, before the first of each wins.
struct TGathered {
  QString FullName;
  QStringList Given, Middle, Family;
  std::array<QStringList, kFieldCount> Values;
  QStringList Untyped; // phones without a label that names a field
  struct TAddress {
    QString Street, City;
    bool Home = false;
  };
  QList<TAddress> Addresses;
};

TRecordFields Settle(TGathered &row, QStringList &losses) {
  TRecordFields fields;
  QString name = row.FullName;
  if (name.isEmpty())
    name = (row.Given + row.Middle + row.Family).join(u' ');
  fields[0] = name.toUtf8();
  for (const int field : {1, 2, 3, 6, 7, 8}) {
    const QStringList &values = row.Values[static_cast<std::size_t>(field)];
    if (values.isEmpty())
      continue;
    fields[static_cast<std::size_t>(field)] = values.front().toUtf8();
    if (values.size() > 1)
      losses.append(QString::fromLatin1(kMoreThanOne[field]));
  }
  for (const QString &phone : row.Untyped) {
    bool placed = false;
    for (const int field : {1, 2, 3}) {
      if (fields[static_cast<std::size_t>(field)].isEmpty()) {
        fields[static_cast<std::size_t>(field)] = phone.toUtf8();
        placed = true;
        break;
      }
    }
    if (!placed)
      losses.append(QString::fromLatin1(kNoPhoneField));
  }
  QList<TGathered::TAddress> addresses;
  for (const TGathered::TAddress &address : row.Addresses) {
    if (!address.Street.isEmpty() || !address.City.isEmpty())
      addresses.append(address);
  }
  if (!addresses.isEmpty()) {
    qsizetype chosen = 0;
    for (qsizetype k = 0; k < addresses.size(); ++k) {
      if (addresses[k].Home) {
        chosen = k;
        break;
      }
    }
    fields[4] = addresses[chosen].Street.toUtf8();
    fields[5] = addresses[chosen].City.toUtf8();
    if (addresses.size() > 1)
      losses.append(QString::fromLatin1(kMoreThanOne[4]));
  }
  return fields;
}

struct TGroupCells {
  TKind Kind = TKind::gkPhone;
  QString Label;
  QStringList Values, Streets, Cities;
};

// The roles of the header's columns, each column that holds a field in a group (a group of its
// own when the layout names none); groups gets the group keys in the order of their first
// column.
QList<TRole> HeaderRoles(TCsvLayout layout, const QStringList &header, QStringList &groups) {
  QList<TRole> roles;
  for (const QString &column : header) {
    roles.append(RoleOf(layout, column));
    TRole &role = roles.back();
    if (role.Group.isEmpty())
      role.Group = Key(column); // a column that is a group of its own
    if (role.Part != TPart::cpNone && !role.Group.isEmpty() && !groups.contains(role.Group))
      groups.append(role.Group);
  }
  return roles;
}

// Takes one cell of a row by its column's role: a part of the name into row, a part of a group
// into the group's cells.
void TakeCell(const TRole &role, const QString &cell, bool google, TGathered &row,
              TGroupCells &group) {
  switch (role.Part) {
  case TPart::cpFullName:
    if (row.FullName.isEmpty())
      row.FullName = cell;
    return;
  case TPart::cpGiven:
    row.Given.append(cell);
    return;
  case TPart::cpMiddle:
    row.Middle.append(cell);
    return;
  case TPart::cpFamily:
    row.Family.append(cell);
    return;
  default:
    break;
  }
  group.Kind = role.Kind;
  if (!role.FixedLabel.isEmpty())
    group.Label = role.FixedLabel;
  if (role.Part == TPart::cpLabel)
    group.Label = cell;
  else if (role.Part == TPart::cpValue)
    group.Values += Values(cell, google);
  else if (role.Part == TPart::cpStreet)
    group.Streets += Values(cell, google);
  else if (role.Part == TPart::cpCity)
    group.Cities += Values(cell, google);
}

// Puts the values of a row's groups where their kind and label send them.
void PlaceGroups(const QList<TGroupCells> &groupCells, TGathered &row) {
  for (const TGroupCells &group : groupCells) {
    switch (group.Kind) {
    case TKind::gkPhone: {
      const int field = PhoneField(group.Label);
      if (field < 0)
        row.Untyped += group.Values;
      else
        row.Values[static_cast<std::size_t>(field)] += group.Values;
      break;
    }
    case TKind::gkEmail:
      row.Values[7] += group.Values;
      break;
    case TKind::gkWeb:
      row.Values[8] += group.Values;
      break;
    case TKind::gkAddress:
      for (qsizetype k = 0; k < std::max(group.Streets.size(), group.Cities.size()); ++k)
        row.Addresses.append({group.Streets.value(k), group.Cities.value(k),
                              group.Label.toLower().contains(u"home")});
      break;
    }
  }
}

} // namespace

TCsvEntries CsvEntries(TCsvLayout layout, const QList<QStringList> &rows) {
  TCsvEntries result;
  if (rows.isEmpty())
    return result;
  const bool google = IsGoogle(layout);
  QStringList groups; // group keys in the order of their first column
  const QList<TRole> roles = HeaderRoles(layout, rows.front(), groups);
  TDropped dropped;
  result.Entries.reserve(rows.size() - 1);
  for (qsizetype r = 1; r < rows.size(); ++r) {
    const QStringList &cells = rows[r];
    TGathered row;
    QList<TGroupCells> groupCells(groups.size());
    for (qsizetype c = 0; c < cells.size() && c < roles.size(); ++c) {
      const TRole &role = roles[c];
      const QString cell = cells[c].trimmed();
      if (role.Part == TPart::cpNone || cell.isEmpty())
        continue;
      TakeCell(role, cell, google, row, groupCells[groups.indexOf(role.Group)]);
    }
    PlaceGroups(groupCells, row);
    QStringList losses;
    result.Entries.append(Settle(row, losses));
    dropped.Row(losses);
  }
  result.Dropped = dropped.Lines();
  return result;
}

TCsvEntries MappedCsvEntries(const QList<QStringList> &rows, const QList<int> &columnFields) {
  TCsvEntries result;
  TDropped dropped;
  result.Entries.reserve(rows.size());
  for (const QStringList &cells : rows) {
    TGathered row;
    QStringList names;
    for (qsizetype c = 0; c < cells.size() && c < columnFields.size(); ++c) {
      const int field = columnFields[c];
      const QString cell = cells[c].trimmed();
      if (field < 0 || field >= kFieldCount || cell.isEmpty())
        continue;
      if (field == 0)
        names.append(cell);
      else if (field == 4)
        row.Addresses.append({cell, QString(), false});
      else if (field == 5 && !row.Addresses.isEmpty() && row.Addresses.back().City.isEmpty())
        row.Addresses.back().City = cell;
      else if (field == 5)
        row.Addresses.append({QString(), cell, false});
      else if (field == 7) // programs such as abook list several addresses in one cell
        for (const QString &mail : cell.split(u',', Qt::SkipEmptyParts))
          row.Values[7].append(mail.trimmed());
      else
        row.Values[static_cast<std::size_t>(field)].append(cell);
    }
    row.FullName = names.join(u' '); // name columns (first, last) joined by blanks
    QStringList losses;
    result.Entries.append(Settle(row, losses));
    dropped.Row(losses);
  }
  result.Dropped = dropped.Lines();
  return result;
}

} // namespace kel
