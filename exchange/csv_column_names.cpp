// The column names of the known CSV layouts, as plain data (see csv_columns.h): for each layout
// the columns the book has a field for, with their roles, and the other columns it writes, known
// without a field; and the header lines the book writes.

#include "exchange/csv_columns.h"

namespace kel::csv {
namespace {

// A column of the name.
constexpr TColumnName Name(const char *name, TPart part) {
  // The kind is only a filler here: TakeCell stores a name part in the row and returns before it
  // reads a kind or a label. The empty group makes HeaderRoles use the column's own key, so a name
  // column still has a group, but that group stays without values and PlaceGroups adds nothing for
  // it.
  return {name, part, TKind::gkPhone, "", ""};
}
// A phone whose column name gives its label; columns of the same label make one group.
constexpr TColumnName Phone(const char *name, const char *label) {
  // The label has to hold a word PhoneField looks for: "home" leads to field 1, "mobile" to 2,
  // "work" or "business" to 3, "fax" to 6. With an empty label the number counts as untyped, and
  // Settle puts it in the first free field of 1, 2 and 3. Example: "home phone" 111 and "home
  // phone 2" 222 both reach field 1, where 111 is kept and one loss is noted; if the first cell is
  // blank, 222 is kept and nothing is lost.
  return {name, TPart::cpValue, TKind::gkPhone, label, label};
}
// An e-mail address or a web page, a group of its own.
constexpr TColumnName Mail(const char *name) {
  // The column name serves as the group key, so several mail columns stay apart until PlaceGroups
  // adds them all to field 7. It goes through the groups in header order, so the first filled mail
  // column wins in Settle and a second one is noted as a loss. The label stays empty because
  // PlaceGroups reads none for this kind.
  return {name, TPart::cpValue, TKind::gkEmail, name, ""};
}
constexpr TColumnName Web(const char *name) {
  // Works as Mail does, except that the kind sends the value to field 8. With both web page
  // columns filled, the one further left in the header is kept.
  return {name, TPart::cpValue, TKind::gkWeb, name, ""};
}
// The street and the city of one address, the group, whose label ("home") the column name gives.
constexpr TColumnName Street(const char *name, const char *address, const char *label) {
  // The address key must be the same text in the matching City row, or street and city end up as
  // two addresses. It must also differ from every phone group's key ("home address", not "home"),
  // because a group's cells share one kind and the last cell taken sets it. A label with "home" in
  // it makes Settle prefer this address: with a business and a home address both filled, the home
  // one is kept even when the business columns come first.
  return {name, TPart::cpStreet, TKind::gkAddress, address, label};
}
constexpr TColumnName City(const char *name, const char *address, const char *label) {
  // A city without a street still makes an address: PlaceGroups counts up to the longer of the two
  // lists, here 0 streets and 1 city, and fills the missing street with an empty text.
  return {name, TPart::cpCity, TKind::gkAddress, address, label};
}

// Google Contacts, current layout; its numbered columns ("Phone 1 - Value") are read by pattern.
constexpr TColumnName kGoogleFields[] = {
    Name("first name", TPart::cpGiven),
    Name("middle name", TPart::cpMiddle),
    Name("last name", TPart::cpFamily),
};
// Names must be trimmed and in lower case, the form Key gives a header's column name. A column
// without a field gets no part, so CsvEntries passes over its cells and the notice counts no loss
// for them.
constexpr const char *kGoogleOthers[] = {"phonetic first name",
                                         "phonetic middle name",
                                         "phonetic last name",
                                         "name prefix",
                                         "name suffix",
                                         "nickname",
                                         "file as",
                                         "organization name",
                                         "organization title",
                                         "organization department",
                                         "birthday",
                                         "notes",
                                         "photo",
                                         "labels"};

// Google Contacts, older layout.
constexpr TColumnName kGoogleOldFields[] = {
    Name("name", TPart::cpFullName),
    Name("given name", TPart::cpGiven),
    Name("additional name", TPart::cpMiddle),
    Name("family name", TPart::cpFamily),
};
// Prefix and suffix stay out of the name: "Dr." beside given name "Ann" and family name "Lee"
// gives "Ann Lee". Nor does a nickname or short name stand in when the name columns are blank.
constexpr const char *kGoogleOldOthers[] = {"yomi name",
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
                                            "group membership"};

// Outlook.
constexpr TColumnName kOutlookFields[] = {
    Name("first name", TPart::cpGiven),
    Name("middle name", TPart::cpMiddle),
    Name("last name", TPart::cpFamily),
    Mail("e-mail address"),
    Mail("e-mail 2 address"),
    Mail("e-mail 3 address"),
    Phone("home phone", "home"),
    Phone("home phone 2", "home"),
    Phone("mobile phone", "mobile"),
    Phone("business phone", "business"),
    Phone("business phone 2", "business"),
    Phone("company main phone", "business"),
    Phone("business fax", "fax"),
    Phone("home fax", "fax"),
    Phone("other fax", "fax"),
    Phone("primary phone", ""),
    Phone("other phone", ""),
    Street("home street", "home address", "home"),
    City("home city", "home address", "home"),
    Street("business street", "business address", "business"),
    City("business city", "business address", "business"),
    Street("other street", "other address", "other"),
    City("other city", "other address", "other"),
    Web("web page"),
    Web("personal web page"),
};
// Some of these hold phone numbers ("car phone", "pager", "callback"), yet they do not fill a free
// phone field as "other phone" does. A row with only a company has no name, and TAddressFiler::Add
// skips an entry without one.
constexpr const char *kOutlookOthers[] = {"home state",
                                          "home postal code",
                                          "home country/region",
                                          "home street 2",
                                          "home street 3",
                                          "home po box",
                                          "business state",
                                          "business postal code",
                                          "business country/region",
                                          "business street 2",
                                          "business street 3",
                                          "business po box",
                                          "other state",
                                          "other postal code",
                                          "other country/region",
                                          "other street 2",
                                          "other street 3",
                                          "other po box",
                                          "title",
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
                                          "profession"};

// Thunderbird.
constexpr TColumnName kThunderbirdFields[] = {
    Name("first name", TPart::cpGiven),
    Name("last name", TPart::cpFamily),
    Name("display name", TPart::cpFullName),
    Mail("primary email"),
    Mail("secondary email"),
    Phone("work phone", "work"),
    Phone("home phone", "home"),
    Phone("fax number", "fax"),
    Phone("mobile number", "mobile"),
    Street("home address", "home address", "home"),
    City("home city", "home address", "home"),
    Street("work address", "work address", "work"),
    City("work city", "work address", "work"),
    Web("web page 1"),
    Web("web page 2"),
};
// The second address lines are not joined to the first: from "home address" and "home address 2"
// only the former becomes the street.
constexpr const char *kThunderbirdOthers[] = {
    "home address 2", "home state",   "home zipcode", "home country", "work address 2",
    "work state",     "work zipcode", "work country", "nickname",     "screen name",
    "pager number",   "job title",    "department",   "organization", "birth year",
    "birth month",    "birth day",    "custom 1",     "custom 2",     "custom 3",
    "custom 4",       "notes"};

// The header lines the book writes.
constexpr const char *kGoogleHeader[] = {
    "First Name",       "Middle Name",       "Last Name",         "File As",
    "E-mail 1 - Label", "E-mail 1 - Value",  "Phone 1 - Label",   "Phone 1 - Value",
    "Phone 2 - Label",  "Phone 2 - Value",   "Phone 3 - Label",   "Phone 3 - Value",
    "Phone 4 - Label",  "Phone 4 - Value",   "Address 1 - Label", "Address 1 - Street",
    "Address 1 - City", "Website 1 - Label", "Website 1 - Value"};
// In lower case each of these is a name in kOutlookFields, so a file written under this header can
// be read back by the same table. Keep that true when changing a name. The cells of a written row
// must follow this order.
constexpr const char *kOutlookHeader[] = {
    "First Name",     "Middle Name",  "Last Name",   "E-mail Address", "Home Phone", "Mobile Phone",
    "Business Phone", "Business Fax", "Home Street", "Home City",      "Web Page"};

} // namespace

// The spans point into the constant tables above, which last as long as the program, so a caller
// may keep them. Their lengths come from the arrays, so a new row needs no count changed
// elsewhere.
TLayoutColumns LayoutColumns(TCsvLayout layout) {
  switch (layout) {
  // This layout has a column for the full name. Settle uses it when it is filled and joins given,
  // middle and family names only when it is blank.
  case TCsvLayout::clGoogleOld:
    return {kGoogleOldFields, kGoogleOldOthers};
  case TCsvLayout::clOutlook:
    return {kOutlookFields, kOutlookOthers};
  case TCsvLayout::clThunderbird:
    return {kThunderbirdFields, kThunderbirdOthers};
  // Takes in clUnknown and every layout without a case of its own. A layout added to the enum
  // without a case here would silently be read with Google's names.
  default:
    return {kGoogleFields, kGoogleOthers};
  }
}

// Each label column stands directly before its value or street column, so a writer has to fill the
// cells in that same order.
std::span<const char *const> GoogleHeader() { return kGoogleHeader; }
std::span<const char *const> OutlookHeader() { return kOutlookHeader; }

} // namespace kel::csv
