#include "organizer/address_sync.h"

#include "book/book_session.h"
#include "organizer/calendar_choice.h"
#include "organizer/command_view.h"
#include "sync/sync_service.h"
#include "sync/sync_state.h"
#include "ui/busy_cursor.h"
#include "ui/messages.h"
#include "ui/sync_dialogs.h"

#include <QDir>
#include <QProgressDialog>

#include <optional>

namespace kel {
namespace {

const QString kCaption = QStringLiteral("Sync");

// Runs work (a call that asks the server) with the progress dialog up: window-modal, its label
// the callbacks' progress text, its Cancel polled by the client while it waits.
template <class F> auto WithProgress(QWidget *form, const QString &first, F &&work) {
  QProgressDialog progress(first, QStringLiteral("Cancel"), 0, 0, form);
  progress.setObjectName(QStringLiteral("SyncProgress"));
  progress.setWindowTitle(kCaption);
  progress.setWindowModality(Qt::WindowModal);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(0);
  progress.setMinimumWidth(CaptionNeededWidth(kCaption));
  progress.show();
  const TBusyCursor busy(true);
  TSyncCallbacks callbacks;
  callbacks.Cancelled = [&progress] { return progress.wasCanceled(); };
  callbacks.Progress = [&progress](const QString &what, qint64 done, qint64 total) {
    progress.setLabelText(what);
    if (total > 0) {
      progress.setMaximum(static_cast<int>(std::min<qint64>(total, INT_MAX)));
      progress.setValue(static_cast<int>(std::min<qint64>(done, total)));
    } else {
      progress.setMaximum(0);
    }
  };
  return work(callbacks);
}

// The fingerprint grouped, in two lines of 16 bytes, so that the box does not wrap it anywhere.
QString FingerprintLines(const QByteArray &hex) {
  const QString grouped = GroupedFingerprint(hex);
  constexpr int kLine = 16 * 3; // "AB:" per byte
  return grouped.size() > kLine ? grouped.left(kLine - 1) + u'\n' + grouped.mid(kLine) : grouped;
}

// The failures a password could not have caused: the server took it.
bool PasswordTaken(const TDavError &error) {
  switch (error.Failure) {
  case TDavFailure::dfNone:
  case TDavFailure::dfServer:
  case TDavFailure::dfPrecondition:
  case TDavFailure::dfNotFound:
  case TDavFailure::dfProtocol:
    return true;
  default:
    return false;
  }
}

class TAddressSync {
public:
  TAddressSync(TSyncService &sync, TBookSession &session, TCommandView &view)
      : sync_(sync), session_(session), view_(view), accountPath_(AccountPath(session.BookPath)) {}

  void Run() {
    QString why;
    switch (ReadAccount(accountPath_, account_, &why)) {
    case TStateRead::srRead:
      kept_ = true;
      if (!FindPassword())
        return;
      break;
    case TStateRead::srDamaged:
      if (!AskQuestion(QStringLiteral("The sync account file %1 cannot be read: %2.\n\nSet up "
                                      "the account again?")
                           .arg(QDir::toNativeSeparators(accountPath_), why),
                       kCaption))
        return;
      account_ = TSyncAccount();
      [[fallthrough]];
    case TStateRead::srMissing:
      if (!SetUp())
        return;
      break;
    }
    const bool offer = !account_.CalendarChosen;
    if (offer && !OfferCalendars())
      return;
    if (offer || !kept_)
      WriteAccount(accountPath_, account_);
    kept_ = true;
    view_.Follow(SyncStep());
  }

private:
  // The first sync: the account from the user, its address book from the server, kept.
  bool SetUp() {
    const bool store = sync_.SecretStoreAvailable();
    storeAvailable_ = store;
    TAccountEntry entry;
    for (;;) {
      const std::optional<TAccountEntry> asked = AskAccount(view_.Form(), entry, store);
      if (!asked)
        return false;
      entry = *asked;
      const QUrl url = QUrl::fromUserInput(entry.Server);
      const QString scheme = url.scheme().toLower();
      if (url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http")) {
        account_.Server = url;
        break;
      }
      ShowRaisedError(QStringLiteral("\"%1\" is no server address: give one such as "
                                     "https://dav.example.com")
                          .arg(entry.Server));
    }
    account_.User = entry.User;
    password_ = entry.Password;
    remember_ = entry.Remember;
    if (!AcceptPlainHttp(account_.Server))
      return false;
    const std::optional<QUrl> collection = ChooseCollection();
    if (!collection)
      return false;
    account_.Collection = *collection;
    return true;
  }

