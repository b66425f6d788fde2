// The folded form find and filing compare, and the letter a name is filed under.

#include "core/text_fold.h"

#include <QTest>

using kel::FilingLetter;
using kel::FoldText;

// Feeds table rows to FoldText and FilingLetter and compares each result exactly. Qt Test runs a
// slot named with _data before the test of the same name and then calls that test once per row, so
// a new case needs only a new row. FilingLetter must give a lowercase Latin letter, or a zero char
// when the name has none to file under.
class TTextFold : public QObject {
  Q_OBJECT

private slots:
  void Folds_data();
  void Folds();
  void FilingLetters_data();
  void FilingLetters();
};

void TTextFold::Folds_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("folded");
  QTest::newRow("ascii") << "Ann LEE 555-0101"
                         << "ann lee 555-0101";
  QTest::newRow("czech") << u"Dvořák"_qs << "dvorak";
  QTest::newRow("danish o") << u"SØREN"_qs << "soren";
  QTest::newRow("ae") << u"Ægir"_qs << "aegir";
  QTest::newRow("oe") << u"Œuvre"_qs << "oeuvre";
  // One letter may fold to two, so folded text can be longer than its source. The small and the
  // capital sharp s both give ss.
  QTest::newRow("sharp s") << u"Straße STRAẞE"_qs << "strasse strasse";
  QTest::newRow("polish l") << u"Łukasz"_qs << "lukasz";
  QTest::newRow("d stroke, eth") << u"Đorđe Ðóra"_qs << "dorde dora";
  QTest::newRow("thorn") << u"Þór"_qs << "thor";
  QTest::newRow("dotless and dotted i") << u"ılık İzmir"_qs << "ilik izmir";
  QTest::newRow("cyrillic") << u"ИВАН Ёлкин"_qs << u"иван елкин"_qs;
  // Final and inner sigma fold to the same letter, so a word compares equal wherever the sigma
  // stands in it.
  QTest::newRow("greek final sigma") << u"ΟΔΥΣΣΕΥΣ Σωκράτης"_qs << u"οδυσσευσ σωκρατησ"_qs;
  QTest::newRow("ligature, full width") << u"ﬁle Ａ１"_qs << "file a1";
  // The u and its combining mark are two characters here and still fold to one plain u.
  QTest::newRow("decomposed input") << u"Mu\u0308ller"_qs << "muller";
  QTest::newRow("han stays") << u"王小明"_qs << u"王小明"_qs;
  QTest::newRow("beyond the basic plane") << u"𝐀b"_qs << "ab";
}

void TTextFold::Folds() {
  QFETCH(QString, text);
  QFETCH(QString, folded);
  QCOMPARE(FoldText(text), folded);
}

void TTextFold::FilingLetters_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<char>("letter");
  QTest::newRow("plain") << "Ann" << 'a';
  QTest::newRow("capital") << "Zed" << 'z';
  QTest::newRow("umlaut") << u"Ölund"_qs << 'o';
  QTest::newRow("stroke") << u"Łukasz"_qs << 'l';
  QTest::newRow("ligature") << u"Ærø"_qs << 'a';
  QTest::newRow("eth") << u"Ðan"_qs << 'd';
  QTest::newRow("thorn") << u"Þóra"_qs << 't';
  QTest::newRow("decomposed") << u"E\u0301mile"_qs << 'e';
  QTest::newRow("leading blanks") << "   Bo" << 'b';
  // From here down the rows expect the zero char: other scripts, digits, signs and blanks have no
  // Latin letter.
  QTest::newRow("cyrillic") << u"Иван"_qs << char(0);
  QTest::newRow("han") << u"王"_qs << char(0);
  QTest::newRow("digit") << "007" << char(0);
  QTest::newRow("sign") << "#tag" << char(0);
  QTest::newRow("blanks only") << "   " << char(0);
  QTest::newRow("empty") << "" << char(0);
}

void TTextFold::FilingLetters() {
  QFETCH(QString, name);
  QFETCH(char, letter);
  QCOMPARE(FilingLetter(name), letter);
}

QTEST_GUILESS_MAIN(TTextFold)
#include "tst_text_fold.moc"
