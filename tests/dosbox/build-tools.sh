#!/usr/bin/env bash
# Builds the DOS tools of the DOSBox tests and of the DOS benchmark into DIR
# (SCRCOPY.COM, SETCLOCK.COM, KEYFEED.COM, FAULTRUN.COM, MEMDUMP.COM,
# TICKS.COM): .COM programs for a 386 in real mode, made by Debian's
# i686-linux-gnu-g++ with -m16, without any library.
#
#   tests/dosbox/build-tools.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
flags=(-std=c++20 -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
       -fno-asynchronous-unwind-tables -fno-threadsafe-statics -nostdlib -Wall -Wextra -Werror
       -I "$here" -T "$here/com.ld" -Wl,--no-warn-rwx-segments)
for tool in screen_copy:SCRCOPY set_clock:SETCLOCK memory_dump:MEMDUMP ticks:TICKS; do
  i686-linux-gnu-g++ "${flags[@]}" "$here/dos_start.S" "$here/${tool%%:*}.cpp" -o "$out/${tool#*:}.COM"
done
i686-linux-gnu-gcc -m16 -nostdlib -T "$here/com.ld" -Wl,--no-warn-rwx-segments \
  "$here/key_feeder.S" -o "$out/KEYFEED.COM"
i686-linux-gnu-gcc -m16 -nostdlib -T "$here/com.ld" -Wl,--no-warn-rwx-segments \
  "$here/fault_run.S" -o "$out/FAULTRUN.COM"
