#!/bin/sh
# scripts/ensure-packages against stand-ins for dpkg-query, apt-get,
# apt-cache, clang++, id, sudo and sleep on a PATH of their own, and a table
# of packages of its own, so that nothing is installed and no case waits:
# which packages of the table the groups asked for name, what it installs,
# through what, what it says when it cannot, and how it waits for another
# apt's lock.
#   ensure_packages.sh SCRIPT
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The script beside a table of its own, where it looks for the table.
mkdir -p "$scratch/tree/scripts/lib"
script=$scratch/tree/scripts/ensure-packages
cp "$1" "$script"
cat >"$scratch/tree/scripts/lib/debian-packages.txt" <<'EOF'
# A comment, and a blank line below.

ready                    first
wanted                   first second
other                    third
libclang-rt-@clang@-dev  fuzzing
from-elsewhere           elsewhere  if-no-command:elsewhere-tool
EOF

# The PATH holds the stand-ins and the few real tools the script and the
# stand-ins use, and nothing else: a machine's own sudo stays out of reach.
bin=$scratch/bin
mkdir "$bin"

# The installed packages are the lines of $state/installed; every call of a
# stand-in is a line of $state/log.
cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
package=$3
if grep -qx "$package" "$STUB_STATE/installed"; then
  printf 'install ok installed'
else
  printf 'unknown ok not-installed'
fi
EOF
# Fails `update` on the lists' lock while $state/locked_updates counts down,
# in the words of the locale it is given (only the C locale's are English);
# `install` adds its packages, or fails when STUB_INSTALL_FAILS is set.
cat >"$bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$STUB_STATE/log"
option=""
command=""
packages=""
for argument; do
  if [ "$option" = "-o" ]; then option=""; continue; fi
  case $argument in
    -o) option=-o ;;
    -*) ;;
    update | install) command=$argument ;;
    *) packages="$packages $argument" ;;
  esac
done
case $command in
  update)
    : >"$STUB_STATE/updated"
    locked=$(cat "$STUB_STATE/locked_updates")
    if [ "$locked" -gt 0 ]; then
      echo $((locked - 1)) >"$STUB_STATE/locked_updates"
      if [ "${LC_ALL:-}" = C.UTF-8 ]; then
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
      else
        echo "E: Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden." >&2
      fi
      exit 100
    fi
    ;;
  install)
    if [ -n "$STUB_INSTALL_FAILS" ]; then
      echo "E: Unable to locate package$packages" >&2
      exit 100
    fi
    for package in $packages; do echo "$package" >>"$STUB_STATE/installed"; done
    ;;
esac
EOF
# Knows of clang 14 once the package lists are there (after an update, or
# where STUB_LISTS is set), as Debian 12's apt does.
cat >"$bin/apt-cache" <<'EOF'
#!/bin/sh
echo "apt-cache $*" >>"$STUB_STATE/log"
if [ -z "$STUB_LISTS" ] && [ ! -e "$STUB_STATE/updated" ]; then
  echo "E: No packages found" >&2
  exit 100
