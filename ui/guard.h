#pragma once
// Every event handler is connected through Guarded(): a raised error ends that handler, the
// error box shows it, and the program goes on with whatever state the handler had reached.

#include "ui/messages.h"
#include "core/raised_error.h"

#include <type_traits>
#include <utility>

namespace kel {

template <class F> void RunGuarded(F &&handler) {
  try {
    std::forward<F>(handler)();
  } catch (const TRaisedError &error) {
    ShowRaisedError(error.text());
  }
}

// Wraps a handler so that it can be connected to a signal. A handler that takes no arguments
// ignores the signal's arguments.
template <class F> auto Guarded(F handler) {
  return [handler = std::move(handler)](auto &&...args) mutable {
    RunGuarded([&] {
      if constexpr (std::is_invocable_v<F &, decltype(args)...>)
        handler(std::forward<decltype(args)>(args)...);
      else
        handler();
    });
  };
}

} // namespace kel
