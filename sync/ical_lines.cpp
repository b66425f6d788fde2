// An iCalendar text's content lines: physical lines joined at folds (a line that begins with a
// blank or a tab continues the one before it), each named by the text in front of its first
// ";" or ":", and BEGIN and END lines counted to know the depth of each line.

#include "sync/ical_lines.h"

#include <QByteArrayView>

namespace kel::ical {
namespace {

QByteArrayView WithoutLineEnd(QByteArrayView line) {
  while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
    line.chop(1);
  return line;
}

// A line with neither separator gives its whole text as its name, a blank line an empty one;
// "dtstart;TZID=X:1" gives "DTSTART".
QByteArray NameOf(const QByteArray &text) {
  qsizetype end = 0;
  while (end < text.size() && text[end] != ';' && text[end] != ':')
    ++end;
  return text.first(end).trimmed().toUpper();
}

QByteArray ValueOf(const QByteArray &text) {
  const qsizetype colon = text.indexOf(':');
  return colon < 0 ? QByteArray() : text.sliced(colon + 1).trimmed().toUpper();
}

bool IsNoteComponent(const QByteArray &name) { return name == "VEVENT" || name == "VJOURNAL"; }

} // namespace

// Relies on a BEGIN and its END having the same Depth while everything between them stands deeper.
// The END's component name is not compared here; NoteSpan does that itself.
int EndOfComponent(const QList<TLine> &lines, int begin) {
  for (int i = begin + 1; i < lines.size(); ++i) {
    if (lines[i].Depth == lines[begin].Depth && lines[i].Name == "END")
      return i;
    if (lines[i].Depth < lines[begin].Depth)
      return -1;
  }
  return -1;
}

QList<TLine> Lines(const QByteArray &text) {
  QList<TLine> lines;
  int depth = 0;
  qsizetype start = 0;
  while (start < text.size()) {
    TLine line;
    qsizetype i = start;
    // Each pass takes one physical line, ended by CR LF, a lone CR or a lone LF. A line with empty
    // text takes no continuation, so what follows a blank line starts a line of its own.
    do {
      const qsizetype from = i;
      while (i < text.size() && text[i] != '\r' && text[i] != '\n')
        ++i;
      if (i < text.size())
        i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      const QByteArrayView physical = QByteArrayView(text).sliced(from, i - from);
      // A continuation's first byte is the fold's blank or tab and is dropped: "SUMMARY:ab" and
      // then " cd" give "SUMMARY:abcd".
      line.Text += from == start ? WithoutLineEnd(physical) : WithoutLineEnd(physical).sliced(1);
    } while (!line.Text.isEmpty() && i < text.size() && (text[i] == ' ' || text[i] == '\t'));
    // The Raw parts in order add up to the whole text, which lets the merge write untouched lines
    // back byte for byte.
    line.Raw = text.sliced(start, i - start);
    start = i;
    line.Name = NameOf(line.Text);
    if (line.Name == "BEGIN" || line.Name == "END")
      line.Component = ValueOf(line.Text);
    // END lowers the depth before it is stored, BEGIN raises it afterwards, so a pair matches:
    // VCALENDAR 0, VEVENT 1, SUMMARY 2. A stray END at depth 0 cannot make it negative.
    if (line.Name == "END" && depth > 0)
      --depth;
    line.Depth = depth;
    if (line.Name == "BEGIN")
      ++depth;
    lines.append(std::move(line));
  }
  return lines;
}

TSpan NoteSpan(const QList<TLine> &lines) {
  TSpan first;
  int calendar = -1;
  for (int i = 0; i < lines.size(); ++i) {
    const TLine &line = lines[i];
    if (line.Name != "BEGIN")
      continue;
    if (calendar < 0 && line.Depth == 0 && line.Component == "VCALENDAR") {
      calendar = i;
      continue;
    }
    const bool topLevel = calendar >= 0 ? line.Depth == 1 : line.Depth == 0;
    if (!topLevel || !IsNoteComponent(line.Component))
      continue;
    const TSpan span{i, EndOfComponent(lines, i)};
    if (!span.Found() || lines[span.End].Component != line.Component)
      continue;
    // A component with a RECURRENCE-ID is only remembered, because the main one may still follow
    // it.
    if (OwnLine(lines, span, "RECURRENCE-ID") < 0)
      return span;
    if (!first.Found())
      first = span;
  }
  return first;
}

QList<int> OwnLines(const QList<TLine> &lines, const TSpan &span) {
  QList<int> own;
  const int depth = lines[span.Begin].Depth + 1;
  for (int i = span.Begin + 1; i < span.End; ++i) {
    // The BEGIN and END of a directly nested component share this depth, hence the test of the
    // names.
    if (lines[i].Depth == depth && lines[i].Name != "BEGIN" && lines[i].Name != "END" &&
        !lines[i].Name.isEmpty())
      own.append(i);
  }
  return own;
}

int OwnLine(const QList<TLine> &lines, const TSpan &span, const QByteArray &name) {
  for (const int i : OwnLines(lines, span)) {
    if (lines[i].Name == name)
      return i;
  }
  return -1;
}

int PropertyPlace(const QList<TLine> &lines, const TSpan &span) {
  for (int i = span.Begin + 1; i < span.End; ++i) {
    if (lines[i].Name == "BEGIN")
      return i;
  }
  return span.End;
}

} // namespace kel::ical
