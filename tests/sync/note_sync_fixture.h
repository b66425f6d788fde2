#pragma once
// The fixture of the note sync tests: the card sync's fixture (a book, Radicale with an address
// book) with a calendar chosen on one of three servers: Radicale with a calendar of events only
// ("radicale-events"), Radicale with one of events and journals ("radicale-journals"), or
// Xandikos, whose calendars take every component ("xandikos", its own address book beside).
// The calendar's side is seen through a client of its own.

#include "book/record_line.h"
#include "sync/caldav_protocol.h"
#include "sync/carddav_protocol.h"
#include "sync/dav_client.h"
#include "sync/ical_note.h"
#include "sync/sync_engine.h"
#include "tests/support/files.h"
#include "tests/support/records.h"
#include "tests/support/sync_fixture.h"
#include "tests/support/xandikos.h"
#include "tests/sync/ical_objects.h"

#include <QHash>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <map>

namespace kel::test {

class TNoteSyncFixture : public TSyncFixture {
protected:
  std::unique_ptr<TXandikos> xandikos_;
  QUrl calendar_;
  bool ready_ = false; // StartNotes came through: neither skipped nor failed

  // Berlin time, which the objects of ical_objects.h are written for.
  static void UseBerlinTime() {
    qputenv("TZ", "Europe/Berlin");
    tzset();
  }

  // A book of the records (address entries) and notes given, and a calendar chosen on the
  // server named (as the rows name them), found through discovery with its components.
  void StartNotes(const QString &kind, const QList<QByteArray> &records,
                  const QList<TRecordFields> &notes = {}) {
    ready_ = false;
    if (!TRadicale::Installed())
      QSKIP("Radicale is not installed (scripts/test installs it)");
    Start(records);
    if (QTest::currentTestFailed())
      return;
    if (kind == "xandikos") {
      if (!TXandikos::Installed())
        QSKIP("Xandikos is not installed (scripts/test installs it)");
      xandikos_ = std::make_unique<TXandikos>();
      QVERIFY2(xandikos_->Start(), qPrintable(xandikos_->Error()));
      account_.Server = xandikos_->Url();
      account_.Collection = xandikos_->Url().resolved(QUrl("/ann/contacts/addressbook/"));
      calendar_ = xandikos_->CalendarUrl("calendar");
    } else {
      const QStringList components =
          kind == "radicale-events" ? QStringList{"VEVENT"} : QStringList{"VEVENT", "VJOURNAL"};
      QVERIFY2(server_->MakeCalendar("notes", "Notes", components), qPrintable(server_->Error()));
      calendar_ = server_->CalendarUrl("notes");
    }
    TDavError error;
    for (const TDavCollection &found : FindCalendars(account_, password_, error)) {
      if (found.Url == calendar_)
        account_.CalendarComponents = found.Components;
    }
    QVERIFY2(!error, qPrintable(error.Message));
    QVERIFY(!account_.CalendarComponents.isEmpty());
    account_.Calendar = calendar_;
    account_.CalendarChosen = true;
    session_->RecordKind = kNoteKind;
    for (const TRecordFields &note : notes)
      QCOMPARE(session_->AddRecord(note).Error, QString());
    session_->RecordKind = kAddressKind;
    ready_ = true;
  }

  bool Journals() const { return account_.CalendarComponents.contains("VJOURNAL"); }
  QString NoteState() const { return StatePath(BookFile(), CalendarAccount(account_)); }

  TDavClient DavClient(const TDavProtocol &protocol) const {
    TDavAccount account;
    account.Server = account_.Server;
    account.User = account_.User;
    account.Password = password_;
    return TDavClient(account, protocol);
  }

  // The calendar's objects: href -> the object as fetched (with its ETag).
  QHash<QString, TDavResource> Events() {
    TDavClient client = DavClient(CalDavProtocol());
    TDavError error;
    QByteArray token;
    QStringList hrefs;
    for (const TDavItem &item : client.List(calendar_, token, error))
      hrefs << item.Href;
    QHash<QString, TDavResource> objects;
    if (!error) {
      for (TDavResource &object : client.Fetch(calendar_, hrefs, error))
        objects.insert(object.Href, std::move(object));
    }
    if (error)
      qWarning("listing the calendar: %s", qPrintable(error.Message));
    return objects;
  }
  // href -> ETag: what a put changes.
  QHash<QString, QByteArray> EventTags() {
    QHash<QString, QByteArray> tags;
    for (const TDavResource &object : Events())
      tags.insert(object.Href, object.ETag);
    return tags;
  }
  // The notes the calendar's objects give, as record lines, sorted.
  QList<QByteArray> ServerNotes() {
    QList<QByteArray> lines;
    for (const TDavResource &object : Events()) {
      if (const std::optional<TNoteObject> note = ReadNoteObject(object.Data))
        lines << MakeRecordLine(note->Fields);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // The number of cards in the account's address book.
  qsizetype CardCount() {
    TDavClient client = DavClient(CardDavProtocol());
    TDavError error;
    QByteArray token;
    const qsizetype count = qsizetype(client.List(account_.Collection, token, error).size());
    return error ? -1 : count;
  }

  QString PutEvent(const QString &name, const QByteArray &object) {
    TDavClient client = DavClient(CalDavProtocol());
    TDavError error;
    const QString href = calendar_.path() + name;
    client.Put(href, object, {}, error);
    if (error)
      qWarning("put %s: %s", qPrintable(name), qPrintable(error.Message));
    return error ? QString() : href;
  }
  QString EventOf(const QByteArray &title) {
    for (const TDavResource &object : Events()) {
      const std::optional<TNoteObject> note = ReadNoteObject(object.Data);
      if (note && note->Fields[0] == title)
        return object.Href;
    }
    return QString();
  }
  // Changes an object on the server as a phone would: its bytes replaced, put with its ETag.
  void ChangeEvent(const QByteArray &title, const QList<std::pair<QByteArray, QByteArray>> &edits) {
    const TDavResource object = Events().value(EventOf(title));
    QVERIFY2(!object.Href.isEmpty(), title.constData());
    QByteArray data = object.Data;
    for (const auto &[from, to] : edits) {
      QVERIFY2(data.contains(from), data.constData());
      data.replace(from, to);
    }
    TDavClient client = DavClient(CalDavProtocol());
    TDavError error;
    client.Put(object.Href, data, object.ETag, error);
    QVERIFY2(!error, qPrintable(error.Message));
  }
  void DeleteEvent(const QByteArray &title) {
    const QString href = EventOf(title);
    QVERIFY2(!href.isEmpty(), title.constData());
    TDavClient client = DavClient(CalDavProtocol());
    TDavError error;
    QVERIFY2(client.Delete(href, {}, error), qPrintable(error.Message));
  }

  // A sync during which the server stops once the step named what (its progress text) has
  // done count items.
  TSyncResult SyncStoppedAt(const QString &what, qint64 count, bool &stopped) {
    TSyncCallbacks callbacks;
    callbacks.Progress = [&](const QString &step, qint64 done, qint64) {
      if (!stopped && step.startsWith(what) && done >= count) {
        stopped = true;
        server_->Stop();
      }
    };
    return Sync(callbacks);
  }
};

// The record line of a note as the book files it.
inline QByteArray NoteLine(const QByteArrayList &values) {
  return MakeRecordLine(FiledNote(Fields(values)));
}

} // namespace kel::test
