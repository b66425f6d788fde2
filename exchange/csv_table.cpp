/*
 * Turns CSV rows into book entries and book entries into CSV rows. With a header, CsvLayoutOf
 * picks the known layout that fits best, and CsvEntries gives each column a role and collects each
 * row's cells by group. Without a known layout, GuessCsvColumns proposes a field per column and
 * MappedCsvEntries applies such a list. Both readers hand a gathered row to Settle, which picks
 * one value per field and reports the losses that TDropped counts over all rows. The writers must
 * keep their cells in the order of their header arrays.
 */
#include "exchange/csv_table.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <optional>

namespace kel {
namespace {

// The part decides how CsvEntries stores a cell: name parts go straight to the row, while labels,
// values, streets and cities go to the column's group. cpNone cells are skipped without being
// counted as a loss.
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
  // The defaults matter: a lookup of an unknown column yields this same role, so it reads like a
  // known column without a field. Only a search for the key itself, as in Fit, tells the two
  // apart.
  TPart Part = TPart::cpNone;
  TKind Kind = TKind::gkPhone;
  // Columns with equal keys are collected together. An empty key is replaced by the column's own
  // name in CsvEntries.
  QString Group;      // the group's key within the header
  QString FixedLabel; // the label a column name gives
};

// The kind is only a filler here, since name parts are stored before any group is looked at.
TRole Name(TPart part) { return {part, TKind::gkPhone, QString(), QString()}; }
TRole Fixed(TKind kind, TPart part, const QString &group, const QString &label) {
  return {part, kind, group, label};
}
// The label doubles as the group key, so two columns with the same label, such as "home phone" and
// "home phone 2", feed one group. With an empty label, CsvEntries makes each column its own group
// and its numbers count as untyped.
TRole Phone(const char *label) {
  return Fixed(TKind::gkPhone, TPart::cpValue, QString::fromLatin1(label),
               QString::fromLatin1(label));
}

// The name tables and the group pattern are written in lower case, so each header cell has to pass
// through here before it is looked up.
QString Key(const QString &name) { return name.trimmed().toLower(); }

// Google's numbered columns: "Phone 1 - Label", "E-mail 2 - Value", "Address 1 - City".
const QRegularExpression &GroupColumn() {
  // The last alternative accepts any words of lower-case letters and blanks, so a numbered column
  // with an unfamiliar part still matches and is recognised as a group column.
  static const QRegularExpression pattern(
      QStringLiteral("^(phone|e-mail|email|address|website|web site) (\\d+) - "
                     "(label|type|value|street|city|formatted|[a-z ]+)$"));
  return pattern;
}

// Splits a numbered column name into kind, group and part: "phone 2 - value" gives gkPhone, group
// "phone 2" and cpValue. The two flags are written only on a match, so callers set them to false
// first. They keep label and type apart for Fit, although both become cpLabel.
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
  // The spelling is part of the key along with the number, so "e-mail 1 - label" and "e-mail 1 -
  // value" meet in one group, while "email 1" would be another.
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

// The named columns of each layout that the book has a field for; the other columns each
// layout writes are listed as known without a field.
const TNames &GoogleNames() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid. Keys must be in the form that Key produces.
  static const TNames names = [] {
    TNames n;
    n.insert(QStringLiteral("first name"), Name(TPart::cpGiven));
    n.insert(QStringLiteral("middle name"), Name(TPart::cpMiddle));
    n.insert(QStringLiteral("last name"), Name(TPart::cpFamily));
    // These carry nothing into an entry, but having them in the table lets Fit count them as
    // evidence for the layout.
    for (const char *other :
         {"phonetic first name", "phonetic middle name", "phonetic last name", "name prefix",
          "name suffix", "nickname", "file as", "organization name", "organization title",
          "organization department", "birthday", "notes", "photo", "labels"})
      n.insert(QString::fromLatin1(other), TRole());
    return n;
  }();
  return names;
}

