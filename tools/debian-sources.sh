# Debian's source packages for the libraries built from them (sourced by the build scripts; they
# define say()). Only Debian's archive is reached.

# has_source PACKAGE VERSION: apt knows that version of the source package.
has_source() { apt-cache showsrc "$1" 2>/dev/null | grep -qx "Version: $2"; }

# ensure_deb_src PACKAGE VERSION...: apt-get source needs a deb-src entry; mirror the machine's deb
# entries once if one of the versions is unknown.
ensure_deb_src() {
  local known=1
  while [ $# -gt 1 ]; do
    has_source "$1" "$2" || known=0
    shift 2
  done
  [ $known = 1 ] && return 0
  local sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  local src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ]; then
    say "adding a deb-src entry that mirrors $src"
    sed 's/^Types: deb$/Types: deb-src/' "$src" |
      $sudo tee /etc/apt/sources.list.d/velmora-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    say "adding deb-src lines that mirror /etc/apt/sources.list"
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      $sudo tee /etc/apt/sources.list.d/velmora-deb-src.list >/dev/null
  else
    say "no deb entry in the apt sources to mirror as a deb-src entry"
    return 1
  fi
  $sudo apt-get update >&2
}

# fetch PACKAGE ORIG TREE WORK: the source package's original tarball unpacked in WORK.
fetch() {
  local package=$1 orig=$2 tree=$3 work=$4
  rm -rf "$work"
  mkdir -p "$work"
  say "fetching $package's source package"
  (cd "$work" && apt-get source --download-only "$package" >&2 && tar -xzf "$orig")
  [ -d "$work/$tree" ] || { say "$orig did not hold $tree"; return 1; }
}
