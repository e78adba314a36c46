# Sourced by the install tests: installs BUILD into a fresh temporary root
# with the prefix /usr, as the package does. Sets $tmp (removed on exit) and
# $root.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
DESTDIR=$root cmake --install "$BUILD" --prefix /usr >/dev/null || exit 1