  // The calendars offered, the first time: the one picked, or none, goes with the account. A
  // discovery that fails leaves the choice for the next sync and this one syncs the address
  // book alone. False when the user cancelled: nothing is synced then.
  bool OfferCalendars() {
    std::vector<TDavCollection> found;
    for (;;) {
      TDavError error;
      found = WithProgress(view_.Form(), QStringLiteral("Looking for calendars"),
                           [&](const TSyncCallbacks &callbacks) {
                             return sync_.FindCalendars(account_, password_, error, callbacks);
                           });
      if (!error)
        break;
      if (Lifted(error, kept_))
        continue;
      if (error.Failure == TDavFailure::dfCancelled || declined_)
        return false;
      calendarNote_ = QStringLiteral("The calendars could not be found: %1. The notes stay on "
                                     "this machine; the next sync offers the calendars again.")
                          .arg(error.Message);
      return true;
    }
    if (found.empty())
      calendarNote_ = QStringLiteral("The server has no calendar: the notes stay on this machine.");
    return ChooseCalendar(view_.Form(), kCaption, found, account_);
  }

  // The stored password, or the one the user gives.
  bool FindPassword() {
    const TSecretRead read = sync_.ReadSecret(SecretKey(account_), password_);
    storeAvailable_ = read != TSecretRead::srNoStore;
    if (read == TSecretRead::srFound)
      return true;
    return AskForPassword(QStringLiteral("The password of %1 at %2:")
                              .arg(account_.User, account_.Server.toDisplayString()));
  }

  // Plain HTTP to another machine only when the user accepts it; kept with the account.
  // The password typed by the user, and whether to keep it; false when cancelled.
  bool AskForPassword(const QString &prompt) {
    const std::optional<TPasswordAnswer> asked = AskPassword(view_.Form(), prompt, storeAvailable_);
    if (!asked)
      return false;
    password_ = asked->Password;
    remember_ = asked->Remember;
    return true;
  }

  bool AcceptPlainHttp(const QUrl &url) {
    if (url.scheme().toLower() != u"http" || sync_.IsLoopbackHost(url.host()) ||
        account_.PlainHttpAccepted)
      return true;
    if (!AskQuestion(QStringLiteral("%1 is a plain HTTP address: the password would be sent "
                                    "unencrypted to %2.\n\nContinue?")
                         .arg(url.toDisplayString(), url.host()),
                     kCaption))
      return false;
    account_.PlainHttpAccepted = true;
    return true;
  }

  // A failure the user can lift: a certificate to trust, plain HTTP to accept, the password
  // typed again (once). True to try again; declined_ when the user said no.
  bool Lifted(const TDavError &error, bool kept) {
    const bool lifted = Lift(error, kept);
    declined_ = !lifted && asked_;
    asked_ = false;
    return lifted;
  }
  bool Lift(const TDavError &error, bool kept) {
    switch (error.Failure) {
    case TDavFailure::dfUntrustedCertificate: {
      if (error.Fingerprint.isEmpty() || error.Fingerprint == account_.TrustedFingerprint)
        return false;
      const QString host =
          (account_.Collection.isEmpty() ? account_.Server : account_.Collection).host();
      asked_ = true;
      if (!AskQuestion(QStringLiteral("The certificate of %1 is not trusted by this system.\n\n"
                                      "Its SHA-256 fingerprint is:\n%2\n\nCompare it with the "
                                      "one your server's administrator gives. Trust this "
                                      "certificate for this server?")
                           .arg(host, FingerprintLines(error.Fingerprint)),
                       kCaption))
        return false;
      account_.TrustedFingerprint = error.Fingerprint;
      if (kept)
        WriteAccount(accountPath_, account_);
      return true;
    }
    case TDavFailure::dfPlainHttp:
      if (account_.PlainHttpAccepted)
        return false;
      asked_ = true;
      if (!AcceptPlainHttp(account_.Collection.isEmpty() ? account_.Server : account_.Collection))
        return false;
      if (kept)
        WriteAccount(accountPath_, account_);
      return true;
    case TDavFailure::dfAuth: {
      if (passwordAskedAgain_)
        return false;
      passwordAskedAgain_ = true;
      asked_ = true;
      return AskForPassword(QStringLiteral("The server refused the password of %1. Type it again:")
                                .arg(account_.User));
    }
    default:
      return false;
    }
  }

