#pragma once
// File, "Sync...": the book's address entries synced both ways with the CardDAV address book of
// the book's account and, once a calendar is chosen, its notes with that CalDAV calendar
// (sync/sync_engine.h). The first sync of a book asks for the account (server address, user
// name, password), finds the user's address books, offers the calendars (or none: the notes
// stay on this machine) and keeps the account beside the book; an account never offered the
// calendars is offered them at its next sync. The password stays in the system's secret store,
// or is asked for at each sync where there is none. The security questions (a password over
// plain HTTP, a certificate the system does not trust) are asked here; a progress dialog with
// Cancel shows while the server is asked; the closing notice says what the sync did.

namespace kel {

class TBookSession;
class TCommandView;

void SyncWithServer(TBookSession &session, TCommandView &view);

} // namespace kel
