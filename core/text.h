#pragma once
// Book lines are bytes. Widgets show them decoded as UTF-8 where the bytes are valid UTF-8 and
// as Latin-1 where they are not, so every byte shows as something; typed text is stored as UTF-8.

#include <QByteArray>
#include <QString>

namespace kel {

QString DecodeBytes(const QByteArray &bytes);
QByteArray EncodeText(const QString &text);

} // namespace kel
