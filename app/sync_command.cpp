#include "app/sync_command.h"

#include "book/book_session.h"
#include "core/raised_error.h"
#include "sync/sync_service.h"
#include "sync/sync_state.h"

#include <QFile>
#include <QTextStream>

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
      TDavError error;
      const std::vector<TDavCollection> found =
          sync->FindAddressBooks(account, password, error, {});
      if (error)
        return Failed(Advice(error));
      QString why;
      account.Collection = PickCollection(found, line.SyncCollection, why);
      if (account.Collection.isEmpty())
        return Failed(why);
    }
    if (line.Sync == TCommandLine::TSync::snSetup || !line.TrustFingerprint.isEmpty())
      WriteAccount(accountPath, account);
    TBookSession session;
    session.BookPath = line.BookFile;
    const TSyncResult result = sync->SyncBook(session, account, password, TSyncCallbacks(), {});
    if (!result.Ok())
      return Failed(result.Error ? Advice(result.Error) : result.Reason());
    QTextStream out(stdout);
    out << result.Summary() << '\n';
    for (const QString &card : result.Unreadable)
      out << "  " << card << '\n';
    if (!result.Answer.Notice.isEmpty())
      QTextStream(stdout) << result.Answer.Notice << '\n';
    return 0;
  } catch (const TRaisedError &error) {
    return Failed(error.text());
  }
}

} // namespace kel
