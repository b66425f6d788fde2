#pragma once
// A sync of the book's address entries with the CardDAV collection of the book's account, for
// the window and the command line alike, which reach it through the sync module
// (sync_service.h): the account set up by discovery, then syncs, each one change cycle of the
// book under its lock and, when the book changes, one undo step.
//
// Order of work, so that a sync cut off anywhere loses and doubles nothing: the server's cards
// are listed (sync-collection from the last token, else PROPFIND), the changed ones fetched by
// multiget, the plan made (sync_rules.h), the book changed and saved, the state written with
// every server change marked as sent, then the changes made on the server, the state written
// again as they are confirmed (every second, or less often as the state grows: never more than
// a tenth of the time) and at the end. A sync cut off while fetching (a failure, a cancel) still
// files the cards fetched until then and records them in the state, with the token from before
// and no server change made: the next sync lists again and fetches only what is missing.

#include "sync/sync_service.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kel {

class TBookSession;

// Discovery for a first sync: the address books of the account's user at its server URL (its
// collection not yet set).
std::vector<TDavCollection> FindAddressBooks(const TSyncAccount &account, const QString &password,
                                             TDavError &error,
                                             const TSyncCallbacks &callbacks = {});

// Discovery of the calendars of the account's user, each with the components it takes.
std::vector<TDavCollection> FindCalendars(const TSyncAccount &account, const QString &password,
                                          TDavError &error, const TSyncCallbacks &callbacks = {});

// Syncs the session's book with the account's collection and, when the account has a calendar,
// its notes with the calendar, in one change cycle of the book. retry is the step behind "try
// again" when another copy holds the book.
TSyncResult SyncBook(TBookSession &session, const TSyncAccount &account, const QString &password,
                     const TSyncCallbacks &callbacks, std::function<TAnswer()> retry = {});

} // namespace kel
