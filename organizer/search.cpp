#include "organizer/search.h"

#include "organizer/record_commands.h"
#include "ui/messages.h"

namespace kel {

void TSearch::RunSearch(TSearchMode mode) {
  for (TPanelRow &row : org_.PanelRows)
    row.Filled = false;
  TRecordBook &book = org_.Book;
  book.LoadBook(org_.BookPath);
  org_.BookLoadedThisRun = true;
  const QByteArray name = editor_.ReadField(0);
  org_.SearchName = name;
  // The key is taken from the name as typed: a leading blank gives none.
  const std::optional<QByteArray> key = TRecordBook::SectionKey(org_.RecordKind, name);
  int position = key ? book.FindLine(*key) : -1;
  if (mode == TSearchMode::smContinue)
    position = org_.ResumeLine;
  panel_.ClearPanel();
  ++position;
  if (!key) {
    ShowNotice(QString::fromLatin1(kNoKeyNotice));
  } else {
    // The whole section is walked, also past the twelfth record. A book whose last section is
    // not closed runs off its end here: Line() raises, the rows filled so far stay pickable,
    // and nothing is written.
    int row = 0;
    for (;; ++position) {
      const QByteArray &line = book.Line(position);
      if (TRecordBook::IsMarkerLine(line))
        break;
      if (!TRecordBook::IsRecordLine(line))
        continue;
      ++row;
      if (row == 1)
        org_.ResumeLine = position;
      panel_.FillRow(row, line, position, name);
    }
  }
  book.SaveBook(org_.BookPath);
}

void TSearch::Button7Click() {
  org_.ResumeLine = 0;
  RunSearch(TSearchMode::smFresh);
}

void TSearch::Button10Click() {
  org_.RecordSelected = false;
  RunSearch(TSearchMode::smContinue);
}

} // namespace kel
