#!/usr/bin/env bash
# Checks of the installed form of VORNA, one per CTest test:
#   check.sh desktop FILE                 desktop-file-validate
#   check.sh metainfo FILE                appstreamcli validate: no errors
#   check.sh man FILE                     man renders the page without a warning
#   check.sh deb CPACK CONFIG BUILD_TYPE OUT   builds the Debian package into OUT
#   check.sh lintian OUT                  lintian: no errors
#   check.sh install OUT VERSION          the package unpacked into a scratch root
#                                         runs: libraries, --version, a first run
# A missing tool skips the check (exit 77) and says which package brings it.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
need() {  # need TOOL PACKAGE
  command -v "$1" >/dev/null || { echo "SKIP: $1 is missing (Debian package $2)"; exit 77; }
}
the_deb() {  # the one package in OUT
  local debs=("$1"/vorna_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one vorna_*.deb in $1, found: ${debs[*]}"
  echo "${debs[0]}"
}

check_desktop() {
  need desktop-file-validate desktop-file-utils
  local out; out=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate $1: $out"
  [ -z "$out" ] || fail "desktop-file-validate $1 reports: $out"
}

check_metainfo() {
  need appstreamcli appstream
  local out status=0
  out=$(appstreamcli validate --no-net "$1" 2>&1) || status=$?
  echo "$out"
  # Warnings fail the validator's exit status as well; only errors fail here.
  if grep -q '^E:' <<<"$out"; then fail "appstreamcli validate $1 reports errors"; fi
  [ $status -eq 0 ] || grep -q 'Validation failed: warnings' <<<"$out" ||
    fail "appstreamcli validate $1 ended with status $status"
}

check_man() {
  need man man-db
  local err status=0
  err=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) || status=$?
  [ $status -eq 0 ] && [ -z "$err" ] || fail "man --warnings -l $1 (status $status): $err"
}

build_deb() {
  local cpack=$1 config=$2 build_type=$3 out=$4
  need dpkg-shlibdeps dpkg-dev
  rm -rf "$out" && mkdir -p "$out"
  "$cpack" -G DEB --config "$config" -C "$build_type" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack could not build the package"; }
  local deb; deb=$(the_deb "$out")
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
}

check_lintian() {
  need lintian lintian
  local deb; deb=$(the_deb "$1")
  # Lintian warns when it runs as root (CI does); that note is not about the package.
  lintian --fail-on error --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2)
}

check_install() {
  local out=$1 version=$2
  local deb; deb=$(the_deb "$out")
  local root=$out/root home=$out/home
  rm -rf "$root" "$home" && mkdir -p "$root" "$home"
  dpkg -x "$deb" "$root"

  local f
  for f in usr/bin/vorna usr/share/applications/vorna.desktop usr/share/metainfo/vorna.metainfo.xml \
           usr/share/icons/hicolor/16x16/apps/vorna.png usr/share/icons/hicolor/256x256/apps/vorna.png \
           usr/share/icons/hicolor/scalable/apps/vorna.svg usr/share/man/man1/vorna.1.gz \
           usr/share/man/ru/man1/vorna.1.gz \
           usr/share/doc/vorna/copyright usr/share/doc/vorna/changelog.gz \
           usr/share/doc/vorna/README.md usr/share/doc/vorna/LICENSE; do
    [ -f "$root/$f" ] || fail "the package holds no /$f"
  done
  local exe=$root/usr/bin/vorna

  # Every library resolves, and every library the executable and the window
  # module name comes from a package the package depends on (what apt
  # installs on a fresh machine).
  local module; module=$(find "$root/usr/lib" -name vorna-window.so -print -quit)
  [ -n "$module" ] || fail "the package holds no window module (vorna-window.so under /usr/lib)"
  local depends; depends=$(dpkg-deb --field "$deb" Depends)
  echo "Depends: $depends"
  local depended; depended=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (:].*//')
  local object libs soname path owner
  for object in "$exe" "$module"; do
    libs=$(ldd "$object")
    if grep -q 'not found' <<<"$libs"; then fail "libraries of ${object#"$root"} not found: $libs"; fi
    for soname in $(objdump -p "$object" | awk '$1 == "NEEDED" { print $2 }'); do
      path=$(awk -v l="$soname" '$1 == l { print $3 }' <<<"$libs")
      [ -n "$path" ] || fail "ldd does not show where $soname comes from"
      owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null ||
              dpkg -S "${path#/usr}" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null) ||
        fail "no installed package holds $path ($soname)"
      owner=${owner%%:*}
      grep -Fxq "$owner" <<<"$depended" || fail "$soname (of ${object#"$root"}) comes from $owner, which Depends lacks"
    done
  done
  # The console does not load the window toolkit.
  if objdump -p "$exe" | grep -q 'NEEDED.*libwx'; then fail "/usr/bin/vorna links the window toolkit"; fi

  local got; got=$(env -i PATH=/usr/bin:/bin "$exe" --version)
  [ "$got" = "$version" ] || fail "vorna --version prints '$got', the package is $version"
  [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

  # First run of a new user: no display, no base named, a current folder without
  # a base, so the starter base goes into ~/.local/share/vorna.
  (cd "$out" && env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$exe" --console </dev/null) \
    >"$out/first-run.log" 2>&1 || { cat "$out/first-run.log"; fail "the first run failed"; }
  [ -f "$home/.local/share/vorna/CONST.DIA" ] ||
    { cat "$out/first-run.log"; fail "the first run wrote no base into $home/.local/share/vorna"; }
  # The second run talks on that base.
  (cd "$out" && printf 'Привет! Как дела?\n' |
     env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$exe" --console) \
    >"$out/second-run.log" 2>&1 || { cat "$out/second-run.log"; fail "the second run failed"; }
  grep -q 'first run' "$out/second-run.log" && fail "the second run wrote the starter base again"
  cat "$out/second-run.log"
}

what=${1:-}; shift || true
case $what in
  desktop) check_desktop "$@" ;;
  metainfo) check_metainfo "$@" ;;
  man) check_man "$@" ;;
  deb) build_deb "$@" ;;
  lintian) check_lintian "$@" ;;
  install) check_install "$@" ;;
  *) fail "unknown check '$what'" ;;
esac
