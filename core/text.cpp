#include "core/text.h"

#include <QStringDecoder>

namespace kel {

QString DecodeBytes(const QByteArray &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError())
    return QString::fromLatin1(bytes);
  return text;
}

QByteArray EncodeText(const QString &text) { return text.toUtf8(); }

} // namespace kel