const TNames &GoogleOldNames() {
  static const TNames names = [] {
    TNames n;
    // A filled full name takes precedence in Settle; the given, additional and family names are
    // used only when it is empty.
    n.insert(QStringLiteral("name"), Name(TPart::cpFullName));
    n.insert(QStringLiteral("given name"), Name(TPart::cpGiven));
    n.insert(QStringLiteral("additional name"), Name(TPart::cpMiddle));
    n.insert(QStringLiteral("family name"), Name(TPart::cpFamily));
    for (const char *other : {"yomi name",
                              "given name yomi",
                              "additional name yomi",
                              "family name yomi",
                              "name prefix",
                              "name suffix",
                              "initials",
                              "nickname",
                              "short name",
                              "maiden name",
                              "birthday",
                              "gender",
                              "location",
                              "billing information",
                              "directory server",
                              "mileage",
                              "occupation",
                              "hobby",
                              "sensitivity",
                              "priority",
                              "subject",
                              "notes",
                              "language",
                              "photo",
                              "group membership"})
      n.insert(QString::fromLatin1(other), TRole());
    return n;
  }();
  return names;
}

const TNames &OutlookNames() {
  static const TNames names = [] {
    TNames n;
    n.insert(QStringLiteral("first name"), Name(TPart::cpGiven));
    n.insert(QStringLiteral("middle name"), Name(TPart::cpMiddle));
    n.insert(QStringLiteral("last name"), Name(TPart::cpFamily));
    // Each mail column is a group of its own without a label. All of them end in field 7, where
    // the first filled one in column order is kept.
    for (const char *mail : {"e-mail address", "e-mail 2 address", "e-mail 3 address"})
      n.insert(QString::fromLatin1(mail),
               Fixed(TKind::gkEmail, TPart::cpValue, QString::fromLatin1(mail), QString()));
    // The labels given here are words PhoneField knows: "home" leads to field 1, "mobile" to 2,
    // "business" to 3 and "fax" to 6.
    n.insert(QStringLiteral("home phone"), Phone("home"));
    n.insert(QStringLiteral("home phone 2"), Phone("home"));
    n.insert(QStringLiteral("mobile phone"), Phone("mobile"));
    n.insert(QStringLiteral("business phone"), Phone("business"));
    n.insert(QStringLiteral("business phone 2"), Phone("business"));
    n.insert(QStringLiteral("company main phone"), Phone("business"));
    n.insert(QStringLiteral("business fax"), Phone("fax"));
    n.insert(QStringLiteral("home fax"), Phone("fax"));
    n.insert(QStringLiteral("other fax"), Phone("fax"));
    // No label means no fixed field: Settle puts these numbers into whichever of the three phone
    // fields is still empty.
    n.insert(QStringLiteral("primary phone"), Phone(""));
    n.insert(QStringLiteral("other phone"), Phone(""));
    for (const char *where : {"home", "business", "other"}) {
      // The shared key ties street and city into one address. The " address" ending keeps it
      // distinct from the phone group, whose key is just "home" or "business".
      const QString group = QString::fromLatin1(where) + QStringLiteral(" address");
      n.insert(QString::fromLatin1(where) + QStringLiteral(" street"),
               Fixed(TKind::gkAddress, TPart::cpStreet, group, QString::fromLatin1(where)));
      n.insert(QString::fromLatin1(where) + QStringLiteral(" city"),
               Fixed(TKind::gkAddress, TPart::cpCity, group, QString::fromLatin1(where)));
      for (const char *other :
           {" state", " postal code", " country/region", " street 2", " street 3", " po box"})
        n.insert(QString::fromLatin1(where) + QString::fromLatin1(other), TRole());
    }
    n.insert(QStringLiteral("web page"),
             Fixed(TKind::gkWeb, TPart::cpValue, QStringLiteral("web page"), QString()));
    n.insert(QStringLiteral("personal web page"),
             Fixed(TKind::gkWeb, TPart::cpValue, QStringLiteral("personal web page"), QString()));
    for (const char *other : {"title",
                              "suffix",
                              "nickname",
                              "given yomi",
                              "surname yomi",
                              "car phone",
                              "pager",
                              "callback",
                              "radio phone",
                              "telex",
                              "tty/tdd phone",
                              "imaddress",
                              "job title",
                              "department",
                              "company",
                              "office location",
                              "manager's name",
                              "assistant's name",
                              "assistant's phone",
                              "company yomi",
                              "spouse",
                              "schools",
                              "hobby",
                              "location",
                              "birthday",
                              "anniversary",
                              "notes",
                              "e-mail type",
                              "e-mail display name",
                              "e-mail 2 type",
                              "e-mail 2 display name",
                              "e-mail 3 type",
                              "e-mail 3 display name",
                              "categories",
                              "isdn",
                              "gender",
                              "initials",
                              "account",
                              "priority",
                              "private",
                              "sensitivity",
                              "user 1",
                              "user 2",
                              "user 3",
                              "user 4",
                              "keywords",
                              "language",
                              "mileage",
                              "organizational id number",
                              "government id number",
                              "billing information",
                              "directory server",
                              "internet free busy",
                              "referred by",
                              "children",
                              "profession"})
      n.insert(QString::fromLatin1(other), TRole());
    return n;
  }();
  return names;
}

