// The message, question and error boxes are at least as wide as their caption needs in a
// window manager's title bar, however short their text.

#include "ui/messages.h"

#include <QMessageBox>
#include <QtTest>

using namespace kel;

class TstMessages : public QObject {
  Q_OBJECT

private slots:
  void boxFitsCaption_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    const QString title = QString::fromLatin1(kAppTitle);
    QTest::newRow("notice") << "notice" << title;
    QTest::newRow("error") << "error" << title;
    QTest::newRow("question") << "question" << title;
    QTest::newRow("question, long caption")
        << "question" << QStringLiteral("Restore from Backup: the book in use is replaced");
  }
  void boxFitsCaption() {
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    const QString text = QStringLiteral("x");
    std::unique_ptr<QMessageBox> box = kind == QLatin1String("notice") ? MakeNoticeBox(text)
                                       : kind == QLatin1String("error")
                                           ? MakeErrorBox(text)
                                           : MakeQuestionBox(text, caption);
    QCOMPARE(box->windowTitle(), caption);
    box->show(); // not modal: no loop to leave
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const int needed = CaptionNeededWidth(caption);
    QVERIFY2(box->width() >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
    // A window manager such as openbox needs about 196 pixels for the program's title.
    if (caption == QString::fromLatin1(kAppTitle))
      QVERIFY2(box->width() >= 196, qPrintable(QString::number(box->width())));
    box->close();
  }
};

QTEST_MAIN(TstMessages)
#include "tst_messages.moc"
