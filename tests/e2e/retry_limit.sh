#!/bin/sh
# The suite retries a start that Wine fails now and then, and fails the run
# when more than a few launches needed a retry: a launcher that fails now and
# then must not pass as Wine's bad luck. Here the suite's own starts fail
# every Nth time (NVIM_HERE_FAIL_EVERY_NTH_START), over cases that launch a
# known number of times (13), so that the run's count of retries is known
# at least: a few pass, six fail the run, naming the retried cases.
#   retry_limit.sh WINE-RUN E2E-TESTS
set -eu
wine_run=$1 e2e_tests=$2
cases='ExitCode.*:Launch.*:Resolution.*:Handles.OneHandleForOutputAndError*'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failures=0

# The suite's limit: more retried launches than this fail the run.
allowed=3

# check EVERY RETRIES: with every EVERYth start failing, the run counts at
# least RETRIES retries (Wine's own failures may add to them), and it passes
# exactly when the count is within the limit.
check() {
  every=$1 retries=$2
  status=0
  NVIM_HERE_FAIL_EVERY_NTH_START=$every "$wine_run" "$e2e_tests" --gtest_filter="$cases" \
    --gtest_color=no >"$log" 2>&1 || status=$?
  summary=$(grep '^\[ RETRIES  \]' "$log" || true)
  echo "one start in $every failing: exit status $status; $summary"
  counted=$(printf '%s\n' "$summary" | sed -n 's/^\[ RETRIES  \] \([0-9]*\):.*/\1/p')
  problem=
  if [ -z "$counted" ] || [ "$counted" -lt "$retries" ]; then
    problem="not at least $retries retries"
    counted=0
  fi
  # Every case itself passed: a retried launch stands as its retry came.
  grep -q '^\[  PASSED  \] 9 tests\.' "$log" || problem="$problem; not all 9 cases passed"
  if [ "$counted" -le "$allowed" ]; then
    [ "$status" -eq 0 ] || problem="$problem; the run failed with $counted retries"
  else
    [ "$status" -ne 0 ] || problem="$problem; the run passed with $counted retries"
    grep -q 'launches made again: ' "$log" || problem="$problem; no list of the retried launches"
  fi
  if [ -n "$problem" ]; then
    echo "${problem#; }"
    cat "$log"
    failures=$((failures + 1))
  fi
}

check 6 2
check 3 6
[ "$failures" -eq 0 ] || exit 1
