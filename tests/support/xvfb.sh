# Starting an X server of a test's own (Xvfb), for the end-to-end scripts
# that run a program in a real window (tests/shell/e2e_xvfb.sh,
# tests/setup/e2e_removing.sh). Sourced.
#
#   xvfb_start WORK SCREEN   starts Xvfb with one screen of SCREEN (such as
#                            1024x576x24) on a display it picks itself
#                            (-displayfd, taking the lock atomically, so that
#                            tests started at the same moment, in this tree or
#                            another, never share a server), its output in
#                            WORK/xvfb.log. Sets xvfb_pid and xvfb_display (the
#                            number); returns 1, its log on the error stream,
#                            when it did not start within 20 seconds. The
#                            caller stops it (kill "$xvfb_pid").

xvfb_start() {
  local work=$1 screen=$2
  xvfb_display=
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 200); do
    xvfb_display=$(head -n 1 "$work/display" 2>/dev/null || true)
    [ -n "$xvfb_display" ] && [ -e "/tmp/.X11-unix/X$xvfb_display" ] && return 0
    xvfb_display=
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/xvfb.log" >&2 || true
  return 1
}
