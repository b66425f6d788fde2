#pragma once
// How the session's commands build their answers: the command's body fills a fresh answer; a
// raised error ends the body and becomes the answer's error, after what the body had already
// put into it (a status line naming the book that failed to load, the rows a walk filled).

#include "book/answer.h"
#include "core/raised_error.h"

namespace kel {

template <class F> TAnswer Answered(F &&body) {
  TAnswer answer;
  try {
    body(answer);
  } catch (const TRaisedError &error) {
    answer.Error = error.text();
  }
  return answer;
}

} // namespace kel
