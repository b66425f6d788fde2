#pragma once
// The real main window over a temporary data folder, started as the program starts it, for the
// window tests: messages go to the seam (no modal loop ever opens), the program's end is
// replaced, and the window is created, shown and activated.

#include "about/about_box.h"
#include "app/window_wiring.h"
#include "organizer/main_window.h"
#include "tests/support/children.h"
#include "tests/support/files.h"
#include "ui/activation.h"
#include "ui/messages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace kel::test {

// A caption as the user reads it: the mnemonic's "&" only underlines its letter.
inline QString Caption(QString text) { return text.remove(QLatin1Char('&')); }

// How TMainWindowFixture::Open starts the window.
struct TOpenOptions {
  bool AboutBox = false;    // the About box is created and shown first, as at start
  bool WaitExposed = false; // the window is on screen before it is activated
};

class TMainWindowFixture {
public:
  TMainWindowFixture() = default;
  TMainWindowFixture(const TMainWindowFixture &) = delete;
  TMainWindowFixture &operator=(const TMainWindowFixture &) = delete;
  ~TMainWindowFixture() { Close(); }

  // Messages go to the seam, emptied; a fresh temporary folder becomes the data folder; the
  // program's end does endProgram instead. False when no temporary folder can be made.
  bool Prepare(std::function<void()> endProgram = [] {}) {
    MessageSeam::Enable();
    MessageSeam::Reset();
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid())
      return false;
    endProgram_ = std::move(endProgram);
    return true;
  }

  // The program's start: the main window is created and shown (after the About box, if asked
  // for), then activated. False when the window did not come on screen.
  bool Open(TOpenOptions options = {}) {
    form_ = std::make_unique<TForm3>(dir_->path());
    Form3 = form_.get();
    QObject::connect(form_.get(), &TForm3::Ended, form_.get(), [this] { endProgram_(); });
    ConnectWindows(*form_, {});
    if (options.AboutBox) {
      about_ = std::make_unique<TForm2>();
      Form2 = about_.get();
      about_->show();
    }
    form_->show();
    if (options.WaitExposed && !QTest::qWaitForWindowExposed(form_.get()))
      return false;
    TActivationTracker::Instance().WindowActivated(form_.get());
    return true;
  }

  // Destroys the windows; the data folder stays until the fixture goes.
  void Close() {
    if (other_)
      TActivationTracker::Instance().Unregister(other_.get());
    other_.reset();
    if (about_ && Form2 == about_.get())
      Form2 = nullptr;
    about_.reset();
    form_.reset();
  }

  TForm3 &Form() { return *form_; }
  // The book session's state behind the window, read-only.
  const TBookSession &Session() const { return form_->Session(); }
  // A control of the main window by its component name (Button6, StringGrid1, Exit1 ...).
  template <class W> W *Control(const char *name) { return Child<W>(*form_, name); }
  template <class W> W *Control(const char *prefix, int number) {
    return Child<W>(*form_, prefix, number);
  }
  TForm2 *AboutBox() { return about_.get(); }
  QString DataDir() const { return dir_->path(); }
  QString DataPath(const QString &name) const { return dir_->filePath(name); }

  // A registered form of the program other than the main window (it stands in for the game
  // window), made on first use.
  QWidget *OtherForm() {
    if (!other_) {
      other_ = std::make_unique<QWidget>();
      TActivationTracker::Instance().Register(other_.get(), [] {});
    }
    return other_.get();
  }
  // Another form becomes active, then the main window again (a trip to the game window).
  void Reactivate() {
    TActivationTracker::Instance().WindowActivated(OtherForm());
    TActivationTracker::Instance().WindowActivated(form_.get());
  }

private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::function<void()> endProgram_ = [] {};
  std::unique_ptr<QWidget> other_;
  std::unique_ptr<TForm2> about_;
  std::unique_ptr<TForm3> form_;
};

} // namespace kel::test
