#pragma once
// The one error type the program raises: a failing file open or create, a list index outside
// the book, a date out of range. Every event handler runs through Guarded(), which catches it
// and shows the error box; the program then goes on.

#include <QString>
#include <exception>
#include <string>

namespace kel {

class TRaisedError : public std::exception {
public:
  explicit TRaisedError(QString text) : text_(std::move(text)), utf8_(text_.toStdString()) {}
  const QString &text() const noexcept { return text_; }
  const char *what() const noexcept override { return utf8_.c_str(); }

private:
  QString text_;
  std::string utf8_;
};

[[noreturn]] inline void RaiseError(const QString &text) { throw TRaisedError(text); }

} // namespace kel