const TNames &ThunderbirdNames() {
  static const TNames names = [] {
    TNames n;
    n.insert(QStringLiteral("first name"), Name(TPart::cpGiven));
    n.insert(QStringLiteral("last name"), Name(TPart::cpFamily));
    n.insert(QStringLiteral("display name"), Name(TPart::cpFullName));
    for (const char *mail : {"primary email", "secondary email"})
      n.insert(QString::fromLatin1(mail),
               Fixed(TKind::gkEmail, TPart::cpValue, QString::fromLatin1(mail), QString()));
    n.insert(QStringLiteral("work phone"), Phone("work"));
    n.insert(QStringLiteral("home phone"), Phone("home"));
    n.insert(QStringLiteral("fax number"), Phone("fax"));
    n.insert(QStringLiteral("mobile number"), Phone("mobile"));
    for (const char *where : {"home", "work"}) {
      const QString group = QString::fromLatin1(where) + QStringLiteral(" address");
      // The street column is named "home address" or "work address" itself, so the same string
      // serves as column name and as group key; the city column joins through that key.
      n.insert(group, Fixed(TKind::gkAddress, TPart::cpStreet, group, QString::fromLatin1(where)));
      n.insert(QString::fromLatin1(where) + QStringLiteral(" city"),
               Fixed(TKind::gkAddress, TPart::cpCity, group, QString::fromLatin1(where)));
      for (const char *other : {" address 2", " state", " zipcode", " country"})
        n.insert(QString::fromLatin1(where) + QString::fromLatin1(other), TRole());
    }
    for (const char *web : {"web page 1", "web page 2"})
      n.insert(QString::fromLatin1(web),
               Fixed(TKind::gkWeb, TPart::cpValue, QString::fromLatin1(web), QString()));
    for (const char *other : {"nickname", "screen name", "pager number", "job title", "department",
                              "organization", "birth year", "birth month", "birth day", "custom 1",
                              "custom 2", "custom 3", "custom 4", "notes"})
      n.insert(QString::fromLatin1(other), TRole());
    return n;
  }();
  return names;
}

// The default branch also answers for clUnknown, so the plain Google names are used there, but
// without the numbered columns, which RoleOf tries only when IsGoogle holds.
const TNames &NamesOf(TCsvLayout layout) {
  switch (layout) {
  case TCsvLayout::clGoogleOld:
    return GoogleOldNames();
  case TCsvLayout::clOutlook:
    return OutlookNames();
  case TCsvLayout::clThunderbird:
    return ThunderbirdNames();
  default:
    return GoogleNames();
  }
}

