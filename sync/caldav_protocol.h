#pragma once
// CalDAV (RFC 4791): calendars of iCalendar objects. Discovery offers the calendars that take
// events or journals (a calendar of tasks alone holds nothing for the book's notes) and reads
// which components each takes.

#include "sync/dav_collection.h"
#include "sync/dav_protocol.h"

namespace kel {

extern const QString kCalDavNamespace; // "urn:ietf:params:xml:ns:caldav"

const TDavProtocol &CalDavProtocol();

// The supported-calendar-component-set of a calendar as a property to ask for or set.
TDavProperty ComponentSetProperty();
// Whether the calendar takes the component ("VEVENT", "VJOURNAL"): a calendar that does not say
// takes every kind.
bool TakesComponent(const TDavCollection &calendar, const QString &component);

} // namespace kel
