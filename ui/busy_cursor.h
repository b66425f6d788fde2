#pragma once
// The busy cursor over the program's windows while a long piece of work runs on the window's
// thread; it goes back when the work ends, however it ends.

namespace kel {

class TBusyCursor {
public:
  explicit TBusyCursor(bool show);
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor &) = delete;
  TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
  bool shown_;
};

} // namespace kel