bool IsGoogle(TCsvLayout layout) {
  return layout == TCsvLayout::clGoogle || layout == TCsvLayout::clGoogleOld;
}

// Numbered columns are tried before the table because their names contain a running number and
// cannot be listed one by one. A name found in neither place gives the default role, which
// CsvEntries skips.
TRole RoleOf(TCsvLayout layout, const QString &column) {
  const QString key = Key(column);
  if (IsGoogle(layout)) {
    bool isLabel = false, isType = false;
    if (const std::optional<TRole> group = GoogleGroup(key, isLabel, isType))
      return *group;
  }
  return NamesOf(layout).value(key);
}

// How well the header fits the layout: the number of its columns the layout writes; 0 when the
// layout would give the entries no name.
int Fit(TCsvLayout layout, const QStringList &header) {
  int fit = 0;
  // A header of "First Name", "Last Name", "Phone 1 - Label" and "Phone 1 - Value" scores 4 for
  // clGoogle and 2 for clOutlook. For clGoogleOld it scores 0: the value column counts, but no
  // name column is known.
  bool named = false;
  for (const QString &column : header) {
    const QString key = Key(column);
    bool isLabel = false, isType = false;
    if (IsGoogle(layout) && GoogleGroup(key, isLabel, isType)) {
      // Labels are the current layout's word, types the older one's.
      if ((layout == TCsvLayout::clGoogle && !isType) ||
          (layout == TCsvLayout::clGoogleOld && !isLabel))
        ++fit;
      // A numbered column with the other layout's word earns no point, and it is not searched for
      // in the table either.
      continue;
    }
    const auto found = NamesOf(layout).constFind(key);
    // A column the layout does not know costs nothing; it just adds no point.
    if (found == NamesOf(layout).constEnd())
      continue;
    ++fit;
    const TPart part = found->Part;
    named = named || part == TPart::cpFullName || part == TPart::cpGiven ||
            part == TPart::cpMiddle || part == TPart::cpFamily;
  }
  return named ? fit : 0;
}

// The field a phone's label sends it to; -1 for a label that names none of them.
int PhoneField(QString label) {
  // The order of the tests decides labels that hold several words: "Work Fax" is a fax (6), not a
  // work phone (3), and "Work Mobile" is a mobile (2). Matching is by substring in lower case, so
  // the exact wording of the label matters little.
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
  // The blanks around the colons belong to the separator, so ":::" without them does not split a
  // cell.
  static const QString joiner = QStringLiteral(" ::: ");
  return joiner;
}

