#pragma once
// Find: records of any kind, anywhere in the book, whose fields hold a typed text, ignoring case
// and accents (core/text_fold.h), and phone or fax numbers whose digits hold a typed number
// however it is written.
//
// Speed. A find scans the book's loaded bytes as they stand; nothing is folded or copied per
// load. Folding turns ASCII into lowercase ASCII only, so in ASCII text a match is the folded
// query in either case, byte for byte. The scan (scan::FindPair, one vector pass) therefore looks
// for the query's two rarest bytes, in both cases, at their distance apart, and for bytes that are
// not ASCII; only there does it look closer: the whole query compared in place, or, at a
// character beyond ASCII, whether it can fold into the query at all, and only then the record
// line read and folded field by field. A number is looked for at each of its first digit, where
// the rest of its digits must follow within the field. A query that matches nothing in ASCII
// text thus costs about one pass over the bytes, with no memory beyond the book's own.

#include "book/record_book.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kel {

class TFindQuery {
public:
  // The typed text; blanks around it do not count.
  explicit TFindQuery(const QString &typed);
  ~TFindQuery();
  TFindQuery(const TFindQuery &) = delete;
  TFindQuery &operator=(const TFindQuery &) = delete;

  bool Empty() const { return folded_.isEmpty(); }
  // The digits of a number query (3 or more digits, written with blanks, dashes, dots,
  // brackets and a leading +); empty for any other query.
  const QByteArray &Digits() const { return digits_; }
  // Whether the record line of the given kind ("1" address entry, "3" note) matches: a field
  // holds the query, or (address entries) a phone or fax field's digits hold the number.
  bool Matches(QByteArrayView line, const QByteArray &kind) const;
  // Where the scan looks closer.
  const TLineProbe &Probe() const;

private:
  class TProbe;

  QString folded_;
  QByteArray ascii_; // the folded query when it is ASCII (lowercase); else empty
  QByteArray digits_;
  std::unique_ptr<TProbe> probe_;
};

// The kind of a record found under the section line marker: by the section's role, and in a
// mixed place by LooksLikeNote (record_line.h).
QByteArray KindOfRecord(QByteArrayView marker, QByteArrayView line);

} // namespace kel
