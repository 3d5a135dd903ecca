#!/usr/bin/env bash
# Builds the package and tries it where nothing else is installed: a bare
# Debian 12 root made with debootstrap. The package goes in with apt (its
# declared dependencies only), the menu entries and the AppStream file are
# validated there, and both programs are started from their menu entries by an
# ordinary user on a virtual screen and closed the normal way (SIGTERM).
# Needs root and network access to the Debian mirror this machine's apt uses
# (or MIRROR=<url>); takes a few minutes. Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."

SUITE=bookworm

say() { echo "check-package: $*"; }

# The first mirror of the machine's own apt sources that serves $SUITE itself
# (not its -updates or -security suites): one-line entries in sources.list and
# *.list, deb822 stanzas in *.sources.
apt_mirror() {
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v suite="$SUITE" '
    function emit(uri) { if (uri != "" && !found) { print uri; found = 1 } }
    function stanza_end() {
      if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ")) emit(uris)
      types = ""; suites = ""; uris = ""
    }
    FNR == 1 { stanza_end() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*#/) next
      line = $0; sub(/#.*/, "", line)
      if (line ~ /^[ \t]*$/) { stanza_end(); next }
      if (tolower(line) ~ /^types:/) { sub(/^[^:]*:[ \t]*/, "", line); types = line }
      else if (tolower(line) ~ /^suites:/) { sub(/^[^:]*:[ \t]*/, "", line); suites = line }
      else if (tolower(line) ~ /^uris:/) { sub(/^[^:]*:[ \t]*/, "", line); split(line, u, /[ \t]+/); uris = u[1] }
      next
    }
    {
      line = $0; sub(/#.*/, "", line); gsub(/\[[^]]*\]/, "", line)
      n = split(line, w, /[ \t]+/); i = (w[1] == "" ? 2 : 1)
      if (w[i] == "deb" && w[i + 2] == suite) emit(w[i + 1])
    }
    END { stanza_end() }
  ' "${files[@]}" | sed 's|/*$||'
}

MIRROR=${MIRROR:-$(apt_mirror)}
if [ -z "$MIRROR" ]; then
  say "no mirror for $SUITE in this machine's apt sources; give one as MIRROR=<url>; stopping."
  exit 2
fi

if [ "$(id -u)" -ne 0 ]; then
  say "needs root (debootstrap, chroot, mounts); stopping."
  exit 2
fi
if ! command -v debootstrap >/dev/null; then
  say "debootstrap is not installed; installing it."
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null ||
    ! command -v debootstrap >/dev/null; then
    say "debootstrap is not available; stopping."
    exit 2
  fi
fi

bash scripts/package.sh --build-only
deb=$(ls build-release/zelmo_*.deb)
say "package $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

# What a distribution would say of the package: no error and no warning; the
# tags the package overrides are listed with their reasons in
# desktop/lintian-overrides.
if ! command -v lintian >/dev/null; then
  say "lintian is not installed; installing it."
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lintian >/dev/null ||
    { say "lintian is not available; stopping."; exit 2; }
fi
say "lintian $deb"
if lintian --fail-on error,warning --display-info --show-overrides "$deb"; then
  say "lintian: no error, no warning"
else
  say "lintian: FAILED"; exit 1
fi

root=$(mktemp -d /var/tmp/zelmo-check.XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  for m in dev/pts dev proc sys; do
    if mountpoint -q "$root/$m"; then umount -l "$root/$m"; fi
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

say "making a bare Debian 12 root in $root (debootstrap --variant=minbase $SUITE)"
debootstrap --variant=minbase "$SUITE" "$root" "$MIRROR" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; say "debootstrap failed; stopping."; exit 1; }
rm -f "$root.log"
# mktemp made the folder for root alone; it is the system's / now.
chmod 755 "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

cp "$deb" "$root/tmp/"
say "installing the package with its declared dependencies (no recommends)"
apt_quiet() {
  in_root apt-get "$@" >"$root/tmp/apt.log" 2>&1 || { cat "$root/tmp/apt.log"; say "apt-get $* failed"; exit 1; }
}
apt_quiet update
apt_quiet install -y --no-install-recommends "/tmp/$(basename "$deb")"
in_root dpkg -L zelmo | grep -E '^/usr/(bin|share/(zelmo|applications|metainfo))/.|hicolor/(48x48|scalable)/apps/.' | sed 's/^/  /'

say "tools for the check: a virtual screen, X properties, validators, the icon theme's index"
apt_quiet install -y --no-install-recommends xvfb xauth x11-utils desktop-file-utils appstream \
  hicolor-icon-theme

status=0
for entry in zelmo zelmo-upd; do
  if in_root desktop-file-validate "/usr/share/applications/$entry.desktop"; then
    say "$entry.desktop: valid"
  else
    say "$entry.desktop: INVALID"; status=1
  fi
done
if in_root appstreamcli validate --no-net /usr/share/metainfo/hu.zelmo.Zelmo.metainfo.xml; then
  say "metainfo: valid"
else
  say "metainfo: INVALID"; status=1
fi

# A display number that no screen of the host uses: the chroot has a /tmp of
# its own, but X clients try the abstract socket, which the host shares.
n=90
while grep -q "@/tmp/.X11-unix/X$n\b" /proc/net/unix || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=":$n"
chroot "$root" env -i PATH=/usr/bin:/bin Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$root/tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "$root/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
[ -e "$root/tmp/.X11-unix/X$n" ] || { cat "$root/tmp/xvfb.log"; say "the virtual screen did not start"; exit 1; }
say "virtual screen $display"

in_root useradd --create-home --shell /bin/bash gyujto
user_home=/home/gyujto
# Run in the background: exec, so that $! is the program itself.
as_user() {
  exec chroot --userspec=gyujto:gyujto "$root" env -i HOME="$user_home" USER=gyujto LOGNAME=gyujto \
    PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" XDG_RUNTIME_DIR=/tmp/gyujto-run "$@"
}
mkdir -p "$root/tmp/gyujto-run"
chmod 700 "$root/tmp/gyujto-run"
in_root chown gyujto:gyujto /tmp/gyujto-run

# The first mapped top-level window whose class is $1: "id title".
find_window() {
  in_root xwininfo -display "$display" -root -children |
    sed -n "s/^ *\(0x[0-9a-f]*\) \(\".*\"\): (\"[^\"]*\" \"$1\").*/\1 \2/p" |
    while read -r id title; do
      if in_root xwininfo -display "$display" -id "$id" | grep -q 'Map State: IsViewable'; then
        echo "$id $title"
        break
      fi
    done
}

for entry in zelmo zelmo-upd; do
  desktop="/usr/share/applications/$entry.desktop"
  exec_line=$(sed -n 's/^Exec=//p' "$root$desktop")
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$root$desktop")
  say "$entry: starting \"$exec_line\" from $desktop as user gyujto"
  # shellcheck disable=SC2086 # the Exec line is split into words as a menu would
  as_user $exec_line >"$root/tmp/$entry.out" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 300); do
    window=$(find_window "$wm_class")
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    say "$entry: no window of class $wm_class appeared"; cat "$root/tmp/$entry.out"
    kill "$pid" 2>/dev/null || true; wait "$pid" || true
    status=1; continue
  fi
  id=${window%% *}
  say "$entry: window $window, class $(in_root xprop -display "$display" -id "$id" WM_CLASS | sed 's/.*= //')"
  icons=$(in_root xprop -len 100000000 -display "$display" -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u -t'(' -k2n | tr '\n' ' ' || true)
  if [ -n "$icons" ]; then say "$entry: window icon sizes: $icons"; else say "$entry: the window has NO icon"; status=1; fi
  # Give the program a moment past its first window (the catalogue's splash).
  sleep 3
  kill -TERM "$pid"
  code=0
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    say "$entry: still running 30 s after SIGTERM"; kill -KILL "$pid"; status=1
  fi
  wait "$pid" || code=$?
  if [ "$code" -eq 0 ]; then say "$entry: closed normally on SIGTERM (exit status 0)"; else say "$entry: exit status $code"; status=1; fi
  if [ -s "$root/tmp/$entry.out" ]; then say "$entry printed:"; sed 's/^/  /' "$root/tmp/$entry.out"; fi
done

say "the user's data folder:"
(cd "$root$user_home" && find .local -type f 2>/dev/null | sort | sed "s|^|  ~/|") || true
if [ ! -f "$root$user_home/.local/share/Zelmo/Data/zelmo.sqlite" ]; then
  say "no store in the user's data folder"; status=1
fi

if [ "$status" -eq 0 ]; then say "all good"; else say "FAILED"; fi
exit "$status"
