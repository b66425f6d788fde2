#include "sync/sync_engine.h"

#include "book/book_find.h"
#include "book/book_session.h"
#include "book/record_book.h"
#include "book/reminders.h"
#include "core/raised_error.h"
#include "exchange/contact_fields.h"
#include "sync/caldav_protocol.h"
#include "sync/card_kind.h"
#include "sync/carddav_protocol.h"
#include "sync/dav_client.h"
#include "sync/dav_discovery.h"
#include "sync/note_entries.h"
#include "sync/note_kind.h"
#include "sync/sync_leg.h"
#include "sync/sync_rules.h"
#include "sync/sync_undo.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace kel {
namespace {

const QString kStepName = QStringLiteral("Sync");

// The address entries a sync takes part in: those export takes, less the notes in front of
// the first section (where the letter i files both kinds): those with a date and a time, and
// those the calendar's sync filed or sent as notes (noteLines).
std::vector<TSyncEntry> CardEntries(const TRecordBook &book, const QSet<QByteArray> &noteLines) {
  std::vector<TSyncEntry> entries;
  VisitAddressEntryLines(book, [&](const TScannedLine &line, const TRecordFields &fields) {
    if (line.Marker.isEmpty() &&
        (KindOfRecord(line.Marker, line.Text) != kAddressKind ||
         noteLines.contains(QByteArray::fromRawData(line.Text.data(), line.Text.size()))))
      return;
    entries.push_back(SyncEntryOf(line, fields));
  });
  return entries;
}

// A sync of the book: the address book's leg and, when the account has a calendar, the
// calendar's, in one change cycle of the book under its lock.
class TSyncRun {
public:
  TSyncRun(TBookSession &session, const TSyncAccount &account, const QString &password,
           const TSyncCallbacks &callbacks)
      : session_(session), account_(account) {
    const QString book = session.BookPath;
    cards_ = std::make_unique<TSyncLeg>(
        account, password, CardDavProtocol(), CardKind(), callbacks,
        TLegTexts{QStringLiteral("Listing the address book"), QStringLiteral("Fetching cards")},
        book);
    if (!account.Calendar.isEmpty())
      notes_ = std::make_unique<TSyncLeg>(
          CalendarAccount(account), password, CalDavProtocol(), NoteKind(), callbacks,
          TLegTexts{QStringLiteral("Listing the calendar"), QStringLiteral("Fetching events")},
          book);
  }

  TSyncResult Run(std::function<TAnswer()> retry) {
    result_.Answer =
        session_.ChangeBook([this](TRecordBook &book, TAnswer &) { return ChangeBook(book); },
                            std::move(retry), [this](TAnswer &) { AfterSave(); });
    Tally();
    return std::move(result_);
  }

private:
  std::vector<TSyncLeg *> Legs() const {
    std::vector<TSyncLeg *> legs{cards_.get()};
    if (notes_)
      legs.push_back(notes_.get());
    return legs;
  }

  QString ChangeBook(TRecordBook &book) {
    bookSize_ = QFileInfo(session_.BookPath).size();
    const auto hash = [this]() -> const QByteArray & { return BookHash(); };
    // A leg that stops stops the sync: the legs after it do not start.
    std::vector<TSyncLeg *> gathered;
    for (TSyncLeg *leg : Legs()) {
      const bool got = leg->Gather(bookSize_, hash);
      // One leg's client at a time holds connections to the server.
      leg->CloseConnections();
      if (got)
        gathered.push_back(leg);
      if (leg->Error)
        break;
    }
    const QSet<QByteArray> noteLines =
        notes_ ? FrontNoteLines(book, notes_->OldState(), [this] { return FetchedNotes(); })
               : QSet<QByteArray>();
    for (TSyncLeg *leg : gathered) {
      if (leg == cards_.get()) {
        leg->Plan(CardEntries(book, noteLines));
        continue;
      }
      const bool journals =
          TakesComponent(TDavCollection{account_.Calendar, {}, account_.CalendarComponents},
                         QStringLiteral("VJOURNAL"));
      leg->Plan(NoteEntries(book, noteLines, journals, result_.Notes.UndatedKept));
    }
    std::vector<int> remove;
    for (TSyncLeg *leg : gathered) {
      const TSyncPlan &plan = leg->PlanMade();
      remove.insert(remove.end(), plan.Remove.begin(), plan.Remove.end());
      bookChanged_ = bookChanged_ || plan.BookChanges();
    }
    if (!bookChanged_)
      return QString();
    BookHash(); // of the book as it is before the change
    std::sort(remove.begin(), remove.end(), std::greater<int>());
    for (int index : remove)
      book.DeleteLine(index);
    if (cards_->Planned()) {
      const std::vector<TRecordFields> &file = cards_->PlanMade().File;
      QStringList skipped;
      FileAddressEntries(book, QList<TRecordFields>(file.begin(), file.end()), skipped);
    }
    if (notes_ && notes_->Planned())
      notesFiled_ = FileNotes(book, notes_->PlanMade().File);
    return kStepName;
  }

