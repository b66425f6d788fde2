/*
 * Lets the sync rules handle calendar notes through the general item kind, by handing each call to
 * the functions that read, build, merge and compare note objects. It holds no data, so one shared
 * instance serves all callers.
 */
#include "sync/note_kind.h"

#include "sync/ical_merge.h"
#include "sync/ical_note.h"

namespace kel {

TRecordFields TNoteKind::Filed(const TRecordFields &fields) const { return FiledNote(fields); }

std::optional<TRecordFields> TNoteKind::FieldsOf(const QByteArray &item, QString *why) const {
  const std::optional<TNoteObject> read = ReadNoteObject(item, why);
  return read ? std::optional<TRecordFields>(read->Fields) : std::nullopt;
}

std::optional<TRecordFields> TNoteKind::ReadItem(const QByteArray &item, QString *why,
                                                 bool &holdsMore) const {
  const std::optional<TNoteObject> read = ReadNoteObject(item, why);
  // Set on failure too: an item that cannot be read gives false along with nullopt, so the
  // caller's variable never keeps an older value.
  holdsMore = read && read->MoreLines > 0;
  return read ? std::optional<TRecordFields>(read->Fields) : std::nullopt;
}

QString TNoteKind::UidOf(const QByteArray &item) const { return UidOfNoteObject(item); }

QByteArray TNoteKind::NewItem(const TRecordFields &fields, const QString &uid) const {
  return NewNoteObject(fields, uid);
}

QByteArray TNoteKind::Merge(const QByteArray &agreed, const TRecordFields &fields) const {
  return MergeIntoNoteObject(agreed, fields);
}

QString TNoteKind::HrefName(const QString &uid) const { return HrefNameOfNote(uid); }

bool TNoteKind::SameEntry(const TRecordFields &a, const TRecordFields &b) const {
  return SameNote(a, b);
}

const TItemKind &NoteKind() {
  // Built on the first call and kept to the program's end, so references to it may be held freely.
  static const TNoteKind kind;
  return kind;
}

} // namespace kel
