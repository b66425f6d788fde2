#include "app/sync_command.h"

#include "book/book_session.h"
#include "core/raised_error.h"
#include "sync/sync_service.h"
#include "sync/sync_state.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace kel {
namespace {

int Failed(const QString &reason) {
  std::fputs(("kelvadore: sync failed: " + reason + u'\n').toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
  return kSyncFailedExitCode;
}

// The first line of standard input, without its line end.
QString ReadPasswordLine() {
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly))
    return QString();
  QByteArray line = in.readLine();
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  return QString::fromUtf8(line);
}

// What the server's certificate or address needs from the user, said as what to do.
QString Advice(const TDavError &error) {
  if (error.Failure == TDavFailure::dfUntrustedCertificate)
    return QStringLiteral("%1 (SHA-256 fingerprint %2); if it is your server's, run again with "
                          "--trust-fingerprint %2")
        .arg(error.Message, QString::fromLatin1(error.Fingerprint));
  return error.Message;
}

// How a calendar is named in a message: by its display name, else its last path segment.
QString CalendarName(const TDavCollection &calendar) {
  const QString name = calendar.DisplayName.isEmpty()
                           ? calendar.Url.path().section(u'/', -1, -1, QString::SectionSkipEmpty)
                           : calendar.DisplayName;
  return u'"' + name + u'"';
}

// The calendar --calendar names, set in the account; a failure's reason when discovery does not
// find it (nothing written then, nothing sent).
QString SetUpCalendar(TSyncService &sync, const QString &named, const QString &password,
                      TSyncAccount &account) {
  TDavError error;
  const std::vector<TDavCollection> found = sync.FindCalendars(account, password, error, {});
  if (error)
    return Advice(error);
  QString why;
  const QUrl url = found.empty() ? QUrl() : PickCollection(found, named, why);
  const auto chosen = std::find_if(found.begin(), found.end(),
                                   [&](const TDavCollection &one) { return one.Url == url; });
  if (url.isEmpty() || chosen == found.end()) {
    QStringList names;
    for (const TDavCollection &calendar : found)
      names << CalendarName(calendar);
    return QStringLiteral("no calendar \"%1\" at the server; %2")
        .arg(named, names.isEmpty()
                        ? QStringLiteral("it has no calendars")
                        : QStringLiteral("its calendars: ") + names.join(QStringLiteral(", ")));
  }
  account.Calendar = chosen->Url;
  account.CalendarComponents = chosen->Components;
  account.CalendarChosen = true;
  return QString();
}

// The account of a first sync: its address book and, when one is named, its calendar, found
// at the server; a failure's reason when either is not.
QString SetUpAccount(TSyncService &sync, const TCommandLine &line, const QString &password,
                     TSyncAccount &account) {
  TDavError error;
  const std::vector<TDavCollection> found = sync.FindAddressBooks(account, password, error, {});
  if (error)
    return Advice(error);
  QString why;
  account.Collection = PickCollection(found, line.SyncCollection, why);
  if (account.Collection.isEmpty())
    return why;
  if (line.SyncCalendar.isEmpty())
    return QString();
  return SetUpCalendar(sync, line.SyncCalendar, password, account);
}

// What the sync did, on stdout: the summary, then each item that could not be read.
void PrintResult(const TSyncResult &result) {
  QTextStream out(stdout);
  out << result.Summary() << '\n';
  for (const QString &card : result.Unreadable)
    out << "  " << card << '\n';
  for (const QString &event : result.Notes.Unreadable)
    out << "  " << event << '\n';
  if (!result.Answer.Notice.isEmpty())
    out << result.Answer.Notice << '\n';
}

} // namespace

int RunSyncCommand(const TCommandLine &line) {
  if (!line.PasswordStdin)
    return Failed(QStringLiteral("no password: give it on standard input with --password-stdin"));
  const QString password = ReadPasswordLine();
  QString why;
  TSyncService *sync = SyncService(&why);
  if (!sync)
    return Failed(why);
  try {
    TSyncAccount account;
    const QString accountPath = AccountPath(line.BookFile);
    if (line.Sync == TCommandLine::TSync::snSetup) {
      account.Server = QUrl(line.SyncUrl);
      account.User = line.SyncUser;
    } else {
      QString why;
      const TStateRead read = ReadAccount(accountPath, account, &why);
      if (read == TStateRead::srMissing)
        return Failed(QStringLiteral("the book has no sync account yet: set one up with "
                                     "--sync-setup URL USER"));
      if (read == TStateRead::srDamaged)
        return Failed(
            QStringLiteral("the book's sync account %1 cannot be read: %2").arg(accountPath, why));
    }
    if (!line.TrustFingerprint.isEmpty())
      account.TrustedFingerprint = line.TrustFingerprint;
    if (line.Sync == TCommandLine::TSync::snSetup) {
      const QString why = SetUpAccount(*sync, line, password, account);
      if (!why.isEmpty())
        return Failed(why);
    }
    if (line.Sync == TCommandLine::TSync::snSetup || !line.TrustFingerprint.isEmpty())
      WriteAccount(accountPath, account);
    TBookSession session;
    session.BookPath = line.BookFile;
    const TSyncResult result = sync->SyncBook(session, account, password, TSyncCallbacks(), {});
    if (!result.Ok())
      return Failed(result.Error ? Advice(result.Error) : result.Reason());
    PrintResult(result);
    return 0;
  } catch (const TRaisedError &error) {
    return Failed(error.text());
  }
}

} // namespace kel
