#pragma once
// A note's changes put into the iCalendar object both sides last agreed on, touching only the
// lines of what changed, so that what the server and the phones keep beyond the note (alarms,
// repetitions and their exceptions, attendees, location, categories, their own X- properties,
// other components) survives a change made in the book.

#include "book/record_line.h"

#include <QByteArray>

namespace kel {

// The agreed object with the note's fields put in place. A changed title rewrites the SUMMARY, a
// changed text line the DESCRIPTION (its lines beyond the six kept), each with its parameters;
// a changed date or time the DTSTART: in the system's zone with TZID (its VTIMEZONE added when
// the calendar has none of it) or as a day, a DTEND moved with it (a DURATION kept) while the
// note stays timed or a day, else replaced by DURATION:PT30M for a time and dropped for a day.
// A note that lost its date turns the event into a journal (its start, end, repetitions,
// alarms and overrides go: a journal has none); a journal that got a date becomes an event.
// Every other line, folds and line ends included, stays byte for byte. Fields the object gives
// already give the agreed object as it is. An object whose lines all end in LF is taken as a
// multiget's XML gives one the server holds with CR LF, as the card merge takes a card. An
// object the merge cannot keep whole (it cannot be read, or the merged object would not read
// back to the note) gives NewNoteObject(fields, its UID): always
// ReadNoteObject(MergeIntoNoteObject(agreed, fields))->Fields == FiledNote(fields) for a note
// with a title.
QByteArray MergeIntoNoteObject(const QByteArray &agreed, const TRecordFields &fields);

} // namespace kel
