// Search, Next and the result panel, driven through the main window: which rows are shown,
// what is picked automatically or by a click, and what becomes of the book file.

#include "records_window.h"

#include <QLabel>

#include <QDateTime>
#include <QFileInfo>

#include <QDir>

using namespace kel;
using namespace kel::test;

namespace {

QList<QByteArray> SampleLines() { return ParseLines(FixtureBytes("records_sample.txt")); }

QString Name(int k) { return QStringLiteral("C%1 Cole").arg(k, 2, 10, QLatin1Char('0')); }
QByteArray Line(int k) {
  return "3*" + Name(k).toLatin1() + "*555 00" + QByteArray::number(k).rightJustified(2, '0') +
         "********#";
}

// The template with fifteen records C01 to C15 under "1c", in that order, and a stray line
// among them that every walk skips.
QList<QByteArray> FifteenLines() {
  QList<QByteArray> lines = TemplateLines();
  QList<QByteArray> section;
  for (int k = 1; k <= 15; ++k) {
    section << Line(k);
    if (k == 7)
      section << "stray text";
  }
  const qsizetype marker = lines.indexOf("1c");
  for (qsizetype i = 0; i < section.size(); ++i)
    lines.insert(marker + 1 + i, section[i]);
  return lines;
}

QStringList Names(int from, int to) {
  QStringList names;
  for (int k = from; k <= to; ++k)
    names << Name(k);
  return names;
}

} // namespace

class TestSearchPanel : public QObject {
  Q_OBJECT

  std::unique_ptr<TRecordsWindow> w_;

  bool StartWith(const QByteArray &book) {
    w_ = std::make_unique<TRecordsWindow>();
    return w_->Start(book);
  }
  QStringList RowTexts(int n) {
    return {w_->RowLabel(n, 1)->text(), w_->RowLabel(n, 2)->text(), w_->RowLabel(n, 3)->text()};
  }
  // Makes SelectedLine a line index that no search of the sample book can give (a marker's
  // there): a whole name found in another book, where its record stands right after "1z".
  int PrimeSelectedLine() {
    QList<QByteArray> lines = SampleLines();
    const int at = static_cast<int>(lines.indexOf("1z")) + 1;
    lines.insert(at, "3*Zed Sentinel*********#");
    if (!w_->WriteBook(Serialize(lines)))
      return -1;
    w_->SearchFor(QStringLiteral("Zed Sentinel"));
    const bool primed = w_->Session().SelectedLine == at && !w_->Session().RecordSelected &&
                        !IsRecordLine(SampleLines().value(at));
    return primed && w_->WriteBook(FixtureBytes("records_sample.txt")) ? at : -1;
  }

private slots:
  void init() { QVERIFY(StartWith(FixtureBytes("records_sample.txt"))); }
  void cleanup() { w_.reset(); }

  // The table ruled on Image1, pixel for pixel, and the header.
  void panelGrid() {
    const QImage canvas =
        w_->Control<TPicture>("Image1")->Image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(canvas.size(), QSize(529, 263));
    const QRgb background = w_->Grid()->palette().color(QPalette::Base).rgb();
    QVERIFY(background != qRgb(0, 0, 0));
    int wrong = 0;
    for (int y = 0; y < canvas.height(); ++y) {
      for (int x = 0; x < canvas.width(); ++x) {
        const bool across = (y - 1) % 20 == 0 && y <= 261 && x >= 1 && x <= 528;
        const bool down =
            (x == 1 || x == 30 || x == 350 || x == 440 || x == 528) && y >= 1 && y <= 261;
        const QRgb expected = across || down ? qRgb(0, 0, 0) : background;
        if (canvas.pixel(x, y) != expected && ++wrong <= 5)
          qWarning("pixel %d,%d wrong", x, y);
      }
    }
    QCOMPARE(wrong, 0);
    TPicture *header = w_->Control<TPicture>("Image3");
    QCOMPARE(header->Image(), TPicture::WithTransparentCorner(TResultPanel::RecordPicture()));
    QVERIFY(header->isVisible());
    QCOMPARE(w_->ShownIcons(), 0);
  }

