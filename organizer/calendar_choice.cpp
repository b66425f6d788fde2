#include "organizer/calendar_choice.h"

#include "ui/messages.h"

namespace kel {
namespace {

// What the calendar takes of the notes: a calendar of events only leaves the undated notes
// here. One that does not say takes every kind.
QString TakesText(const QStringList &components) {
  const bool events = components.isEmpty() || components.contains(u"VEVENT", Qt::CaseInsensitive);
  const bool journals =
      components.isEmpty() || components.contains(u"VJOURNAL", Qt::CaseInsensitive);
  if (events && journals)
    return QStringLiteral("All notes");
  if (events)
    return QStringLiteral("Dated notes (events only)");
  return QStringLiteral("Undated notes (journals only)");
}

} // namespace

bool ChooseCalendar(QWidget *parent, const QString &caption,
                    const std::vector<TDavCollection> &found, TSyncAccount &account) {
  if (found.empty()) {
    account.Calendar = QUrl();
    account.CalendarComponents.clear();
    account.CalendarChosen = true;
    return true;
  }
  TChoiceRequest request;
  request.Caption = caption;
  request.Prompt = QStringLiteral("The notes of this book can sync with a calendar of %1 on the "
                                  "server, and show on every device that shows it. Which "
                                  "calendar do they go with?")
                       .arg(account.User);
  request.Headers =
      QStringList{QStringLiteral("Calendar"), QStringLiteral("Takes"), QStringLiteral("Address")};
  for (const TDavCollection &calendar : found) {
    const QString shown = calendar.DisplayName.isEmpty()
                              ? calendar.Url.path().section(u'/', -1, -1, QString::SectionSkipEmpty)
                              : calendar.DisplayName;
    request.Rows.append(
        QStringList{shown, TakesText(calendar.Components), calendar.Url.toDisplayString()});
  }
  request.Rows.append(QStringList{QStringLiteral("None"), QString(),
                                  QStringLiteral("the notes stay on this machine")});
  request.ChooseText = QStringLiteral("Choose");
  const int row = AskChoice(parent, request);
  if (row < 0)
    return false;
  const bool none = row >= static_cast<int>(found.size());
  account.Calendar = none ? QUrl() : found[static_cast<size_t>(row)].Url;
  account.CalendarComponents = none ? QStringList() : found[static_cast<size_t>(row)].Components;
  account.CalendarChosen = true;
  return true;
}

} // namespace kel
