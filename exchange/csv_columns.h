#pragma once
// What one column of a CSV file holds, for the parts of csv_table.h: the roles the known
// layouts give their columns by name (the tables, plain data, are in csv_column_names.cpp),
// and the role of one column of a header line.

#include "exchange/csv_table.h"

#include <QString>

#include <span>

namespace kel::csv {

enum class TPart {
  cpNone,
  cpFullName,
  cpGiven,
  cpMiddle,
  cpFamily,
  cpLabel,
  cpValue,
  cpStreet,
  cpCity
};
enum class TKind { gkPhone, gkEmail, gkAddress, gkWeb };

// What one column holds: a part of the name, or a part of a group (a phone, an e-mail, an
// address, a web page) whose label is in a column of its own (Google) or fixed by the column's
// name (Outlook, Thunderbird).
struct TRole {
  TPart Part = TPart::cpNone;
  TKind Kind = TKind::gkPhone;
  QString Group;      // the group's key within the header
  QString FixedLabel; // the label a column name gives
};

// A named column of a known layout that the book has a field for; Group and Label as in TRole
// (an empty group: the column is a group of its own).
struct TColumnName {
  const char *Name; // lower case
  TPart Part;
  TKind Kind;
  const char *Group;
  const char *Label;
};

// The named columns of a layout: those the book has a field for, and the other columns the
// layout writes, known without a field.
struct TLayoutColumns {
  std::span<const TColumnName> Fields;
  std::span<const char *const> Others;
};
// clUnknown gives Google's.
TLayoutColumns LayoutColumns(TCsvLayout layout);
// The header lines the book writes (Google's current layout, Outlook's).
std::span<const char *const> GoogleHeader();
std::span<const char *const> OutlookHeader();

// A column name as the tables hold it: trimmed, lower case.
QString Key(const QString &name);
bool IsGoogle(TCsvLayout layout);
// The role of a column of the layout's header line; no part for a column the layout does not
// know or has no field for.
TRole RoleOf(TCsvLayout layout, const QString &column);

} // namespace kel::csv
