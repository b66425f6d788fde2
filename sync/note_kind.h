#pragma once
// The note kind: the events and journals of a CalDAV calendar as the book's notes, read as
// ical_note.h reads an object and changed by the note merge (ical_merge.h).

#include "sync/item_kind.h"

namespace kel {

class TNoteKind final : public TItemKind {
public:
  TRecordFields Filed(const TRecordFields &fields) const override;
  std::optional<TRecordFields> FieldsOf(const QByteArray &item,
                                        QString *why = nullptr) const override;
  std::optional<TRecordFields> ReadItem(const QByteArray &item, QString *why,
                                        bool &holdsMore) const override;
  QString UidOf(const QByteArray &item) const override;
  QByteArray NewItem(const TRecordFields &fields, const QString &uid) const override;
  QByteArray Merge(const QByteArray &agreed, const TRecordFields &fields) const override;
  QString HrefName(const QString &uid) const override;
  bool SameEntry(const TRecordFields &a, const TRecordFields &b) const override;
};

// The note kind the sync of notes takes.
const TItemKind &NoteKind();

} // namespace kel