fi
printf 'clang\n  Depends: clang-14\n  Breaks: <clang-3.2>\n'
EOF
# An installed clang 19, put on the PATH by the cases that want one, as are
# the stand-ins for a tool from elsewhere.
cat >"$scratch/clang++" <<'EOF'
#!/bin/sh
[ "$1" = -dumpversion ] && echo 19.1.7
EOF
printf '#!/bin/sh\n' >"$scratch/elsewhere-tool"
cat >"$bin/id" <<'EOF'
#!/bin/sh
echo "$STUB_UID"
EOF
cat >"$bin/sleep" <<'EOF'
#!/bin/sh
echo "sleep $*" >>"$STUB_STATE/log"
EOF
# A sudo that works without a password; put on the PATH by the cases that
# want one.
cat >"$scratch/sudo" <<'EOF'
#!/bin/sh
echo "sudo $*" >>"$STUB_STATE/log"
[ "$1" = -n ] && shift
exec "$@"
EOF
printf '#!/bin/sh\n' >"$bin/true"
chmod +x "$bin"/* "$scratch/sudo" "$scratch/clang++" "$scratch/elsewhere-tool"
for tool in cat date env grep mktemp rm; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done

failures=0
fail() {
  echo "FAIL $name: $*"
  failures=$((failures + 1))
}

# run NAME UID SUDO LOCKED INSTALLED... : runs the script for the groups
# $groups (default "first": the packages "ready" and "wanted") as user UID,
# with sudo or without (yes/no), with the lists' lock held for LOCKED
# updates and INSTALLED the packages already there; $apt_wait, where set, is
# its NVIM_HERE_APT_WAIT, $install_fails, where set, makes apt-get install
# fail, $lists, where set, gives apt package lists from the start, and
# $tools names stand-ins (clang++, elsewhere-tool) to put on the PATH.
# Leaves $status, $out (its standard error), $listed (its standard output)
# and $state.
run() {
  name=$1 uid=$2 with_sudo=$3 locked=$4
  shift 4
  state=$scratch/$name
  mkdir "$state"
  : >"$state/log"
  printf '%s\n' "$@" >"$state/installed"
  echo "$locked" >"$state/locked_updates"
  rm -f "$bin/sudo" "$bin/clang++" "$bin/elsewhere-tool"
  [ "$with_sudo" = no ] || ln -s "$scratch/sudo" "$bin/sudo"
  for tool in ${tools:-}; do ln -s "$scratch/$tool" "$bin/$tool"; done
  status=0
  # shellcheck disable=SC2086 # one word a group
  env -i PATH="$bin" STUB_STATE="$state" STUB_UID="$uid" STUB_INSTALL_FAILS="${install_fails:-}" \
    STUB_LISTS="${lists:-}" LC_ALL=de_DE.UTF-8 ${apt_wait+NVIM_HERE_APT_WAIT="$apt_wait"} \
    /bin/sh "$script" ${groups:-first} >"$state/out" 2>"$state/err" || status=$?
  out=$(cat "$state/err")
  listed=$(cat "$state/out")
  echo "== $name: exit status $status"
  sed 's/^/   /' "$state/err" "$state/log"
}

installed() { grep -qx "$1" "$state/installed"; }
called() { grep -q -- "$1" "$state/log"; }
said() { printf '%s\n' "$out" | grep -q -- "$1"; }

run nothing-missing 0 no 0 ready wanted
[ "$status" -eq 0 ] || fail "exit status $status"
[ ! -s "$state/log" ] || fail "apt-get called with every package there"

run as-root 0 no 0 ready
[ "$status" -eq 0 ] || fail "exit status $status"
installed wanted || fail "the missing package is still missing"
called "^apt-get .*update" || fail "the package lists were not updated"
called "^apt-get .*install .*DPkg::Lock::Timeout=600" || fail "no lock wait given to install"
! called "install.* ready" || fail "a package that is there installed again"
! called "^sudo" || fail "sudo used as root"

run through-sudo 1000 yes 0 ready
[ "$status" -eq 0 ] || fail "exit status $status"
installed wanted || fail "the missing package is still missing"
called "^sudo .*apt-get .*install .*wanted" || fail "not installed through sudo"

run no-sudo 1000 no 0 ready
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
said "missing: wanted$" || fail "the missing package not named"
said "sudo apt-get install wanted$" || fail "no way to install it named"
! called apt-get || fail "apt-get called without root"
! installed wanted || fail "installed without root"

# Another apt holds the lists' lock for two updates, then lets go.
run lock-let-go 0 no 2 ready
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(grep -c waiting "$state/err")" -eq 2 ] || fail "did not say twice that it waits"
[ "$(grep -c '^sleep' "$state/log")" -eq 2 ] || fail "did not wait between the tries"
installed wanted || fail "the missing package is still missing after the wait"

# A lock held past the time it may wait.
apt_wait=0
run lock-held 0 no 1000 ready
unset apt_wait
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
said "Could not get lock" || fail "apt's own words not shown"
said "nothing of wanted was installed" || fail "what it was after not named"
! installed wanted || fail "installed without the lock"

install_fails=yes
run install-fails 0 no 0 ready
unset install_fails
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
said "Unable to locate package wanted" || fail "apt's own words not shown"
said "could not install wanted" || fail "what it was after not named"

# Without root, every package missing from all the groups asked for is named
# in one message, each once and in the table's order, whatever the order of
# the groups.
groups="third second first"
run groups-no-sudo 1000 no 0
unset groups
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
said "nvim-here: these Debian packages are missing: ready wanted other$" || fail "not every missing package named once"
said "nvim-here: install them with: sudo apt-get install ready wanted other$" || fail "no one command for all of them"
[ "$(printf '%s\n' "$out" | grep -c missing)" -eq 1 ] || fail "more than one message"
! called apt-get || fail "apt-get called without root"

groups="second third"
run groups-as-root 0 no 0 other
unset groups
[ "$status" -eq 0 ] || fail "exit status $status"
installed wanted || fail "the package of the group second still missing"
! installed ready || fail "a package of a group not asked for installed"
! called "install.* other" || fail "a package that is there installed again"

groups="first secnd"
run unknown-group 0 no 0
unset groups
[ "$status" -eq 64 ] || fail "exit status $status, not 64"
said 'no group "secnd" in .*debian-packages.txt' || fail "the group it does not know not named"
! called apt-get || fail "apt-get called for a misspelt group"

groups="--list second first"
run list 1000 no 0
unset groups
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$listed" = "$(printf 'ready\nwanted')" ] || fail "listed '$listed', not ready and wanted"
! called apt-get || fail "apt-get called to list"

# The sanitizers' package is of the installed clang's version; with none
# installed, of the clang apt knows, where apt has its lists already or
# once it has made them.
groups=fuzzing tools=clang++
run clang-installed 0 no 0
[ "$status" -eq 0 ] || fail "exit status $status"
installed libclang-rt-19-dev || fail "not the installed clang's libclang-rt-19-dev"
groups=fuzzing tools="" lists=yes
run clang-from-lists 0 no 0
unset lists
[ "$status" -eq 0 ] || fail "exit status $status"
installed libclang-rt-14-dev || fail "not libclang-rt-14-dev, of the clang apt knows"
groups=fuzzing
run clang-after-update 0 no 0
[ "$status" -eq 0 ] || fail "exit status $status"
installed libclang-rt-14-dev || fail "not libclang-rt-14-dev, of the clang apt knows after its update"
run clang-unknown-no-sudo 1000 no 0
unset groups
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
said "run this again for libclang-rt-@clang@-dev" || fail "the package whose version is unknown not named"

# A package whose command is there from elsewhere is not wanted.
groups=elsewhere tools=elsewhere-tool
run command-elsewhere 0 no 0
[ "$status" -eq 0 ] || fail "exit status $status"
! called apt-get || fail "installed although its command is there"
groups=elsewhere tools=""
run command-missing 0 no 0
unset groups tools
[ "$status" -eq 0 ] || fail "exit status $status"
installed from-elsewhere || fail "not installed although its command is missing"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all cases passed"
