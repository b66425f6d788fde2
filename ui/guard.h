#pragma once
// Every event handler is connected through Guarded(): a raised error ends that handler, the
// error box shows it, and the program goes on with whatever state the handler had reached.

#include "core/raised_error.h"
#include "ui/messages.h"

#include <QObject>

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

// Calls handler with the signal's arguments, or with none when it takes none.
template <class F, class... Args> void CallHandler(F &handler, Args &&...args) {
  if constexpr (std::is_invocable_v<F &, Args...>)
    handler(std::forward<Args>(args)...);
  else
    handler();
}

// Wraps a handler so that it can be connected to a signal. A handler that takes no arguments
// ignores the signal's arguments.
template <class F> auto Guarded(F handler) {
  return [handler = std::move(handler)](auto &&...args) mutable {
    RunGuarded([&] { CallHandler(handler, std::forward<decltype(args)>(args)...); });
  };
}

// Connects a signal to a handler method of the part that owns the control, through the guard;
// the part ends the connection.
template <class Sender, class Signal, class Part>
void ConnectHandler(Sender *sender, Signal signal, Part *part, void (Part::*handler)()) {
  QObject::connect(sender, signal, part, Guarded([part, handler] { (part->*handler)(); }));
}

} // namespace kel
