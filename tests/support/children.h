#pragma once
// Finds a window's controls the way the user names them: by the component name each control
// carries (Button6, StringGrid1, Label48, Image4, Timer1, Exit1). A name the window does not
// hold stops the program with the name, so a renamed control fails loudly, not as a null
// pointer somewhere later.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace kel::test {

template <class W> W *Child(QObject &form, const QString &name) {
  W *child = form.findChild<W *>(name);
  if (!child) {
    std::fprintf(stderr, "%s holds no %s named %s\n", qPrintable(form.objectName()),
                 W::staticMetaObject.className(), qPrintable(name));
    std::abort();
  }
  return child;
}

template <class W> W *Child(QObject &form, const char *name) {
  return Child<W>(form, QString::fromLatin1(name));
}

// Numbered controls: Child<QLabel>(form, "Label", 23) is Label23.
template <class W> W *Child(QObject &form, const char *prefix, int number) {
  return Child<W>(form, QString::fromLatin1(prefix) + QString::number(number));
}

} // namespace kel::test
