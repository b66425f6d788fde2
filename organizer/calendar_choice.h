#pragma once
// The calendar the book's notes sync with, picked by the user among the calendars the server
// has for the account's user, or none (the notes stay on this machine). Offered at the first
// sync of a book and at any sync whose account was never offered one.

#include "sync/dav_collection.h"
#include "sync/sync_state.h"

#include <vector>

class QWidget;

namespace kel {

// Offers found in the list dialog, with "None" as its last row, and sets the account's calendar
// as the user picks: Calendar and CalendarComponents of the one picked (empty for "None"), and
// CalendarChosen. With no calendar found nothing is asked and none is chosen. False when the
// user cancelled, the account left as it was.
bool ChooseCalendar(QWidget *parent, const QString &caption,
                    const std::vector<TDavCollection> &found, TSyncAccount &account);

} // namespace kel
