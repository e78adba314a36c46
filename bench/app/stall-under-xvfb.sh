#!/usr/bin/env bash
# How long the window's event loop stalls while a user works on a 12-megapixel
# JPEG with 高画質減色, 容量に合わせる and 高画質縮小 on, measured from outside:
# a prober sends the window manager's ping (_NET_WM_PING) to the main window
# every ~10 ms, and Qt answers it only from the GUI thread's event loop. The
# goal is no answer later than 50 ms. Each user step is done with xdotool under
# its own measuring window; the table gives per step the worst answer and how
# many answers were over 50 ms. "settled" is when the phone preview last
# changed, in ms after the step's action (after the release, for the drag): near the end of the window means the
# step's work may not have finished inside it.
#
#   bench/app/stall-under-xvfb.sh BIN_DIR PROBER_SOURCE [OUTPUT_FILE]
# BIN_DIR holds the built qmaru (with PlugIn/ beside it); PROBER_SOURCE is
# wm-ping-probe.c, compiled afresh into a temp folder on each run. With
# STALL_SHOTS=DIR the screen is saved there after each step, to check that the
# steps did what they say.
# Needs Xvfb, openbox, xdotool, xclip, xprop, xwininfo, a C compiler with the
# libX11 headers and python3 with PIL; on Debian:
#   apt-get install -y xvfb openbox xdotool xclip x11-utils libx11-dev python3-pil
set -euo pipefail

usage() {
  echo "usage: $0 BIN_DIR PROBER_SOURCE [OUTPUT_FILE]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
bin=$(cd "$1" && pwd) || usage
probe_src=$2
out=${3:-}
[ -x "$bin/qmaru" ] || { echo "no qmaru in $bin" >&2; exit 2; }
[ -r "$probe_src" ] || { echo "cannot read $probe_src" >&2; exit 2; }

missing=()
for tool in Xvfb openbox xdotool xclip xprop xwininfo cc; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -r /usr/include/X11/Xlib.h ] || missing+=("libX11 headers (libx11-dev)")
python=
for p in /usr/bin/python3 python3; do
  if "$p" -c 'import PIL' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || missing+=("python3 with PIL (python3-pil)")
if [ ${#missing[@]} -gt 0 ]; then
  printf 'missing: %s\n' "${missing[@]}" >&2
  exit 1
fi

tmp=$(mktemp -d)
# Only this shell's own jobs that still run: no pid that may have been reused.
cleanup() {
  local p
  for p in $(jobs -p); do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls CMD every 0.2 s for up to SECONDS; fails if it never succeeds.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}

cc -O2 -o "$tmp/wm-ping-probe" "$probe_src" -lX11

for n in $(seq 97 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
[ -n "${display:-}" ] || { echo "no free X display in :97..:140" >&2; exit 1; }
export DISPLAY=$display
Xvfb "$DISPLAY" -screen 0 1600x1200x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
# A server that lost the race for the display exits; another one answers.
if ! wait_for 15 xdotool getdisplaygeometry || ! kill -0 "$xvfb" 2>/dev/null; then
  echo "Xvfb did not start on $DISPLAY" >&2
  exit 1
fi
openbox >"$tmp/openbox.log" 2>&1 &
wm_running() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK) == *"window id"* ]]; }
wait_for 15 wm_running || { echo "openbox did not start:" >&2; cat "$tmp/openbox.log" >&2; exit 1; }

mkdir -m 700 "$tmp/runtime"
mkdir -p "$tmp/config/KURU"
printf '[SETTING]\nHQ_REDUCE=1\nFIT_SIZE=1\nHQ_RESAMPLE=1\n' >"$tmp/config/KURU/彩替 Ｑ丸.conf"
export XDG_RUNTIME_DIR=$tmp/runtime XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME

