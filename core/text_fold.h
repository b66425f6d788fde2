#pragma once
// The folded form of text that find and filing compare: case folded (Cyrillic and Greek too),
// accents dropped (decomposed, combining marks left out) and the Latin letters that do not
// decompose spelled as usual (ø o, æ ae, œ oe, ß ss, ł l, đ/ð d, þ th, ı i). "Dvořák" folds to
// "dvorak", "Søren" to "soren", "Ægir" to "aegir". ASCII folds to lowercase ASCII and nothing
// else folds to ASCII letters except through the rules above.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace kel {

QString FoldText(QStringView text);
// The folded form of book bytes, read as the window shows them (UTF-8, else Latin-1).
QString FoldBytes(const QByteArray &bytes);
// The letter a to z a name is filed under: the first letter of its folded form after leading
// blanks, when that is a to z; 0 otherwise (other scripts, digits, signs, an empty name).
char FilingLetter(QStringView name);

} // namespace kel
