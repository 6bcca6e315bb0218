#!/bin/sh
# The suite retries a start that Wine fails now and then, and fails the run
# when more than a few launches needed a retry: a launcher that fails now and
# then must not pass as Wine's bad luck. Here the suite's own starts fail
# every Nth time (NVIM_HERE_FAIL_EVERY_NTH_START), over cases that launch a
# known number of times (13), so that the run's count of retries is known:
# a few pass, six fail the run, naming the retried cases.
#   retry_limit.sh WINE-RUN E2E-TESTS
set -eu
wine_run=$1 e2e_tests=$2
cases='ExitCode.*:Launch.*:Resolution.*:Handles.OneHandleForOutputAndError*'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failures=0

# check EVERY RETRIES PASSES: with every EVERYth start failing, the run
# counts RETRIES retries and passes (yes) or fails (no).
check() {
  every=$1 retries=$2 passes=$3
  status=0
  NVIM_HERE_FAIL_EVERY_NTH_START=$every "$wine_run" "$e2e_tests" --gtest_filter="$cases" \
    --gtest_color=no >"$log" 2>&1 || status=$?
  summary=$(grep '^\[ RETRIES  \]' "$log" || true)
  echo "one start in $every failing: exit status $status; $summary"
  problem=
  case $summary in
    "[ RETRIES  ] $retries:"*) ;;
    *) problem="not $retries retries" ;;
  esac
  # Every case itself passed: a retried launch stands as its retry came.
  grep -q '^\[  PASSED  \] 9 tests\.' "$log" || problem="$problem; not all 9 cases passed"
  if [ "$passes" = yes ]; then
    [ "$status" -eq 0 ] || problem="$problem; the run failed"
  else
    [ "$status" -ne 0 ] || problem="$problem; the run passed"
    grep -q 'launches made again: ' "$log" || problem="$problem; no list of the retried launches"
  fi
  if [ -n "$problem" ]; then
    echo "${problem#; }"
    cat "$log"
    failures=$((failures + 1))
  fi
}

check 6 2 yes
check 3 6 no
[ "$failures" -eq 0 ] || exit 1