# A photo-like 4000 x 3000 JPEG: soft out-of-focus shapes, some sharp strokes
# and grain, so decoding, reducing and fitting all have real work. The open
# step reads it mirrored, so its result differs from the start's; the paste
# is the picture as PNG.
"$python" - "$tmp/photo.jpg" "$tmp/mirrored.jpg" "$tmp/paste.png" <<'PY'
import random, sys
from PIL import Image, ImageChops, ImageDraw, ImageFilter
W, H = 4000, 3000
rng = random.Random(7)
small = Image.new('RGB', (W // 8, H // 8))
d = ImageDraw.Draw(small)
for y in range(H // 8):
    d.line([(0, y), (W // 8, y)], fill=(90 + y // 6, 120 + y // 8, 170 - y // 5))
for _ in range(60):
    x, y, r = rng.randrange(W // 8), rng.randrange(H // 8), rng.randrange(8, 90)
    d.ellipse([x - r, y - r, x + r, y + r], fill=tuple(rng.randrange(256) for _ in range(3)))
img = small.filter(ImageFilter.GaussianBlur(6)).resize((W, H), Image.BICUBIC)
d = ImageDraw.Draw(img)
for _ in range(150):
    x, y = rng.randrange(W), rng.randrange(H)
    d.line([(x, y), (x + rng.randrange(-300, 300), y + rng.randrange(-300, 300))],
           fill=tuple(rng.randrange(256) for _ in range(3)), width=rng.randrange(1, 6))
img = ImageChops.add(img, Image.effect_noise((W, H), 24).convert('RGB'), offset=-128)
img.save(sys.argv[1], quality=90)
img.transpose(Image.FLIP_LEFT_RIGHT).save(sys.argv[2], quality=90)
img.save(sys.argv[3], compress_level=1)
PY

"$bin/qmaru" "$tmp/photo.jpg" >"$tmp/qmaru.log" 2>&1 &
qpid=$!
# The client leader window shares the title, but only the frame is mapped.
find_frame() { xdotool search --onlyvisible --pid "$qpid" 2>/dev/null | head -n 1 || true; }
# Stops waiting when the program has gone.
frame_shown() { [ -n "$(find_frame)" ] || ! kill -0 "$qpid" 2>/dev/null; }
wait_for 60 frame_shown || true
win=$(find_frame)
[ -n "$win" ] || { echo "the qmaru window never showed" >&2; cat "$tmp/qmaru.log" >&2; exit 1; }
read -r wx wy < <(xwininfo -id "$win" |
  awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
sleep 3 # the start-up rebuild

# Places in the frame, which always opens at 860 x 740: the source view's
# middle, the format box of the right-hand panel, and the phone screen in the
# preview, which the prober watches for the result.
drag_from=(120 200) drag_to=(420 450) format_box=(730 112)
screen_x=$((wx + 690)) screen_y=$((wy + 260))

key() { xdotool key --delay 150 "$@"; sleep 0.3; }
# Keys for the frame's menus go to whatever has the focus: the frame first.
activate() { timeout 5 xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true; }
dialog() { timeout 10 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }

results=()
# measure NAME COMMAND...: runs COMMAND half a second into a 6 s window.
measure() {
  local name=$1; shift
  if ! kill -0 "$qpid" 2>/dev/null; then
    results+=("$(printf '%-20s %8s %8s %8s' "$name" - - "gone")")
    return
  fi
  timeout 20 "$tmp/wm-ping-probe" "$win" "$screen_x" "$screen_y" 140 140 6000 >"$tmp/probe.txt" &
  local probe=$!
  sleep 0.5
  local t0
  t0=$(date +%s%3N)
  rm -f "$tmp/t0"
  "$@" || true
  # A step whose action takes a while (the drag's moves) stamps its own start.
  [ -s "$tmp/t0" ] && t0=$(cat "$tmp/t0")
  wait "$probe" || true
  if [ -n "${STALL_SHOTS:-}" ]; then
    "$python" -c 'import sys; from PIL import ImageGrab; ImageGrab.grab(xdisplay=sys.argv[1]).save(sys.argv[2])' \
      "$DISPLAY" "$STALL_SHOTS/${#results[@]} $name.png" || true
  fi
  results+=("$(awk -v name="$name" -v t0="$t0" '
    $2 == "PINGLAT" { over++ }
    $2 == "REGION" && $3 == "changed" { last = $1 - t0 }
    $2 == "PING" && $3 == "STILL" { cut = $1 - $6 }
    $2 == "END" { max = $4; done = 1 }
    END {
      if (!done) max = "?"
      if (cut > 50) { over++; max = max "*" }
      if (last <= 0) last = "-"
      printf "%-20s %8s %8d %8s", name, max, over, last
    }' "$tmp/probe.txt")")
  sleep 2
}

# A drop is hard to script; the open dialog reads the same way.
open_dialog() {
  activate
  key alt+f Return
  [ -n "$(dialog '画像ファイルの読み込み')" ] || return 1
  xdotool type --delay 10 "$tmp/mirrored.jpg"
  sleep 0.5
}
drag() {
  xdotool mousemove --window "$win" "${drag_from[@]}" mousedown 1
  local i
  for i in $(seq 1 10); do
    xdotool mousemove --window "$win" $((drag_from[0] + (drag_to[0] - drag_from[0]) * i / 10)) \
      $((drag_from[1] + (drag_to[1] - drag_from[1]) * i / 10))
    sleep 0.03
  done
  date +%s%3N >"$tmp/t0" # "settled" counts from the release
  xdotool mouseup 1
}
# 編集 → 明るさ・コントラストの調整: the sixth entry of the menu (元に戻す and
# やり直し come first; the greyed one is skipped).
filter_dialog() {
  activate
  key alt+e Down Down Down Down Down Return
  filter=$(dialog 'フィルタリング処理')
  [ -n "$filter" ]
}
# A click on the brightness track, right of the thumb: the release filters.
slider_click() {
  local width
  width=$(xwininfo -id "$filter" | awk '/Width:/ { print $2 }')
  xdotool mousemove --window "$filter" $((width * 4 / 5)) 17 click 1
}
# 編集 → 画像の回転 → 時計周りに90度. The menu names Ctrl+R, but no key is bound.
rotate() { key alt+e Down Down Down Down Right Return; }
# 編集 → 元画像としてペースト, the menu's last entry.
paste() { key alt+e Up Return; }
# The last entry, JPEG 90%: another encoder and the quality search.
format_change() {
  xdotool mousemove --window "$win" "${format_box[@]}" click 1
  sleep 0.5
  key End Return
}

if open_dialog; then
  measure "open (dialog Enter)" key Return
else
  results+=("$(printf '%-20s %8s %8s %8s' "open (dialog Enter)" - - "no dialog")")
fi
measure "drag selection" drag
if filter_dialog; then
  measure "brightness release" slider_click
  measure "brightness cancel" key Escape
else
  results+=("$(printf '%-20s %8s %8s %8s' "brightness release" - - "no dialog")")
fi
activate
measure "rotate clockwise" rotate
activate
measure "undo (Ctrl+Z)" key ctrl+z
activate
measure "redo (Ctrl+Y)" key ctrl+y
xclip -quiet -selection clipboard -t image/png -i "$tmp/paste.png" >/dev/null 2>&1 &
clip=$!
activate
measure "paste" paste
kill "$clip" 2>/dev/null || true
measure "format change" format_change

{
  printf '%-20s %8s %8s %8s\n' "step" "worst ms" ">50 ms" "settled"
  printf '%s\n' "${results[@]}"
  echo "(* the window ended while a ping was unanswered: the stall went on past it)"
} | if [ -n "$out" ]; then tee "$out"; else cat; fi
