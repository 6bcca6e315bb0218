#!/bin/sh
# scripts/debian13 against stand-ins for id, dpkg-query, debootstrap,
# unshare, mount, chroot and dotnet, first on the PATH, so that no chroot is
# made, nothing is mounted and the command runs here: a chroot whose
# debootstrap stopped halfway is never taken for a finished one, a finished
# one is reused, and the command starts in the caller's folder with the
# chroot a mount of its own, the tree and the system's folders mounted, the
# packages a clone needs asked for, and the SDK of the dotnet on the PATH
# lent read-only, on the command's PATH and as its DOTNET_ROOT.
#   debian13.sh SCRIPT
set -eu
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tree=$(dirname "$(dirname "$script")")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bin=$scratch/bin
mkdir "$bin"

cat >"$bin/id" <<'EOF'
#!/bin/sh
echo "$STUB_UID"
EOF
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
echo "dpkg-query $*" >>"$STUB_LOG"
printf 'install ok installed'
EOF
# The dotnet on the PATH is a link into an SDK's folder, as Debian's and
# Microsoft's packages make /usr/bin/dotnet.
sdk=$scratch/sdk
mkdir "$sdk"
printf '#!/bin/sh\n' >"$sdk/dotnet"
ln -s "$sdk/dotnet" "$bin/dotnet"
# Lays a little of a system in its target and fails there, when
# STUB_DEBOOTSTRAP is "fail"; otherwise lays all of it.
cat >"$bin/debootstrap" <<'EOF'
#!/bin/sh
echo "debootstrap $*" >>"$STUB_LOG"
# The target is the argument before the last, the archive.
previous=""
for argument; do
  target=$previous
  previous=$argument
done
mkdir -p "$target/etc"
if [ "$STUB_DEBOOTSTRAP" = fail ]; then
  echo interrupted >"$target/etc/interrupted"
  echo "debootstrap: failed to fetch a package" >&2
  exit 1
fi
mkdir -p "$target/etc/ssl/certs"
echo finished >"$target/etc/finished"
EOF
# The namespace's shell runs as it is, with these stand-ins for mount and
# chroot; chroot runs the command here, as the chroot's shell would.
cat >"$bin/unshare" <<'EOF'
#!/bin/sh
options=""
while [ "$1" != /bin/sh ]; do
  options="$options $1"
  shift
done
echo "unshare$options" >>"$STUB_LOG"
exec "$@"
EOF
cat >"$bin/mount" <<'EOF'
#!/bin/sh
echo "mount $*" >>"$STUB_LOG"
EOF
cat >"$bin/chroot" <<'EOF'
#!/bin/sh
echo "chroot $1" >>"$STUB_LOG"
shift
exec "$@"
EOF
chmod +x "$bin"/* "$sdk/dotnet"

chroot_dir=$scratch/cache/debian13
archive=$scratch/archive
failures=0
fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

# run NAME UID DEBOOTSTRAP: runs the script as user UID, with debootstrap
# failing or not (fail/succeed), from the tree's scripts/ folder, for a
# command that writes down the folder it starts in, its PATH and its
# DOTNET_ROOT. Leaves $status, $log (the stand-ins' calls), $ran (the
# command's folder, or nothing) and $ran_path and $ran_dotnet_root.
run() {
  name=$1
  log=$scratch/$name.log
  : >"$log"
  rm -f "$scratch/ran" "$scratch/ran.env"
  status=0
  (cd "$tree/scripts" &&
    PATH="$bin:$PATH" STUB_LOG="$log" STUB_UID="$2" STUB_DEBOOTSTRAP="$3" \
      NVIM_HERE_DEBIAN13="$chroot_dir" NVIM_HERE_DEBIAN_MIRROR="$archive" \
      DOTNET_ROOT=/this/machines/dotnet \
      sh "$script" /bin/sh -c 'pwd >"$1" && printf "%s\n" "$PATH" "${DOTNET_ROOT-unset}" >"$1.env"' \
      sh "$scratch/ran") >"$scratch/$name.err" 2>&1 ||
    status=$?
  ran=$(cat "$scratch/ran" 2>/dev/null || true)
  ran_path=$(sed -n 1p "$scratch/ran.env" 2>/dev/null || true)
  ran_dotnet_root=$(sed -n 2p "$scratch/ran.env" 2>/dev/null || true)
  echo "== $name: exit status $status"
  sed 's/^/   /' "$scratch/$name.err" "$log"
}

called() { grep -q -- "$1" "$log"; }

run not-root 1000 succeed
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q "needs root" "$scratch/$name.err" || fail "does not say it needs root"
[ ! -s "$log" ] || fail "went on without root"

run halfway 0 fail
[ "$status" -ne 0 ] || fail "exit status 0 after debootstrap failed"
[ ! -e "$chroot_dir" ] || fail "the half-made chroot is where a finished one goes"
called "^debootstrap .*--variant=minbase .*trixie " || fail "debootstrap not asked for trixie"
# What a clone needs, as the table of packages names it, and nothing else.
include=$(sed -n 's/^debootstrap .*--include=\([^ ]*\) .*/\1/p' "$log")
[ "$include" = "$(sh "$tree/scripts/ensure-packages" --list debian13-chroot | paste -sd , -)" ] ||
  fail "debootstrap's --include=$include is not the table's group debian13-chroot"
