#pragma once
// A device whose writes fail after a budget of bytes, to show what a writer does with a full
// or failing disk: the write that would pass the budget fails (-1) or, as a short write, takes
// the bytes that still fit and says so; every write after it fails. The bytes taken go on to a
// target device when one is given (a file being saved), else into the buffer.

#include <QBuffer>

#include <utility>

namespace kel::test {

class TFailDevice : public QBuffer {
public:
  enum class TFailure { fdError, fdShortWrite };

  TFailDevice(qint64 budget, TFailure failure, QIODevice *target = nullptr)
      : budget_(budget), failure_(failure), target_(target) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  }

  int Writes() const { return writes_; }     // writes taken in full
  int Failures() const { return failures_; } // writes that failed or fell short

protected:
  qint64 writeData(const char *data, qint64 size) override {
    if (size <= budget_) {
      budget_ -= size;
      ++writes_;
      return Pass(data, size);
    }
    ++failures_;
    setErrorString(QStringLiteral("the device is full"));
    if (failure_ == TFailure::fdError || budget_ == 0) {
      budget_ = 0;
      return -1;
    }
    const qint64 taken = std::exchange(budget_, 0);
    return Pass(data, taken);
  }

private:
  qint64 Pass(const char *data, qint64 size) {
    return target_ ? target_->write(data, size) : QBuffer::writeData(data, size);
  }

  qint64 budget_;
  TFailure failure_;
  QIODevice *target_;
  int writes_ = 0;
  int failures_ = 0;
};

} // namespace kel::test