  // The notes the calendar's events fetched by this sync give.
  std::vector<TRecordFields> FetchedNotes() const {
    std::vector<TRecordFields> notes;
    for (const TServerItem &item : notes_->Items()) {
      if (!item.Fetched)
        continue;
      if (std::optional<TRecordFields> fields = NoteKind().FieldsOf(item.Text))
        notes.push_back(std::move(*fields));
    }
    return notes;
  }

  // The SHA-256 of the book file before the sync, worked out once.
  const QByteArray &BookHash() {
    if (bookHash_.isEmpty())
      bookHash_ = HashOfFile(session_.BookPath);
    return bookHash_;
  }

  void AfterSave() {
    // Notes the calendar brought whose time has already come count as reminded: a note synced
    // in is no missed reminder.
    try {
      if (!notesFiled_.empty())
        MarkNotesReminded(session_.BookPath, notesFiled_, QDateTime::currentDateTime());
    } catch (const TRaisedError &) {
      // A folder that takes the book but not the reminder file: the sync's states matter more.
    }
    for (TSyncLeg *leg : Legs()) {
      leg->AfterSave(bookChanged_, bookSize_, bookHash_);
      leg->CloseConnections();
    }
  }

  // The legs' counts and first failure into the result.
  void Tally() {
    if (cards_->Planned())
      static_cast<TSyncTally &>(result_) = cards_->PlanMade();
    result_.Error = cards_->Error;
    result_.NotMade = cards_->NotMade;
    result_.StateRebuilt = cards_->StateRebuilt;
    result_.SyncUndone = cards_->SyncUndone;
    if (!notes_)
      return;
    TNoteSyncResult &notes = result_.Notes;
    notes.Ran = notes_->Planned();
    if (notes.Ran)
      static_cast<TSyncTally &>(notes) = notes_->PlanMade();
    notes.NotMade = notes_->NotMade;
    notes.StateRebuilt = notes_->StateRebuilt;
    notes.SyncUndone = notes_->SyncUndone;
    if (!result_.Error)
      result_.Error = notes_->Error;
  }

  TBookSession &session_;
  const TSyncAccount account_;
  std::unique_ptr<TSyncLeg> cards_, notes_;
  qint64 bookSize_ = -1;
  QByteArray bookHash_;
  bool bookChanged_ = false;
  std::vector<QByteArray> notesFiled_;
  TSyncResult result_;
};

} // namespace

std::vector<TDavCollection> FindAddressBooks(const TSyncAccount &account, const QString &password,
                                             TDavError &error, const TSyncCallbacks &callbacks) {
  TDavClient client(DavAccountOf(account, password), CardDavProtocol());
  Configure(client, callbacks);
  return client.Discover(error);
}

std::vector<TDavCollection> FindCalendars(const TSyncAccount &account, const QString &password,
                                          TDavError &error, const TSyncCallbacks &callbacks) {
  TDavClient client(DavAccountOf(account, password), CalDavProtocol());
  Configure(client, callbacks);
  return client.Discover(error);
}

TSyncResult SyncBook(TBookSession &session, const TSyncAccount &account, const QString &password,
                     const TSyncCallbacks &callbacks, std::function<TAnswer()> retry) {
  TSyncRun run(session, account, password, callbacks);
  return run.Run(std::move(retry));
}

} // namespace kel
