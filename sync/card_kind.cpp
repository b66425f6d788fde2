/*
 * Adapts the functions of the card reader and the card merge to the TItemKind interface. Each
 * override hands its arguments straight on and keeps no state, so CardKind can serve all callers
 * with one instance.
 */
#include "sync/card_kind.h"

#include "sync/card_merge.h"

namespace kel {

TRecordFields TCardKind::Filed(const TRecordFields &fields) const { return FiledFields(fields); }

std::optional<TRecordFields> TCardKind::FieldsOf(const QByteArray &item, QString *why) const {
  return FieldsOfCard(item, why);
}

QString TCardKind::UidOf(const QByteArray &item) const { return UidOfCard(item); }

QByteArray TCardKind::NewItem(const TRecordFields &fields, const QString &uid) const {
  return NewCard(fields, uid);
}

QByteArray TCardKind::Merge(const QByteArray &agreed, const TRecordFields &fields) const {
  return MergeIntoCard(agreed, fields);
}

QString TCardKind::HrefName(const QString &uid) const { return HrefNameOfUid(uid); }

bool TCardKind::SameEntry(const TRecordFields &a, const TRecordFields &b) const {
  // Without kel:: the name would find this member itself and recurse without end.
  return kel::SameEntry(a, b);
}

const TItemKind &CardKind() {
  static const TCardKind kind;
  return kind;
}

} // namespace kel