for package in ca-certificates git libicu76 wine64; do
  case ,$include, in
    *,$package,*) ;;
    *) fail "debootstrap not asked for $package, which a clone needs" ;;
  esac
done
! called "^debootstrap .* $chroot_dir $archive\$" || fail "debootstrap made it in place"
[ -z "$ran" ] || fail "the command ran in a half-made chroot"

run made-after-halfway 0 succeed
[ "$status" -eq 0 ] || fail "exit status $status"
called "^debootstrap .* $archive\$" || fail "debootstrap not run again, or not from the archive given"
[ -f "$chroot_dir/etc/finished" ] || fail "no finished chroot in its place"
[ ! -e "$chroot_dir/etc/interrupted" ] || fail "made on top of the interrupted one"
[ -d "$chroot_dir$tree" ] || fail "no place for the tree in the chroot"
for mounted in "--bind $chroot_dir $chroot_dir" "-t proc proc $chroot_dir/proc" \
  "--rbind /sys $chroot_dir/sys" "--rbind /dev $chroot_dir/dev" \
  "--bind $tree $chroot_dir$tree" "--bind -o ro $sdk $chroot_dir/opt/dotnet-from-host"; do
  called "^mount $mounted\$" || fail "not mounted: $mounted"
done
# The chroot's own mount comes first: one after the others would hide them.
[ "$(sed -n '/^mount /{p;q;}' "$log")" = "mount --bind $chroot_dir $chroot_dir" ] ||
  fail "the chroot not made a mount of its own before the others"
for package in git libicu76; do
  sed -n '/^chroot /,$p' "$log" | grep -q "^dpkg-query .* $package\$" ||
    fail "$package not asked for in the chroot"
done
case $ran_path in
  /opt/dotnet-from-host:*) ;;
  *) fail "the lent SDK not first on the command's PATH: $ran_path" ;;
esac
[ "$ran_dotnet_root" = /opt/dotnet-from-host ] ||
  fail "the command's DOTNET_ROOT is '$ran_dotnet_root', not the lent SDK"
called "^unshare --mount --propagation private$" || fail "the mounts not in a namespace of their own"
called "^chroot $chroot_dir\$" || fail "the command not run in the chroot"
[ "$ran" = "$tree/scripts" ] || fail "the command started in '$ran', not the caller's folder"

# Once made, it is reused as it is.
run reused 0 fail
[ "$status" -eq 0 ] || fail "exit status $status"
! called "^debootstrap" || fail "a finished chroot made again"
[ "$ran" = "$tree/scripts" ] || fail "the command started in '$ran', not the caller's folder"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all cases passed"
