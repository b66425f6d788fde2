#!/usr/bin/env bash
# Checks how the folders include each other: includes run downwards only (windows -> logic ->
# Qt), the logic folders use no QtGui or QtWidgets header, and no header includes lead round in
# a circle, and no game header speaks in Qt geometry. Prints every offending line; exits 1 when
# there is one.
set -u
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root" || exit 2

# Folder -> the project folders its files may include (besides its own).
declare -A allowed=(
  [core]=""
  [book]="core"
  [exchange]="book core"
  [history]="book core"
  [sync]="exchange book core"
  [calendar]="core"
  [game]=""
  [ui]="core"
  [about]="ui core"
  [game_window]="game ui core about"
  [organizer]="history sync exchange book calendar ui core"
  [app]="organizer game_window about history sync exchange book calendar game ui core"
)
logic="core book exchange calendar game sync"
status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

for folder in "${!allowed[@]}"; do
  while IFS= read -r file; do
    while IFS= read -r line; do
      target=$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"$line")
      top=${target%%/*}
      [ "$target" = "$top" ] && continue # a generated file such as a .moc
      echo "$file $target" >>"$edges"
      if [ "$top" != "$folder" ] && [[ " ${allowed[$folder]} " != *" $top "* ]]; then
        echo "$file: includes $target, which lies above or beside $folder/"
        status=1
      fi
    done < <(grep -E '^#include "' "$file")
    if [[ " $logic " == *" $folder "* ]] &&
      grep -nE '^#include <(QtGui|QtWidgets|Q(Widget|Application|GuiApplication|Image|Pixmap|Painter|Color|Font|Icon|Label|PushButton|MainWindow|MessageBox|FileDialog|TableWidget))\b' "$file"; then
      echo "$file: a logic file includes a QtGui or QtWidgets header"
      status=1
    fi
    # The game speaks squares and piece numbers; pixels and geometry belong to the window.
    if [ "$folder" = game ] && [[ "$file" == *.h ]] &&
      grep -nE '\bQ(Point|PointF|Rect|RectF|Size|SizeF|Line|LineF)\b' "$file"; then
      echo "$file: a game header uses a Qt geometry type"
      status=1
    fi
  done < <(find "$folder" -name '*.h' -o -name '*.cpp' | sort)
done

if ! tsort "$edges" >/dev/null 2>"$edges.loop"; then
  cat "$edges.loop"
  echo "includes lead round in a circle"
  status=1
fi
rm -f "$edges.loop"
[ $status -eq 0 ] && echo "includes run downwards, logic folders on Qt Core alone, no circles"
exit $status
