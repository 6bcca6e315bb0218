# shellcheck shell=sh
# Sourced by the scripts that run Windows programs under Wine.

# windows_path PATH: a Unix path as a Windows program under Wine names it;
# Wine shows the Unix file system as drive Z:.
windows_path() {
  printf 'Z:%s' "$(printf '%s' "$1" | sed 's|/|\\|g')"
}

# wine_layout: the command that runs Wine with the address space's layout
# fixed, or nothing where the system does not allow that.
#
# Wine's process creation fails now and then with error 1359 ("failed to map
# the shared user data", c0000018). Debian 12's Wine has no preloader, and
# its loader is not position independent: it lies at 0x7d000000, and the
# kernel starts its heap at a random offset above it (up to 1 GB on the
# kernels tried), which now and then covers the page Wine maps at 0x7ffe0000
# in every process, so that the new process dies before it starts. (Debian
# 13's loader is position independent, with its heap far from there.) With
# the address space's randomisation off the heap starts right after the
# loader, in every Wine process started from here (children inherit the
# setting). A system that does not allow that (Docker's default seccomp
# profile) runs Wine as it is, and the end-to-end harness retries such starts
# within its limit (the other checks do not); NVIM_HERE_WINE_RANDOM_LAYOUT=1 keeps the randomisation,
# to see them.
wine_layout() {
  if [ "${NVIM_HERE_WINE_RANDOM_LAYOUT:-}" != 1 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
    printf 'setarch %s -R\n' "$(uname -m)"
  fi
}

# with_wine_layout SCRIPT [ARGUMENT]...: runs the calling script (SCRIPT,
# its $0) again under wine_layout's command, once, so that every Wine
# process it starts, its own PowerShell's children too, has the fixed
# layout; returns where there is none to take.
with_wine_layout() {
  if [ -z "${NVIM_HERE_WINE_LAYOUT_TAKEN:-}" ]; then
    NVIM_HERE_WINE_LAYOUT_TAKEN=1
    export NVIM_HERE_WINE_LAYOUT_TAKEN
    layout=$(wine_layout)
    if [ -n "$layout" ]; then
      exec $layout "$@"
    fi
  fi
}
