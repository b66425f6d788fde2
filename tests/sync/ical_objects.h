#pragma once
// iCalendar objects as phones and other clients put them on a CalDAV server, for the tests of
// the note objects. Written with LF; Crlf gives them as the server holds them.

#include <QByteArray>

namespace kel::test {

inline QByteArray Crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

// The Europe/Berlin zone as clients send it (the rules since 1996).
inline const QByteArray kBerlinZone = "BEGIN:VTIMEZONE\n"
                                      "TZID:Europe/Berlin\n"
                                      "BEGIN:DAYLIGHT\n"
                                      "TZOFFSETFROM:+0100\n"
                                      "TZOFFSETTO:+0200\n"
                                      "TZNAME:CEST\n"
                                      "DTSTART:19700329T020000\n"
                                      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
                                      "END:DAYLIGHT\n"
                                      "BEGIN:STANDARD\n"
                                      "TZOFFSETFROM:+0200\n"
                                      "TZOFFSETTO:+0100\n"
                                      "TZNAME:CET\n"
                                      "DTSTART:19701025T030000\n"
                                      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
                                      "END:STANDARD\n"
                                      "END:VTIMEZONE\n";

// An Android phone's event through DAVx5: a zone, an end, a reminder, a location with an
// escaped comma, categories, colour and generation as X- properties, a long folded description.
inline const QByteArray kDavx5 =
    Crlf("BEGIN:VCALENDAR\n"
         "VERSION:2.0\n"
         "PRODID:DAVx5/4.3.9-ose ical4j/3.2.14\n" +
         kBerlinZone +
         "BEGIN:VEVENT\n"
         "DTSTAMP:20260110T081500Z\n"
         "UID:6f0e1c1e-0b0a-4c8e-9d57-7b1f0d0e1a2b\n"
         "SUMMARY:Dentist\n"
         "DTSTART;TZID=Europe/Berlin:20260115T093000\n"
         "DTEND;TZID=Europe/Berlin:20260115T101500\n"
         "LOCATION:Praxis Dr. Weiss\\, Hauptstr. 5\n"
         "DESCRIPTION:Bring the insurance card\\nAsk about the crown on the upper left si\n"
         " de\\, and the bill\n"
         "CATEGORIES:Health,Family\n"
         "STATUS:CONFIRMED\n"
         "X-MOZ-GENERATION:2\n"
         "X-DAVX5-COLOR:#FF3366\n"
         "BEGIN:VALARM\n"
         "ACTION:DISPLAY\n"
         "DESCRIPTION:Dentist\n"
         "TRIGGER:-PT15M\n"
         "END:VALARM\n"
         "END:VEVENT\n"
         "END:VCALENDAR\n");

// A weekly event from a Mac with an attendee, a date left out, and one date moved; the moved
// date comes first, as some servers store it.
inline const QByteArray kRecurring =
    Crlf("BEGIN:VCALENDAR\n"
         "VERSION:2.0\n"
         "PRODID:-//Apple Inc.//macOS 14.2//EN\n"
         "CALSCALE:GREGORIAN\n" +
         kBerlinZone +
         "BEGIN:VEVENT\n"
         "UID:C0FFEE00-1234-5678-9ABC-DEF012345678\n"
         "RECURRENCE-ID;TZID=Europe/Berlin:20260112T180000\n"
         "DTSTART;TZID=Europe/Berlin:20260112T190000\n"
         "DTEND;TZID=Europe/Berlin:20260112T203000\n"
         "SUMMARY:Choir (late)\n"
         "DTSTAMP:20260101T100000Z\n"
         "END:VEVENT\n"
         "BEGIN:VEVENT\n"
         "UID:C0FFEE00-1234-5678-9ABC-DEF012345678\n"
         "DTSTART;TZID=Europe/Berlin:20260105T180000\n"
         "DTEND;TZID=Europe/Berlin:20260105T193000\n"
         "RRULE:FREQ=WEEKLY;BYDAY=MO\n"
         "EXDATE;TZID=Europe/Berlin:20260119T180000\n"
         "SUMMARY:Choir\n"
         "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann@example.com\n"
         "ORGANIZER;CN=Bo:mailto:bo@example.com\n"
         "DTSTAMP:20260101T100000Z\n"
         "SEQUENCE:3\n"
         "BEGIN:VALARM\n"
         "ACTION:AUDIO\n"
         "TRIGGER;VALUE=DATE-TIME:20260105T170000Z\n"
         "END:VALARM\n"
         "END:VEVENT\n"
         "END:VCALENDAR\n");

// Thunderbird's all-day event: a day's start and the next day's end.
inline const QByteArray kAllDay = Crlf("BEGIN:VCALENDAR\n"
                                       "PRODID:-//Mozilla.org/NONSGML Mozilla Calendar V1.1//EN\n"
                                       "VERSION:2.0\n"
                                       "BEGIN:VEVENT\n"
                                       "CREATED:20260201T090000Z\n"
                                       "LAST-MODIFIED:20260201T090000Z\n"
                                       "DTSTAMP:20260201T090000Z\n"
                                       "UID:3b5e9c4a-all-day\n"
                                       "SUMMARY:Ölund birthday\n"
                                       "DTSTART;VALUE=DATE:20260214\n"
                                       "DTEND;VALUE=DATE:20260215\n"
                                       "TRANSP:TRANSPARENT\n"
                                       "X-MOZ-GENERATION:1\n"
                                       "END:VEVENT\n"
                                       "END:VCALENDAR\n");

// An invitation made in New York (its own VTIMEZONE; 9:00 there is 15:00 in Berlin in January),
// with a folded attendee and Google's own property.
inline const QByteArray kNewYork =
    Crlf("BEGIN:VCALENDAR\n"
         "VERSION:2.0\n"
         "PRODID:-//Google Inc//Google Calendar 70.9054//EN\n"
         "BEGIN:VTIMEZONE\n"
         "TZID:America/New_York\n"
         "BEGIN:STANDARD\n"
         "TZOFFSETFROM:-0400\n"
         "TZOFFSETTO:-0500\n"
         "TZNAME:EST\n"
         "DTSTART:19701101T020000\n"
         "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\n"
         "END:STANDARD\n"
         "BEGIN:DAYLIGHT\n"
         "TZOFFSETFROM:-0500\n"
         "TZOFFSETTO:-0400\n"
         "TZNAME:EDT\n"
         "DTSTART:19700308T020000\n"
         "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\n"
         "END:DAYLIGHT\n"
         "END:VTIMEZONE\n"
         "BEGIN:VEVENT\n"
         "DTSTART;TZID=America/New_York:20260120T090000\n"
         "DTEND;TZID=America/New_York:20260120T100000\n"
         "DTSTAMP:20260110T120000Z\n"
         "UID:7kukuqrpbqst5hqde7sqmc4ko4@google.com\n"
         "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;CN=me@exa\n"
         " mple.org;X-NUM-GUESTS=0:mailto:me@example.org\n"
         "SUMMARY:Call with the NY office\n"
         "X-GOOGLE-CONFERENCE:https://meet.example.com/abc-defg-hij\n"
         "END:VEVENT\n"
         "END:VCALENDAR\n");

// An event in UTC whose local day is the next one in Berlin.
inline const QByteArray kUtc = Crlf("BEGIN:VCALENDAR\n"
                                    "VERSION:2.0\n"
                                    "PRODID:-//Radicale//NONSGML Radicale Server//EN\n"
                                    "BEGIN:VEVENT\n"
                                    "UID:utc-1\n"
                                    "DTSTAMP:20260301T000000Z\n"
                                    "DTSTART:20260301T233000Z\n"
                                    "SUMMARY:Late UTC call\n"
                                    "END:VEVENT\n"
                                    "END:VCALENDAR\n");

// A journal from jtx Board: no start, a description of eight lines, one of them empty.
inline const QByteArray kJournal =
    Crlf("BEGIN:VCALENDAR\n"
         "VERSION:2.0\n"
         "PRODID:+//IDN bitfire.at//ical4android (at.techbee.jtx)\n"
         "BEGIN:VJOURNAL\n"
         "UID:1700000000000-jtx\n"
         "DTSTAMP:20260105T101010Z\n"
         "SUMMARY:Ideas\n"
         "DESCRIPTION:one\\ntwo\\n\\nfour\\nfive\\nsix\\nseven\\neight\n"
         "STATUS:FINAL\n"
         "X-JTX-COLOR:-16711936\n"
         "END:VJOURNAL\n"
         "END:VCALENDAR\n");

// A task: the book keeps none.
inline const QByteArray kTodo = Crlf("BEGIN:VCALENDAR\n"
                                     "VERSION:2.0\n"
                                     "PRODID:-//Nextcloud Tasks v0.15.0\n"
                                     "BEGIN:VTODO\n"
                                     "UID:todo-1\n"
                                     "SUMMARY:Buy milk\n"
                                     "DUE;VALUE=DATE:20260110\n"
                                     "END:VTODO\n"
                                     "END:VCALENDAR\n");

} // namespace kel::test
