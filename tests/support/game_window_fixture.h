#pragma once
// The game window as the window tests start it: messages go to the seam (no modal loop ever
// opens), the window is shown and becomes the active form.

#include "game_window/game_window.h"
#include "tests/support/window_input.h"
#include "ui/messages.h"

#include <memory>

namespace kel::test {

inline std::unique_ptr<TForm1> OpenGameWindow() {
  MessageSeam::Enable();
  MessageSeam::Reset();
  auto form = std::make_unique<TForm1>();
  form->show();
  ActivateForm(form.get());
  return form;
}

} // namespace kel::test
