// The session's Search and Next, the rows they fill and the picks on them.

#include "book/answered.h"
#include "book/book_session.h"
#include "book/record_line.h"

namespace kel {

TAnswer TBookSession::Search(const QByteArray &name) {
  ResumeLine = 0;
  return RunSearch(TSearchMode::smFresh, name);
}

TAnswer TBookSession::Next(const QByteArray &name) {
  RecordSelected = false;
  return RunSearch(TSearchMode::smContinue, name);
}

TAnswer TBookSession::RunSearch(TSearchMode mode, const QByteArray &name) {
  for (TPanelRow &row : PanelRows)
    row.Filled = false;
  // A book that cannot be loaded ends the run before the panel is touched: it keeps the old
  // texts and icons, whose rows can no longer be picked.
  return Answered([&](TAnswer &answer) {
    LoadBook();
    SearchName = name;
    // The key is taken from the name as typed: a leading blank gives none. A name filed in
    // front of the book is walked from line 0.
    const TSectionKey key = SearchKey(RecordKind, name);
    int position = key.Refused() ? 0 : Book.SectionStart(key);
    if (mode == TSearchMode::smContinue)
      position = ResumeLine + 1;
    answer.Rows = QList<TShownRow>();
    if (key.Refused()) {
      answer.Notice = QString::fromLatin1(kNoKeyNotice);
      return;
    }
    // The whole section is walked, also past the twelfth record. A book whose last section is
    // not closed runs off its end here: Line() raises, and the rows filled so far stay.
    try {
      int row = 0;
      for (;; ++position) {
        const QByteArray &line = Book.Line(position);
        if (IsMarkerLine(line))
          break;
        if (!IsRecordLine(line))
          continue;
        ++row;
        if (row == 1)
          ResumeLine = position;
        FillRow(row, line, position, name, answer);
      }
    } catch (const TRaisedError &error) {
      answer.Error = error.text();
    }
    answer.Rows = ShownRows();
  });
}

void TBookSession::FillRow(int n, const QByteArray &line, int index, const QByteArray &name,
                           TAnswer &answer) {
  if (n < 1 || n > kPanelRows)
    return;
  TPanelRow &row = PanelRows[static_cast<size_t>(n - 1)];
  row.Filled = true;
  row.LineText = line;
  row.LineIndex = index;
  row.Marked = false;
  if (ReadRecordLine(line)[0] == TrimName(name)) {
    // The automatic pick: the record is shown and marked, but not picked by the user.
    SelectedLine = index;
    SelectedText = line;
    row.Marked = true;
    answer.Record = line;
  }
}

QList<TShownRow> TBookSession::ShownRows() const {
  QList<TShownRow> rows;
  for (int n = 1; n <= kPanelRows; ++n) {
    const TPanelRow &row = PanelRows[static_cast<size_t>(n - 1)];
    if (!row.Filled)
      continue;
    const TRecordFields fields = ReadRecordLine(row.LineText);
    rows.append(TShownRow{n, {fields[0], fields[1], fields[2]}, row.Marked});
  }
  return rows;
}

TAnswer TBookSession::PickRow(int n) {
  TAnswer answer;
  if (n < 1 || n > kPanelRows)
    return answer;
  TPanelRow &row = PanelRows[static_cast<size_t>(n - 1)];
  if (!row.Filled)
    return answer;
  RecordSelected = true;
  SelectedLine = row.LineIndex;
  SelectedText = row.LineText;
  row.Marked = true;
  answer.Record = row.LineText;
  answer.PickedRow = n;
  return answer;
}

} // namespace kel
