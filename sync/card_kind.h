#pragma once
// The card kind: the vCards of a CardDAV address book as the book's address entries, read as
// the import reads a card (card_fields.h) and changed by the card merge (card_merge.h).

#include "sync/item_kind.h"

namespace kel {

class TCardKind final : public TItemKind {
public:
  TRecordFields Filed(const TRecordFields &fields) const override;
  std::optional<TRecordFields> FieldsOf(const QByteArray &item,
                                        QString *why = nullptr) const override;
  QString UidOf(const QByteArray &item) const override;
  QByteArray NewItem(const TRecordFields &fields, const QString &uid) const override;
  QByteArray Merge(const QByteArray &agreed, const TRecordFields &fields) const override;
  QString HrefName(const QString &uid) const override;
  bool SameEntry(const TRecordFields &a, const TRecordFields &b) const override;
};

// The card kind the sync of address entries takes.
const TItemKind &CardKind();

} // namespace kel
