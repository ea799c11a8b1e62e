#!/usr/bin/env bash
# Remakes the pictures of README.md from the real program: each run happens in
# a tmux pane of 80 x 25 cells, on a fresh copy of examples/; the pane's
# escape-coded screen is turned into a code-page-437 ANSI file and drawn with
# ansilove.
#
#   scripts/screenshots.sh [path/to/nodebell]
#   scripts/screenshots.sh --windows [path/to/nodebell.exe]
#
# Needs tmux, ansilove, iconv and perl (scripts/install-deps.sh pictures).
# Without a path it builds build/nodebell first (with --windows,
# build-windows/nodebell.exe by scripts/build-windows.sh). Writes
# docs/images/{list-mode,switch-mode,usage}.png, or with --windows
# docs/images/list-mode-windows.png: the Windows program under Wine in the
# same pane, where Wine's console draws the program's screen. Where faketime
# is installed the clock reads Christmas Eve 2026 at 14:00, so remade
# pictures only differ where the program's drawing does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

windows=no
if [ "${1:-}" = --windows ]; then
  windows=yes
  shift
fi
if [ $# -ge 1 ]; then
  binary=$(realpath "$1")
elif [ $windows = yes ]; then
  scripts/build-windows.sh >/dev/null
  binary=$root/build-windows/nodebell.exe
else
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --target nodebell >/dev/null
  binary=$root/build/nodebell
fi
# The command that runs the program: under Wine for the Windows one, with a
# prefix of its own in the Windows build and a UTF-8 locale, in which Wine's
# console writes the glyphs.
runner=("$binary")
if [ $windows = yes ]; then
  prefix=$root/build-windows/wine-prefix
  mkdir -p "$prefix"
  WINEPREFIX=$prefix WINEDEBUG=-all /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  runner=(env "WINEPREFIX=$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 /usr/lib/wine/wine64 "$binary")
fi
for tool in tmux ansilove iconv perl; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing" \
    "(scripts/install-deps.sh pictures)"; exit 1; }
done

clock=()
command -v faketime >/dev/null && clock=(faketime -f '2026-12-24 14:00:00')

work=$(mktemp -d)
trap 'tmux -S "$work/tmux.sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# No status line, so the one window's pane is the whole 80 x 25 terminal.
printf 'set -g status off\n' >"$work/tmux.conf"

# Runs the words given in a fresh copy of examples/ inside an 80 x 25 pane and
# prints the pane as tmux shows it, with escape sequences, 25 lines.
capture() {
  local dir=$work/run
  rm -rf "$dir"
  cp -r examples "$dir"
  local sock=$work/tmux.sock
  # The pane stays alive after the run (sleep) so that nothing disturbs the
  # screen the program left; wait-for tells this script the run is over.
  tmux -S "$sock" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s shot \
    "cd '$dir' && ${clock[*]@Q} ${runner[*]@Q} $*; tmux -S '$sock' wait-for -S ran; exec sleep 600"
  timeout 20 tmux -S "$sock" wait-for ran
  local size
  size=$(tmux -S "$sock" display-message -p -t shot '#{pane_width}x#{pane_height}')
  [ "$size" = 80x25 ] || { echo "screenshots.sh: the pane is $size, not 80x25"; exit 1; }
  tmux -S "$sock" capture-pane -e -p -N -t shot
  tmux -S "$sock" kill-server
}

# tmux writes only the colour changes, with bright colours as SGR 90-97 and
# each line going on in the colour the previous one ended in. ansilove reads
# the ANSI-art dialect: bright is bold (SGR 1) on 30-37. So every change is
# written out whole, and every row is placed by a cursor position of its own,
# so that an 80-column row never wraps into the next.
to_ansi_art() {
  perl -ne '
    BEGIN { ($fg, $bg, $blink, $bright, $row) = (7, 0, 0, 0, 0) }
    chomp;
    $row++;
    my $out = "\e[${row};1H";
    my $pending = 1;
    my $drawn = 0;
    for my $piece (split /(\e\[[0-9;]*m)/) {
      if ($piece =~ /^\e\[([0-9;]*)m$/) {
        my @codes = length $1 ? split(/;/, $1) : (0);
        for my $c (@codes) {
          if ($c == 0) { ($fg, $bg, $blink, $bright) = (7, 0, 0, 0) }
          elsif ($c == 1) { $bright = 1 }
          elsif ($c == 5) { $blink = 1 }
          elsif ($c == 22) { $bright = 0 }
          elsif ($c == 25) { $blink = 0 }
          elsif ($c >= 30 && $c <= 37) { ($fg, $bright) = ($c - 30, 0) }
          elsif ($c == 39) { ($fg, $bright) = (7, 0) }
          elsif ($c >= 40 && $c <= 47) { $bg = $c - 40 }
          elsif ($c == 49) { $bg = 0 }
          elsif ($c >= 90 && $c <= 97) { ($fg, $bright) = ($c - 90, 1) }
          else { die "screenshots.sh: unexpected SGR $c on row $row\n" }
        }
        $pending = 1;
      } elsif (length $piece) {
        if ($pending) {
          $out .= "\e[0" . ($bright ? ";1" : "") . ($blink ? ";5" : "")
                . ";" . (30 + $fg) . ";" . (40 + $bg) . "m";
          $pending = 0;
        }
        $out .= $piece;
        $drawn = 1;
      }
    }
    # A row the terminal left empty (Wine draws no blank cells) still takes
    # its height in the picture.
    $out .= "\e[0;37;40m " unless $drawn;
    print $out;
  '
}

draw() {
  local name=$1
  shift
  capture "$@" >"$work/$name.txt"
  [ "$(wc -l <"$work/$name.txt")" -eq 25 ] || { echo "screenshots.sh: $name: not 25 rows"; exit 1; }
  to_ansi_art <"$work/$name.txt" >"$work/$name.utf8.ans"
  # Every glyph the program draws has a code-page-437 byte; iconv stops with
  # an error (and so does this script) on one that has not.
  iconv -f UTF-8 -t CP437 "$work/$name.utf8.ans" >"$work/$name.ans"
  ansilove -q -f 80x25 -c 80 -o "docs/images/$name.png" "$work/$name.ans" >/dev/null
  echo "docs/images/$name.png"
}

mkdir -p docs/images
if [ $windows = yes ]; then
  draw list-mode-windows node1.cfg
else
  draw list-mode node1.cfg
  draw switch-mode node1.cfg On
  draw usage
fi