  void pictures_data() {
    QTest::addColumn<bool>("picked");
    QTest::addColumn<QList<QRgb>>("colours"); // the transparent one first
    QTest::newRow("record") << false
                            << QList<QRgb>{qRgb(192, 192, 192), qRgb(0, 128, 128), qRgb(0, 0, 128)};
    QTest::newRow("picked") << true << QList<QRgb>{qRgb(255, 255, 255), qRgb(255, 0, 0)};
  }
  void pictures() {
    QFETCH(bool, picked);
    QFETCH(QList<QRgb>, colours);
    const QImage image = (picked ? TResultPanel::PickedPicture() : TResultPanel::RecordPicture())
                             .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(15, 15));
    QCOMPARE(image.pixel(0, 14), colours.first());
    QSet<QRgb> used;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x)
        used.insert(image.pixel(x, y));
    QCOMPARE(used, QSet<QRgb>(colours.begin(), colours.end()));
    // Both show the same drawing.
    const QImage other = TResultPanel::RecordPicture().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x)
        QCOMPARE(image.pixel(x, y) == colours.first(), other.pixel(x, y) == qRgb(192, 192, 192));
  }

  void search_data() {
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("autoPicked"); // row, 0 for none
    QTest::addColumn<bool>("noKey");
    const QStringList a = {"Adam Ross", "Ann Lee"};
    const QStringList i = {"Ivy Green", "Idea"};
    QTest::newRow("first letter") << false << "a" << a << 0 << false;
    QTest::newRow("part of a name") << false << "Ann" << a << 0 << false;
    QTest::newRow("whole name") << false << "Ann Lee" << a << 2 << false;
    QTest::newRow("whole name, blanks after") << false << "Ann Lee  " << a << 2 << false;
    QTest::newRow("other letter case") << false << "ann lee" << a << 0 << false;
    QTest::newRow("capitals") << false << "ANN" << a << 0 << false;
    QTest::newRow("letter i, addresses") << false << "i" << i << 0 << false;
    QTest::newRow("letter I, notes") << true << "Idea" << i << 2 << false;
    QTest::newRow("notes of m") << true << "Meeting" << QStringList{"Meeting"} << 1 << false;
    QTest::newRow("addresses of m")
        << false << "Meeting" << QStringList{"Mark Twain"} << 0 << false;
    QTest::newRow("empty section") << false << "b" << QStringList() << 0 << false;
    QTest::newRow("empty name") << false << "" << QStringList() << 0 << true;
    QTest::newRow("leading blank") << false << " Ann" << QStringList() << 0 << true;
    QTest::newRow("digit: the front, as i") << true << "1a" << i << 0 << false;
    QTest::newRow("blanks only") << false << "  " << QStringList() << 0 << true;
  }
  void search() {
    QFETCH(bool, notes);
    QFETCH(QString, name);
    QFETCH(QStringList, shown);
    QFETCH(int, autoPicked);
    QFETCH(bool, noKey);
    const int primed = PrimeSelectedLine();
    QVERIFY(primed >= 0);
    MessageSeam::Reset();
    if (notes)
      w_->Notes();
    w_->SearchFor(name);
    QCOMPARE(w_->ShownNames(), shown);
    QCOMPARE(w_->ShownIcons(), shown.size());
    QCOMPARE(MessageSeam::Notices(), noKey ? QStringList{kNoKeyNotice} : QStringList());
    QCOMPARE(MessageSeam::Errors(), QStringList());
    for (int n = 1; n <= shown.size(); ++n)
      QCOMPARE(w_->RowPicked(n), n == autoPicked);
    QVERIFY(!w_->Session().RecordSelected);
    if (autoPicked) {
      const TPanelRow &row = w_->Session().PanelRows[static_cast<size_t>(autoPicked - 1)];
      QCOMPARE(w_->Session().SelectedLine, row.LineIndex);
      QCOMPARE(SampleLines().at(row.LineIndex), row.LineText);
      const TRecordFields fields = ReadRecordLine(row.LineText);
      for (int k = 0; k < kFieldCount; ++k)
        QCOMPARE(w_->Value(k), QString::fromUtf8(fields[static_cast<size_t>(k)]));
    } else {
      QCOMPARE(w_->Session().SelectedLine, primed);
      QCOMPARE(w_->Value(0), name);
    }
    // The book is written back as it was.
    QCOMPARE(w_->BookBytes(), FixtureBytes("records_sample.txt"));
  }

  void fifteenRecordsAndNext() {
    const QList<QByteArray> lines = FifteenLines();
    QVERIFY(w_->WriteBook(Serialize(lines)));
    w_->SearchFor(QStringLiteral("c"));
    QCOMPARE(w_->ShownNames(), Names(1, 12));
    QCOMPARE(w_->Session().ResumeLine, static_cast<int>(lines.indexOf(Line(1))));
    // A pick is dropped by Next.
    QVERIFY(w_->ClickRow(4));
    QVERIFY(w_->Session().RecordSelected);
    for (int first = 2; first <= 15; ++first) {
      w_->Next();
      QCOMPARE(w_->ShownNames(), Names(first, qMin(first + 11, 15)));
      QVERIFY(!w_->Session().RecordSelected);
    }
    const int resume = w_->Session().ResumeLine;
    QCOMPARE(resume, static_cast<int>(lines.indexOf(Line(15))));
    for (int press = 0; press < 2; ++press) {
      w_->Next();
      QCOMPARE(w_->ShownNames(), QStringList());
      QCOMPARE(w_->Session().ResumeLine, resume);
    }
    QCOMPARE(MessageSeam::Notices(), QStringList());
    QCOMPARE(w_->BookLines(), lines);
  }

  // Only the twelve shown records are compared with the typed name.
  void recordsPastTwelveNeverPicked() {
    QVERIFY(w_->WriteBook(Serialize(FifteenLines())));
    w_->SearchFor(Name(13));
    QCOMPARE(w_->ShownNames(), Names(1, 12));
    for (int n = 1; n <= 12; ++n)
      QVERIFY(!w_->RowPicked(n));
    QCOMPARE(w_->Value(1), QString());
  }

  void nextAfterEmptySearchWalksFromLineOne() {
    w_->SearchFor(QStringLiteral("b"));
    QCOMPARE(w_->ShownNames(), QStringList());
    QCOMPARE(w_->Session().ResumeLine, 0);
    w_->Next();
    QCOMPARE(w_->ShownNames(), QStringList{"Idea"});
    QCOMPARE(w_->Session().ResumeLine, 1);
  }

  void nextWithoutKey() {
    w_->SearchFor(QStringLiteral("a"));
    w_->Type(0, QStringLiteral(" a"));
    w_->Next();
    QCOMPARE(MessageSeam::Notices(), QStringList{kNoKeyNotice});
    QCOMPARE(w_->ShownIcons(), 0);
    QCOMPARE(w_->Session().ResumeLine, 3);
  }

  void rowTextsCut() {
    QList<QByteArray> lines = SampleLines();
    const QByteArray longName = "Dora " + QByteArray(35, 'x');                     // 40 characters
    const QByteArray wideName = QString(32, QChar(0x00e9)).prepend(u'D').toUtf8(); // 33 characters
    lines.insert(lines.indexOf("1d") + 1,
                 "3*" + longName + "*+49 30 1234 5678 90*12345678901234567890*#");
    lines.insert(lines.indexOf("1d") + 1, "3*Dan*******#");
    lines.insert(lines.indexOf("1d") + 1, "3*" + wideName + "*1*2*#");
    QVERIFY(w_->WriteBook(Serialize(lines)));
    w_->SearchFor(QStringLiteral("d"));
    QCOMPARE(RowTexts(1), (QStringList{QString::fromUtf8(wideName).left(30), "1", "2"}));
    QCOMPARE(RowTexts(2), (QStringList{"Dan", "", ""}));
    QCOMPARE(RowTexts(3), (QStringList{QString::fromLatin1(longName.left(30)), "+49 30 1234 56",
                                       "12345678901234"}));
    // The editor gets the whole record when picked.
    QVERIFY(w_->ClickRow(3));
    QCOMPARE(w_->Value(0), QString::fromLatin1(longName));
    // Each text stays inside its cell: the table's rules stand at client x 598, 688 and 776.
    const int rightRule[3] = {598, 688, 776};
    for (int n = 1; n <= 3; ++n) {
      const QLabel *labels[3] = {w_->RowLabel(n, 1), w_->RowLabel(n, 2), w_->RowLabel(n, 3)};
      for (int column = 0; column < 3; ++column)
        QVERIFY2(labels[column]->geometry().right() < rightRule[column],
                 qPrintable(QStringLiteral("row %1 column %2").arg(n).arg(column + 1)));
    }
  }

  void pickRows() {
    const QList<QByteArray> lines = FifteenLines();
    QVERIFY(w_->WriteBook(Serialize(lines)));
    w_->SearchFor(QStringLiteral("c"));
    QVERIFY(w_->ClickRow(12));
    QVERIFY(w_->Session().RecordSelected);
    QCOMPARE(w_->Session().SelectedLine, static_cast<int>(lines.indexOf(Line(12))));
    QCOMPARE(w_->Value(0), Name(12));
    QVERIFY(w_->ClickRow(3));
    QVERIFY(w_->ClickRow(5));
    QCOMPARE(w_->Value(0), Name(5));
    QCOMPARE(w_->Value(1), QStringLiteral("555 0005"));
    QCOMPARE(w_->Session().SelectedLine, static_cast<int>(lines.indexOf(Line(5))));
    for (int n = 1; n <= 12; ++n)
      QCOMPARE(w_->RowPicked(n), n == 3 || n == 5 || n == 12);
    // Row 1 also picks on a double click.
    QTest::mouseDClick(w_->Icon(1), Qt::LeftButton);
    QCOMPARE(w_->Value(0), Name(1));
    QVERIFY(w_->RowPicked(1));
    // A click on a row's text picks it as its icon does; a double click on row 1's text too.
    QTest::mouseClick(w_->RowLabel(7, 2), Qt::LeftButton);
    QCOMPARE(w_->Value(0), Name(7));
    QVERIFY(w_->RowPicked(7));
    QCOMPARE(w_->Session().SelectedLine, static_cast<int>(lines.indexOf(Line(7))));
    QTest::mouseClick(w_->RowLabel(9, 1), Qt::LeftButton);
    QCOMPARE(w_->Value(0), Name(9));
    w_->Next(); // drops the pick; row 1 now shows the second record
    QVERIFY(!w_->Session().RecordSelected);
    QTest::mouseDClick(w_->RowLabel(1, 1), Qt::LeftButton);
    QCOMPARE(w_->Value(0), Name(2));
    QVERIFY(w_->Session().RecordSelected);
  }

  // A value half typed into row 0 does not come back over the picked record's name.
  void pickWhileTyping() {
    w_->SearchFor(QStringLiteral("a"));
    w_->Type(0, QStringLiteral("Half typ"), true);
    QVERIFY(w_->ClickRow(2));
    QCOMPARE(w_->Value(0), QStringLiteral("Ann Lee"));
    w_->Grid()->setCurrentCell(3, kValueColumn);
    QCOMPARE(w_->Value(0), QStringLiteral("Ann Lee"));
  }

  // The last section of a hand-made book is not closed: its rows are shown and stay pickable,
  // the walk fails at the end of the book, and nothing is written.
  void unclosedLastSection() {
    const QByteArray unclosed = FixtureBytes("records_unclosed.txt");
    QVERIFY(w_->WriteBook(unclosed));
    w_->SearchFor(QStringLiteral("b"));
    QCOMPARE(MessageSeam::Errors(), QStringList{"List index out of bounds (5)."});
    QCOMPARE(w_->ShownNames(), (QStringList{"Bob Stone", "Bea Long"}));
    QCOMPARE(w_->BookBytes(), unclosed);
    QVERIFY(w_->ClickRow(2));
    QCOMPARE(w_->Value(1), QStringLiteral("555 0505"));
    w_->Delete();
    QCOMPARE(w_->BookBytes(), QByteArray("1a\r\n3*Ann Lee*555 0101********#\r\n1b\r\n"
                                         "3*Bob Stone*555 0404********#\r\n"));
  }

  // Search and Next change nothing, so they never write the book: its LF line ends stay and
  // the file is not touched.
  void searchAndNextNeverWrite() {
    const QByteArray unclosed = FixtureBytes("records_unclosed.txt");
    QVERIFY(w_->WriteBook(unclosed));
    const QDateTime written = QFileInfo(w_->BookPath()).lastModified();
    w_->SearchFor(QStringLiteral("a"));
    QCOMPARE(w_->ShownNames(), QStringList{"Ann Lee"});
    w_->Button("Button10")->click();
    QCOMPARE(MessageSeam::Errors(), QStringList());
    QCOMPARE(w_->BookBytes(), unclosed);
    QCOMPARE(QFileInfo(w_->BookPath()).lastModified(), written);
  }

  // A search that cannot load the book leaves the old rows on screen, but they cannot be picked.
  void missingBookFile() {
    w_->SearchFor(QStringLiteral("a"));
    QVERIFY(QFile::remove(w_->BookPath()));
    w_->Type(0, QStringLiteral("m"));
    w_->Search();
    QCOMPARE(MessageSeam::Errors(),
             QStringList{"Cannot open file " + QDir::toNativeSeparators(w_->BookPath()) + "."});
    QCOMPARE(w_->ShownNames(), (QStringList{"Adam Ross", "Ann Lee"}));
    QVERIFY(w_->ClickRow(2));
    QVERIFY(!w_->Session().RecordSelected);
    QCOMPARE(w_->Value(0), QStringLiteral("m"));
    QVERIFY(!w_->RowPicked(2));
    QVERIFY(!QFile::exists(w_->BookPath()));
  }

  // What a pick leaves behind: the editor's values, the session's pick, the picked icons.
  QStringList PickState() {
    const TBookSession &session = w_->Session();
    QStringList state = w_->Values();
    state << QString::number(session.RecordSelected) << QString::number(session.SelectedLine)
          << QString::number(session.ResumeLine);
    for (int n = 1; n <= kPanelRows; ++n)
      state << QString::number(w_->RowPicked(n));
    return state;
  }

  // Return, Enter and Space on the highlighted row pick it exactly as a click on its icon.
  void keyPicksHighlightedRow_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Enter") << Qt::Key_Enter;
    QTest::newRow("Space") << Qt::Key_Space;
  }
  void keyPicksHighlightedRow() {
    QFETCH(Qt::Key, key);
    const QByteArray book = Serialize(FifteenLines());
    QVERIFY(w_->WriteBook(book));
    w_->SearchFor(QStringLiteral("c"));
    QVERIFY(w_->ClickRow(5));
    QVERIFY(w_->ClickRow(2));
    const QStringList byClick = PickState();

    QVERIFY(StartWith(book));
    w_->SearchFor(QStringLiteral("c"));
    QVERIFY(w_->ClickRow(5));
    QVERIFY(w_->TabToPanel());
    w_->Press(Qt::Key_Down);
    QCOMPARE(w_->Value(0), Name(5)); // moving the highlight picks nothing
    w_->Press(key);
    QCOMPARE(PickState(), byClick);
    QCOMPARE(w_->Value(0), Name(2));
    QCOMPARE(w_->BookBytes(), book);
  }

  // Up and Down stay on the filled rows; the highlight shows only while the panel has the focus
  // and leaves the panel as it was when the focus goes.
  void highlightFollowsKeysAndFocus() {
    w_->SearchFor(QStringLiteral("a"));
    QCOMPARE(w_->ShownIcons(), 2);
    QVERIFY(w_->ClickRow(2));
    QWidget *client = w_->Control<QWidget>("Client");
    const auto look = [client] { return client->grab(QRect(248, 160, 529, 263)).toImage(); };
    const QImage unfocused = look();
    QVERIFY(w_->TabToPanel());
    const QImage onRow1 = look();
    QVERIFY(onRow1 != unfocused);
    w_->Press(Qt::Key_Up);
    QCOMPARE(look(), onRow1);
    w_->Press(Qt::Key_Down);
    const QImage onRow2 = look();
    QVERIFY(onRow2 != onRow1 && onRow2 != unfocused);
    w_->Press(Qt::Key_Down); // row 3 is empty
    QCOMPARE(look(), onRow2);
    w_->Press(Qt::Key_Return);
    QCOMPARE(w_->Value(0), QStringLiteral("Ann Lee"));
    QTest::keyClick(w_->Panel(), Qt::Key_Tab);
    QVERIFY(!w_->Panel()->hasFocus());
    QCOMPARE(look(), unfocused);
  }

  // Page Down runs Next, Page Up a fresh Search from the section's first record.
  void pageKeys() {
    QVERIFY(w_->WriteBook(Serialize(FifteenLines())));
    w_->SearchFor(QStringLiteral("c"));
    QVERIFY(w_->ClickRow(4));
    QVERIFY(w_->TabToPanel());
    w_->Press(Qt::Key_PageDown);
    QCOMPARE(w_->ShownNames(), Names(2, 13));
    QVERIFY(!w_->Session().RecordSelected);
    w_->Press(Qt::Key_PageDown);
    QCOMPARE(w_->ShownNames(), Names(3, 14));
    w_->Press(Qt::Key_PageUp);
    QCOMPARE(w_->ShownNames(), Names(1, 12));
    QVERIFY(w_->Panel()->hasFocus());
    QCOMPARE(MessageSeam::Notices(), QStringList());
  }

  void activationEmptiesPanel() {
    w_->Notes();
    w_->SearchFor(QStringLiteral("Meeting"));
    QCOMPARE(w_->ShownIcons(), 1);
    w_->Reactivate();
    QCOMPARE(w_->ShownIcons(), 0);
    for (int n = 1; n <= kPanelRows; ++n)
      QCOMPARE(RowTexts(n), (QStringList{"", "", ""}));
    QCOMPARE(w_->Control<QLabel>("Label3")->text(), QStringLiteral("        Title"));
    QCOMPARE(w_->Control<QLabel>("Label48")->text(), QStringLiteral("Home. Fhone"));
    QVERIFY(w_->Control<TPicture>("Image3")->isVisible());
    QCOMPARE(w_->Value(0), QStringLiteral("Meeting"));
  }
};

QTEST_MAIN(TestSearchPanel)
#include "tst_search_panel.moc"
