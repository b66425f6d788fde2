#include "book/answer.h"

#include "book/book_session.h"

namespace kel {

void FollowAnswer(TBookSession &session, TAnswer answer, TAnswerView &view) {
  for (;;) {
    view.Show(answer);
    TStep step;
    QString chosen;
    if (answer.Question) {
      if (!view.Ask(*answer.Question))
        return;
      step = answer.Question->OnYes;
    } else if (answer.FileChoice) {
      chosen = view.ChooseFile(*answer.FileChoice);
      if (chosen.isEmpty())
        return;
      step = answer.FileChoice->OnChosen;
    } else if (answer.BackupChoice) {
      chosen = view.ChooseBackup(*answer.BackupChoice);
      if (chosen.isEmpty())
        return;
      step = answer.BackupChoice->OnChosen;
    } else if (answer.ColumnChoice) {
      const std::optional<TColumnReply> reply = view.ChooseColumns(*answer.ColumnChoice);
      if (!reply)
        return;
      const auto chosenColumns = answer.ColumnChoice->OnChosen;
      answer = view.RunStep([&] { return chosenColumns(*reply); });
      continue;
    } else {
      return;
    }
    answer =
        view.RunStep([&] { return step.Run ? step.Run(chosen) : session.Proceed(step, chosen); });
  }
}

} // namespace kel