  // The address book to sync: the only one the server has for the user, or the one picked.
  std::optional<QUrl> ChooseCollection() {
    std::vector<TDavCollection> found;
    for (;;) {
      TDavError error;
      found = WithProgress(view_.Form(), QStringLiteral("Looking for address books"),
                           [&](const TSyncCallbacks &callbacks) {
                             return sync_.FindAddressBooks(account_, password_, error, callbacks);
                           });
      if (!error)
        break;
      if (Lifted(error, false))
        continue;
      if (error.Failure != TDavFailure::dfCancelled && !declined_)
        ShowRaisedError(QStringLiteral("Cannot find the address books at %1: %2")
                            .arg(account_.Server.toDisplayString(), error.Message));
      return std::nullopt;
    }
    if (found.empty()) {
      ShowRaisedError(QStringLiteral("The server has no address book for %1").arg(account_.User));
      return std::nullopt;
    }
    if (found.size() == 1)
      return found.front().Url;
    TChoiceRequest request;
    request.Caption = kCaption;
    request.Prompt = QStringLiteral("The server has %1 address books for %2. Which one goes with "
                                    "this book?")
                         .arg(found.size())
                         .arg(account_.User);
    request.Headers = QStringList{QStringLiteral("Address book"), QStringLiteral("Address")};
    for (const TDavCollection &collection : found) {
      const QString shown =
          collection.DisplayName.isEmpty()
              ? collection.Url.path().section(u'/', -2, -1, QString::SectionSkipEmpty)
              : collection.DisplayName;
      request.Rows.append(QStringList{shown, collection.Url.toDisplayString()});
    }
    request.ChooseText = QStringLiteral("Choose");
    const int row = AskChoice(view_.Form(), request);
    if (row < 0)
      return std::nullopt;
    return found[static_cast<size_t>(row)].Url;
  }

  // One sync and what the window shows of it; the step behind "try again" when another copy
  // holds the book.
  TAnswer SyncStep() {
    TSyncResult result;
    for (;;) {
      result = WithProgress(view_.Form(), QStringLiteral("Syncing"),
                            [this](const TSyncCallbacks &callbacks) {
                              return sync_.SyncBook(session_, account_, password_, callbacks,
                                                    [this] { return SyncStep(); });
                            });
      if (!result.Error || !Lifted(result.Error, true))
        break;
    }
    QString kept;
    if (remember_ && PasswordTaken(result.Error)) {
      remember_ = false;
      if (!sync_.WriteSecret(SecretKey(account_), password_))
        kept = QStringLiteral("The password could not be kept in the system's keyring: it will "
                              "be asked for at the next sync.");
    }
    TAnswer answer = std::move(result.Answer);
    if (answer.Question)
      return answer; // the book is busy: the question, whose Yes syncs again
    if (declined_)
      return TAnswer(); // the user said no to a question the failure asked
    QStringList said;
    if (result.Ok()) {
      said << result.Summary();
    } else if (result.Error.Failure == TDavFailure::dfCancelled) {
      said << QStringLiteral("The sync was cancelled. What it had done is kept; the next sync "
                             "goes on from there.");
    } else {
      answer.Error = QStringLiteral("The sync failed: %1").arg(result.Reason());
    }
    if (!calendarNote_.isEmpty())
      said << calendarNote_;
    if (!answer.Notice.isEmpty())
      said << answer.Notice;
    if (!kept.isEmpty())
      said << kept;
    answer.Notice = said.join(QStringLiteral("\n\n"));
    return answer;
  }

  TSyncService &sync_;
  TBookSession &session_;
  TCommandView &view_;
  const QString accountPath_;
  TSyncAccount account_;
  QString password_;
  bool remember_ = false;       // keep the password in the store once the server took it
  bool storeAvailable_ = false; // a secret store answered
  bool kept_ = false;           // the account is in its file
  QString calendarNote_;        // what the closing notice says of the calendar's offer
  bool passwordAskedAgain_ = false;
  bool asked_ = false;    // Lift asked the user
  bool declined_ = false; // the user declined what would lift the last failure
};

} // namespace

void SyncWithServer(TBookSession &session, TCommandView &view) {
  QString why;
  TSyncService *sync = SyncService(&why);
  if (!sync) {
    ShowRaisedError(QStringLiteral("The sync cannot start: %1").arg(why));
    return;
  }
  TAddressSync(*sync, session, view).Run();
}

} // namespace kel
