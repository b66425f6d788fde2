/*
 * Turns the first two fields of a note into a day and a minute of the day. Both parsers trim
 * blanks, read digit runs with ReadDigits and demand that the last run ends the text, so anything
 * left over refuses the whole field.
 */
#include "book/note_date.h"

namespace kel {
namespace {

QByteArrayView TrimBlanks(QByteArrayView text) {
  while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
    text = text.sliced(1);
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
    text.chop(1);
  return text;
}

// Reads a run of 1 to 4 digits at text[at]; its value and length, or length 0.
struct TDigits {
  int Value = 0;
  int Length = 0;
};

TDigits ReadDigits(QByteArrayView text, qsizetype at) {
  TDigits digits;
  // Stopping after five digits keeps the value far from overflow, yet shows the callers a run too
  // long for a year.
  while (at + digits.Length < text.size() && digits.Length < 5) {
    const char c = text[at + digits.Length];
    if (c < '0' || c > '9')
      break;
    digits.Value = digits.Value * 10 + (c - '0');
    ++digits.Length;
  }
  return digits;
}

} // namespace

QDate NoteDate(QByteArrayView f1) {
  const QByteArrayView text = TrimBlanks(f1);
  const TDigits day = ReadDigits(text, 0);
  // The length is compared with the size before the byte behind the digits is read.
  if (day.Length < 1 || day.Length > 2 || day.Length >= text.size() || text[day.Length] != '.')
    return {};
  const qsizetype monthAt = day.Length + 1;
  const TDigits month = ReadDigits(text, monthAt);
  const qsizetype dotAt = monthAt + month.Length;
  if (month.Length < 1 || month.Length > 2 || dotAt >= text.size() || text[dotAt] != '.')
    return {};
  const TDigits year = ReadDigits(text, dotAt + 1);
  if (dotAt + 1 + year.Length != text.size())
    return {};
  int fullYear = 0;
  // A short year counts only beside a two-digit day and month: "05.03.24" is in 2024, while
  // "5.3.24" is no date.
  if (year.Length == 4 && year.Value >= 1)
    fullYear = year.Value;
  else if (year.Length == 2 && day.Length == 2 && month.Length == 2)
    fullYear = 2000 + year.Value;
  else
    return {};
  return QDate::isValid(fullYear, month.Value, day.Value) ? QDate(fullYear, month.Value, day.Value)
                                                          : QDate();
}

int NoteMinute(QByteArrayView f2) {
  const QByteArrayView text = TrimBlanks(f2);
  const TDigits hour = ReadDigits(text, 0);
  if (hour.Length < 1 || hour.Length > 2 || hour.Length >= text.size() || text[hour.Length] != ':')
    return -1;
  const TDigits minute = ReadDigits(text, hour.Length + 1);
  if (minute.Length != 2 || hour.Length + 1 + minute.Length != text.size())
    return -1;
  if (hour.Value > 23 || minute.Value > 59)
    return -1;
  // "0:05" gives 5 and "23:59" gives 1439; midnight gives 0 and so becomes a day note.
  const int minuteOfDay = hour.Value * 60 + minute.Value;
  return minuteOfDay == 0 ? -1 : minuteOfDay;
}

TNoteWhen NoteWhen(QByteArrayView f1, QByteArrayView f2) {
  TNoteWhen when;
  when.Day = NoteDate(f1);
  // Without a day the minute stays -1, so all undated results compare equal.
  if (when.Day.isValid())
    when.Minute = NoteMinute(f2);
  return when;
}

} // namespace kel
