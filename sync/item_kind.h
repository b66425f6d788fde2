#pragma once
// An item kind: what the sync knows of the content of the items a DAV collection holds (the
// cards of an address book; later the events of a calendar), behind one small interface that
// the rules, the state and the engine take, so that another kind plugs in beside cards without
// a second engine. An item is the bytes of one resource of the collection; a record of the book
// stands for it with its fields. What the protocol asks for and which media type it sends are
// the DAV layer's, not the kind's.

#include "book/record_line.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kel {

class TItemKind {
public:
  virtual ~TItemKind() = default;

  // The fields as the book files them when they come from an item: the form in which entries
  // and items are compared. Filing filed fields changes nothing.
  virtual TRecordFields Filed(const TRecordFields &fields) const = 0;
  // The fields the item gives, filed; none when its bytes hold no item the book can file, with
  // a one-line reason in why.
  virtual std::optional<TRecordFields> FieldsOf(const QByteArray &item,
                                                QString *why = nullptr) const = 0;
  // FieldsOf, and whether the item holds more than a record takes (kept on the server only).
  virtual std::optional<TRecordFields> ReadItem(const QByteArray &item, QString *why,
                                                bool &holdsMore) const {
    holdsMore = false;
    return FieldsOf(item, why);
  }
  // The item's UID; empty when it has none.
  virtual QString UidOf(const QByteArray &item) const = 0;
  // A new item for a record's fields, with the UID (none for an empty one).
  virtual QByteArray NewItem(const TRecordFields &fields, const QString &uid) const = 0;
  // The record's fields put into the item both sides last agreed on, changing only what the
  // fields changed, so that what the item holds beyond them survives; always
  // FieldsOf(Merge(agreed, fields)) == Filed(fields) for fields with a title.
  virtual QByteArray Merge(const QByteArray &agreed, const TRecordFields &fields) const = 0;
  // The last path segment of a new item's href, for its UID.
  virtual QString HrefName(const QString &uid) const = 0;
  // Whether two records hold the same content, for pairing records with items where the state
  // holds no pair for them.
  virtual bool SameEntry(const TRecordFields &a, const TRecordFields &b) const = 0;
};

// A fresh UID for a new item: a random UUID in lower case, without braces.
QString NewUid();

} // namespace kel
