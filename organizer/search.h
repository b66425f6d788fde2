#pragma once
// Search and browse: "Search" (Button7) lists the section of the name or first letter typed into
// editor row 0, newest first, in the result panel; "Next  >" (Button10) moves the shown window
// one record further down the section.

#include "organizer/field_editor.h"
#include "organizer/organizer.h"
#include "organizer/result_panel.h"

namespace kel {

enum class TSearchMode { smFresh, smContinue };

class TSearch {
public:
  explicit TSearch(TOrganizer &organizer)
      : org_(organizer), editor_(organizer), panel_(organizer) {}

  // One run: load the book, walk the section from its marker (fresh) or from the line after
  // ResumeLine (continue), fill the panel, write the book back unchanged.
  void RunSearch(TSearchMode mode);
  void Button7Click();  // "Search"
  void Button10Click(); // "Next  >"

private:
  TOrganizer &org_;
  TFieldEditor editor_;
  TResultPanel panel_;
};

} // namespace kel
