// The session's Search and Next, the rows they fill and the picks on them.

#include "book/answered.h"
#include "book/book_find.h"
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
    // The panel now shows the search: closing the find bar leaves it so.
    rowsBeforeFind_.reset();
    noteList_.reset();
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
  row.Kind.clear();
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
  if (!row.Kind.isEmpty() && row.Kind != RecordKind) {
    // A found record is shown as its own kind, and Edit files it as that kind.
    RecordKind = row.Kind;
    answer.Kind = KindShown(RecordKind);
    answer.Status = answer.Kind->Title;
  }
  answer.Record = row.LineText;
  answer.PickedRow = n;
  return answer;
}

void TBookSession::BeginFind() {
  if (!rowsBeforeFind_)
    rowsBeforeFind_ = PanelRows;
}

TAnswer TBookSession::Find(const QString &text) {
  BeginFind();
  FindText = text;
  FindPage = 0;
  return RunFind(0);
}

TAnswer TBookSession::FindNext() {
  BeginFind();
  if (TFindQuery(FindText).Empty())
    return RunFind(0);
  TAnswer answer = RunFind(FindPage + 1);
  if (answer.Rows)
    ++FindPage;
  return answer;
}

TAnswer TBookSession::EndFind() {
  TAnswer answer;
  if (!rowsBeforeFind_)
    return answer;
  PanelRows = *rowsBeforeFind_;
  rowsBeforeFind_.reset();
  FindText.clear();
  FindPage = 0;
  answer.Rows = ShownRows();
  answer.Status = ShownBookPath();
  return answer;
}

TAnswer TBookSession::RunFind(int page) {
  noteList_.reset();
  return Answered([&](TAnswer &answer) {
    const TFindQuery query(FindText);
    const QString quoted = QStringLiteral("\u201c%1\u201d").arg(FindText.trimmed());
    if (query.Empty()) {
      for (TPanelRow &row : PanelRows)
        row.Filled = false;
      answer.Rows = ShownRows();
      answer.Status =
          QStringLiteral("Find: type any part of a name, phone, address, e-mail or note");
      return;
    }
    LoadBook();
    // One more than a page is looked for, to tell whether F3 has more to show.
    const qsizetype skip = static_cast<qsizetype>(page) * kPanelRows;
    struct TFound {
      int Index;
      QByteArray Line;
      QByteArray Kind;
    };
    std::vector<TFound> found;
    qsizetype matched = 0;
    Book.ScanLines(query.Probe(), [&](const TScannedLine &line) {
      const QByteArray kind = KindOfRecord(line.Marker, line.Text);
      if (!query.Matches(line.Text, kind))
        return true;
      if (matched++ >= skip)
        found.push_back({line.Index, line.Text.toByteArray(), kind});
      return found.size() <= static_cast<std::size_t>(kPanelRows);
    });
    if (found.empty() && page > 0) {
      answer.Status = QStringLiteral("No more records found for %1").arg(quoted);
      return;
    }
    const bool more = found.size() > static_cast<std::size_t>(kPanelRows);
    for (int n = 0; n < kPanelRows; ++n) {
      TPanelRow &row = PanelRows[static_cast<size_t>(n)];
      row = TPanelRow();
      if (static_cast<std::size_t>(n) >= found.size())
        continue;
      row.Filled = true;
      row.LineIndex = found[static_cast<size_t>(n)].Index;
      row.LineText = found[static_cast<size_t>(n)].Line;
      row.Kind = found[static_cast<size_t>(n)].Kind;
    }
    answer.Rows = ShownRows();
    const qsizetype shown = std::min<qsizetype>(static_cast<qsizetype>(found.size()), kPanelRows);
    if (shown == 0)
      answer.Status = QStringLiteral("Nothing found for %1").arg(quoted);
    else
      answer.Status = QStringLiteral("Found %1 to %2 for %3%4")
                          .arg(skip + 1)
                          .arg(skip + shown)
                          .arg(quoted, more ? QStringLiteral("; F3 shows the next") : QString());
  });
}

} // namespace kel