// The values of a cell: in Google's layouts " ::: " joins several.
QStringList Values(const QString &cell, bool google) {
  // Blank parts are left out, so a cell never yields an empty value. In a Google layout "a ::: b"
  // gives two values; in the others the same cell stays one.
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
// Unlike the words above, this is the whole remainder of the sentence, and Lines compares against
// its text to choose the right form.
const char *const kNoPhoneField = "more phone numbers than the three phone fields hold; the "
                                  "others were not kept";

// Counts the rows that lost values, one count per kind of loss, in the order they first occur.
class TDropped {
public:
  // Takes all losses of one row at once. A row that lost three phone numbers lists the same words
  // three times but must raise the count by one, which is what seen ensures.
  void Row(const QStringList &losses) {
    QStringList seen;
    for (const QString &loss : losses) {
      if (seen.contains(loss))
        continue;
      seen.append(loss);
      // The position found here indexes both lists, so a new kind has to be appended to both
      // together.
      const qsizetype at = kinds_.indexOf(loss);
      if (at < 0) {
        kinds_.append(loss);
        counts_.append(1);
      } else {
        ++counts_[at];
      }
    }
  }
  QStringList Lines() const {
    QStringList lines;
    for (qsizetype k = 0; k < kinds_.size(); ++k) {
      // With a count of 3 for "e-mail" the line reads "3 rows had more than one e-mail; the first
      // was kept." A count of 1 takes the singular.
      const QString rows = counts_[k] == 1 ? QStringLiteral("1 row had")
                                           : QStringLiteral("%1 rows had").arg(counts_[k]);
      if (kinds_[k] == QLatin1String(kNoPhoneField))
        lines.append(QStringLiteral("%1 %2.").arg(rows, kinds_[k]));
      else
        lines.append(
            QStringLiteral("%1 more than one %2; the first was kept.").arg(rows, kinds_[k]));
    }
    return lines;
  }

private:
  // Runs parallel to counts_: the entry at k names the loss that counts_[k] counts.
  QStringList kinds_;
  QList<int> counts_;
};

// One row's values gathered by field, in the order they came, before the first of each wins.
struct TGathered {
  // When this is filled, the three lists of name parts are ignored.
  QString FullName;
  QStringList Given, Middle, Family;
  // Indexed by field number. Settle reads 1, 2, 3, 6, 7 and 8 here; the name and the addresses
  // have members of their own.
  std::array<QStringList, kFieldCount> Values;
  QStringList Untyped; // phones without a label that names a field
  struct TAddress {
    QString Street, City;
    // Set from the group's label; it lets a home address win over one that came earlier.
    bool Home = false;
  };
  QList<TAddress> Addresses;
};

// Reduces a row to one value per field and adds one item to losses for each field that had more,
// and one for each phone number that found no place. Labelled phones must be placed before the
// untyped ones, which take only what is left.
TRecordFields Settle(TGathered &row, QStringList &losses) {
  TRecordFields fields;
  QString name = row.FullName;
  // The parts are joined in the order given, middle, family. Blank cells were not gathered, so a
  // missing middle name leaves no double blank.
  if (name.isEmpty())
    name = (row.Given + row.Middle + row.Family).join(u' ');
  fields[0] = name.toUtf8();
  for (const int field : {1, 2, 3, 6, 7, 8}) {
    const QStringList &values = row.Values[static_cast<std::size_t>(field)];
    if (values.isEmpty())
      continue;
    fields[static_cast<std::size_t>(field)] = values.front().toUtf8();
    // One loss is noted however many extra values there are, since the notice counts rows and not
    // values.
    if (values.size() > 1)
      losses.append(QString::fromLatin1(kMoreThanOne[field]));
  }
  for (const QString &phone : row.Untyped) {
    bool placed = false;
    // The fax field is not offered to untyped numbers. With a home number already set, three
    // untyped ones go to field 2, field 3 and then nowhere, so the third is reported as lost.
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
  // An address counts once it has a street or a city, both for the choice below and for the loss.
  QList<TGathered::TAddress> addresses;
  for (const TGathered::TAddress &address : row.Addresses) {
    if (!address.Street.isEmpty() || !address.City.isEmpty())
      addresses.append(address);
  }
  if (!addresses.isEmpty()) {
    // The first address marked as home is taken, or the very first when none is. Street and city
    // come from the same address, so halves of two addresses are not mixed.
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

// Collects one group's cells within one row until all its columns are read, because the label may
// stand in any column. A group with no cells in the row keeps the default kind and empty lists,
// and so adds nothing.
struct TGroupCells {
  TKind Kind = TKind::gkPhone;
  QString Label;
  QStringList Values, Streets, Cities;
};

} // namespace

TCsvLayout CsvLayoutOf(const QStringList &header) {
  TCsvLayout best = TCsvLayout::clUnknown;
  int bestFit = 1; // one known column is no layout
  for (const TCsvLayout layout : {TCsvLayout::clGoogle, TCsvLayout::clGoogleOld,
                                  TCsvLayout::clOutlook, TCsvLayout::clThunderbird}) {
    const int fit = Fit(layout, header);
    // The comparison is strict, so a tie goes to the layout tried first. "First Name" and "Last
    // Name" alone score 2 for clGoogle, clOutlook and clThunderbird, and clGoogle is returned.
    if (fit > bestFit) {
      best = layout;
      bestFit = fit;
    }
  }
  return best;
}

// Any value without a name of its own, clUnknown included, is shown simply as CSV.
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

// Expects the header as the first row and makes one entry from each row after it, so entry 0
// belongs to row 1. With no rows the result stays as constructed.
TCsvEntries CsvEntries(TCsvLayout layout, const QList<QStringList> &rows) {
  TCsvEntries result;
  if (rows.isEmpty())
    return result;
  const bool google = IsGoogle(layout);
  // Holds one role per header column at the same index, so a cell finds its role by its column
  // number.
  QList<TRole> roles;
  QStringList groups; // group keys in the order of their first column
  for (const QString &column : rows.front()) {
    roles.append(RoleOf(layout, column));
    TRole &role = roles.back();
    // Needed for the phones with an empty label: "primary phone" and "other phone" become separate
    // groups instead of sharing the empty key.
    if (role.Group.isEmpty())
      role.Group = Key(column); // a column that is a group of its own
    // Groups are listed once, at their first usable column. This order later decides which value
    // comes first in a field and is therefore kept.
    if (role.Part != TPart::cpNone && !role.Group.isEmpty() && !groups.contains(role.Group))
      groups.append(role.Group);
  }
  TDropped dropped;
  result.Entries.reserve(rows.size() - 1);
  for (qsizetype r = 1; r < rows.size(); ++r) {
    const QStringList &cells = rows[r];
    TGathered row;
    // One collector per group, at the same index as its key in groups, and fresh for each row so
    // that nothing carries over.
    QList<TGroupCells> groupCells(groups.size());
    // A short row just lacks its last cells, and cells beyond the header are ignored because they
    // have no role.
    for (qsizetype c = 0; c < cells.size() && c < roles.size(); ++c) {
      const TRole &role = roles[c];
      const QString cell = cells[c].trimmed();
      if (role.Part == TPart::cpNone || cell.isEmpty())
        continue;
      // The continue statements here go on with the next column, so name parts do not reach the
      // group code below.
      switch (role.Part) {
      case TPart::cpFullName:
        if (row.FullName.isEmpty())
          row.FullName = cell;
        continue;
      case TPart::cpGiven:
        row.Given.append(cell);
        continue;
      case TPart::cpMiddle:
        row.Middle.append(cell);
        continue;
      case TPart::cpFamily:
        row.Family.append(cell);
        continue;
      default:
        break;
      }
      // The key is found for each role that gets this far, because the header pass listed the
      // group of every column whose part is not cpNone.
      TGroupCells &group = groupCells[groups.indexOf(role.Group)];
      group.Kind = role.Kind;
      // A label fixed by the column name and one read from a label cell end in the same place, so
      // the code after the loop need not know the layout.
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
    // Runs after the whole row is read, when the labels are known. Values are appended in group
    // order, so the leftmost group supplies the value that Settle keeps.
    for (TGroupCells &group : groupCells) {
      switch (group.Kind) {
      case TKind::gkPhone: {
        // For example, the label "Work Fax" sends the numbers to field 6, while a missing label
        // gives -1 and leaves the placing to Settle.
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
        // Streets and cities are paired by position. With two streets and one city the second
        // address gets an empty city, because value(k) returns an empty string past the end.
        for (qsizetype k = 0; k < std::max(group.Streets.size(), group.Cities.size()); ++k)
          row.Addresses.append({group.Streets.value(k), group.Cities.value(k),
                                group.Label.toLower().contains(u"home")});
        break;
      }
    }
    QStringList losses;
    result.Entries.append(Settle(row, losses));
    dropped.Row(losses);
  }
  result.Dropped = dropped.Lines();
  return result;
}

// Every row becomes an entry, the first one included, so a header row must be left out by the
// caller. columnFields gives the field for each column by position; a column beyond its end is
// ignored.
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
      // A negative field, such as the -1 from GuessCsvColumns, means the column is not imported.
      if (field < 0 || field >= kFieldCount || cell.isEmpty())
        continue;
      // Several columns may share a field. A street opens a new address and a city completes the
      // latest one that still lacks a city, so columns mapped 4, 5, 4, 5 give two addresses. None
      // is marked as home, so Settle keeps the first.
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

// The first row passes as a header when no cell holds a digit or an @ sign, as data rows usually
// have a phone number or a mail address. A row of blank cells passes too, and so would a data row
// of names alone.
bool CsvLooksLikeHeader(const QList<QStringList> &rows) {
  if (rows.isEmpty())
    return false;
  for (const QString &cell : rows.front()) {
    for (const QChar c : cell) {
      if (c.isDigit() || c == u'@')
        return false;
    }
  }
  return true;
}

QList<int> GuessCsvColumns(const QList<QStringList> &rows) {
  qsizetype columns = 0;
  // The widest of the sampled rows sets the length of the result, since rows may differ in length.
  for (qsizetype r = 0; r < rows.size() && r < 20; ++r)
    columns = std::max(columns, rows[r].size());
  // After an optional plus, at least five characters from digits, blanks, brackets, dots, slashes
  // and hyphens are required, so a short number such as "42" counts as text.
  static const QRegularExpression phone(QStringLiteral("^\\+?[0-9 ()./-]{5,}$"));
  QList<int> fields(columns, -1);
  bool named = false;
  // Phone columns receive these fields from left to right, with the fax last. A fifth column of
  // numbers finds the list empty and gets no phone field.
  QList<int> phoneFields{1, 2, 3, 6};
  for (qsizetype c = 0; c < columns; ++c) {
    int mails = 0, webs = 0, phones = 0, texts = 0;
    // Blank cells and rows too short to reach the column give no vote, so a sparsely filled column
    // is judged by the cells it has.
    for (qsizetype r = CsvLooksLikeHeader(rows) ? 1 : 0; r < rows.size() && r < 20; ++r) {
      const QString cell = rows[r].value(c).trimmed();
      if (cell.isEmpty())
        continue;
      // The order of the tests matters: a web address containing an @ sign counts as mail. A cell
      // with both an @ sign and a blank moves on to the later tests.
      if (cell.contains(u'@') && !cell.contains(u' '))
        ++mails;
      else if (cell.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) ||
               cell.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        ++webs;
      else if (phone.match(cell).hasMatch())
        ++phones;
      else
        ++texts;
    }
    // Mail and web pages are each given to one column at most, the leftmost that qualifies. At
    // least as many matching cells as plain texts are needed, so 2 mails against 3 texts do not
    // make a mail column.
    if (mails > 0 && mails >= texts && !fields.contains(7))
      fields[c] = 7;
    else if (webs > 0 && webs >= texts && !fields.contains(8))
      fields[c] = 8;
    else if (phones > 0 && phones >= texts && !phoneFields.isEmpty())
      fields[c] = phoneFields.takeFirst();
    else if (texts > 0 && !named) {
      // The first column of plain text becomes the name. Later text columns stay at -1, as nothing
      // in their cells tells a city from a surname.
      fields[c] = 0;
      named = true;
    }
  }
  return fields;
}

namespace {

// Reverses the toUtf8 calls in Settle; bytes that are not valid UTF-8 come out as replacement
// characters.
QString Text(const QByteArray &field) { return QString::fromUtf8(field); }

// The header lines the book writes.
constexpr const char *kGoogleHeader[] = {
    "First Name",       "Middle Name",       "Last Name",         "File As",
    "E-mail 1 - Label", "E-mail 1 - Value",  "Phone 1 - Label",   "Phone 1 - Value",
    "Phone 2 - Label",  "Phone 2 - Value",   "Phone 3 - Label",   "Phone 3 - Value",
    "Phone 4 - Label",  "Phone 4 - Value",   "Address 1 - Label", "Address 1 - Street",
    "Address 1 - City", "Website 1 - Label", "Website 1 - Value"};
// OutlookCsvRow relies on this order, and the names must remain ones that OutlookNames knows for a
// written file to be recognised again.
constexpr const char *kOutlookHeader[] = {
    "First Name",     "Middle Name",  "Last Name",   "E-mail Address", "Home Phone", "Mobile Phone",
    "Business Phone", "Business Fax", "Home Street", "Home City",      "Web Page"};

// Taking the array by reference keeps its length in the type, so the loop covers the whole header
// without a separate count.
template <std::size_t N> QStringList Names(const char *const (&names)[N]) {
  QStringList list;
  for (const char *name : names)
    list.append(QString::fromLatin1(name));
  return list;
}

} // namespace

QStringList GoogleCsvHeader() { return Names(kGoogleHeader); }

QStringList GoogleCsvRow(const TRecordFields &fields) {
  // The 19 cells follow kGoogleHeader: four for the name, two for the mail, eight for the phones,
  // three for the address and two for the web page. The name also goes to "File As", which is read
  // back as a column without a field and so does not double it.
  QStringList row;
  // The whole name as the first name: Google shows it as written, and it reads back the same.
  row << Text(fields[0]) << QString() << QString() << Text(fields[0]);
  // A label is written only beside a value, so an empty group stays wholly empty. The same holds
  // for the groups below.
  row << (fields[7].isEmpty() ? QString() : QStringLiteral("* Other")) << Text(fields[7]);
  // The labels are chosen to survive a round trip: PhoneField sends "Home" to 1, "Mobile" to 2,
  // "Work" to 3 and "Work Fax" to 6.
  const std::array<std::pair<int, const char *>, 4> phones{
      {{1, "Home"}, {2, "Mobile"}, {3, "Work"}, {6, "Work Fax"}}};
  for (const auto &[field, label] : phones) {
    const QByteArray &value = fields[static_cast<std::size_t>(field)];
    row << (value.isEmpty() ? QString() : QString::fromLatin1(label)) << Text(value);
  }
  // Either half is enough for the label, so an entry with just a city still reads back as a home
  // address.
  const bool address = !fields[4].isEmpty() || !fields[5].isEmpty();
  row << (address ? QStringLiteral("Home") : QString()) << Text(fields[4]) << Text(fields[5]);
  row << (fields[8].isEmpty() ? QString() : QStringLiteral("Home Page")) << Text(fields[8]);
  return row;
}

QStringList OutlookCsvHeader() { return Names(kOutlookHeader); }

// The cells are in the order of kOutlookHeader, not in field order: the mail (7) comes before the
// phones and the fax (6) before the street (4). The whole name goes into "First Name", and the two
// other name cells stay empty so that it reads back unchanged.
QStringList OutlookCsvRow(const TRecordFields &fields) {
  return {Text(fields[0]), QString(),       QString(),       Text(fields[7]),
          Text(fields[1]), Text(fields[2]), Text(fields[3]), Text(fields[6]),
          Text(fields[4]), Text(fields[5]), Text(fields[8])};
}

namespace {

// The header line, then one row per entry.
QList<QStringList> CsvRows(const QStringList &header, const QList<TRecordFields> &entries,
                           QStringList (*row)(const TRecordFields &fields)) {
  // Both layouts share this loop through the row function passed in. The cells are plain text; no
  // separators or quotes are added at this stage.
  QList<QStringList> rows;
  rows.reserve(entries.size() + 1);
  rows.append(header);
  for (const TRecordFields &fields : entries)
    rows.append(row(fields));
  return rows;
}

} // namespace

// Header and row function must belong to the same layout, since nothing checks that their cell
// counts agree.
QList<QStringList> GoogleCsvRows(const QList<TRecordFields> &entries) {
  return CsvRows(GoogleCsvHeader(), entries, &GoogleCsvRow);
}

QList<QStringList> OutlookCsvRows(const QList<TRecordFields> &entries) {
  return CsvRows(OutlookCsvHeader(), entries, &OutlookCsvRow);
}

} // namespace kel
