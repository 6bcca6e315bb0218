#!/bin/sh
# The suite retries a start that Wine fails now and then, and fails the run
# when more than a few launches needed a retry: a launcher that fails now and
# then must not pass as Wine's bad luck. Here the suite's own starts fail on
# purpose (NVIM_HERE_FAILED_STARTS: that many launches each fail once), and
# the limit must hold from both sides: with as many as it allows the run
# passes; with one more it fails, naming the retried cases. While starts fail
# on purpose the suite counts those alone, so that Wine's own failures, which
# may come on top, change neither count nor verdict.
#   retry_limit.sh WINE-RUN E2E-TESTS RETRIES-ALLOWED
set -eu
wine_run=$1 e2e_tests=$2 allowed=$3
cases='ExitCode.*:Launch.*:Resolution.*:Handles.OneHandleForOutputAndError*'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failures=0

# The cases the filter picks, by the suite's own list: a case's line there
# starts with two spaces.
listed=$("$wine_run" "$e2e_tests" --gtest_filter="$cases" --gtest_list_tests | grep -c '^  ' ||
  true)
# Each planted failure needs a launch of its own.
if [ "$listed" -le "$allowed" ]; then
  echo "the filter picks $listed cases, too few to plant $((allowed + 1)) failed starts"
  exit 1
fi

# check PLANTED VERDICT: with PLANTED starts failing, the run counts exactly
# that many retries, every case passes, and the run ends as VERDICT says
# (passes or fails); one that fails names the retried launches.
check() {
  planted=$1 verdict=$2
  status=0
  NVIM_HERE_FAILED_STARTS=$planted "$wine_run" "$e2e_tests" --gtest_filter="$cases" \
    --gtest_color=no >"$log" 2>&1 || status=$?
  summary=$(grep '^\[ RETRIES  \]' "$log" || true)
  echo "$planted starts failing: exit status $status; $summary"
  counted=$(printf '%s\n' "$summary" | sed -n 's/^\[ RETRIES  \] \([0-9]*\), at most [0-9]*:.*/\1/p')
  problem=
  [ "$counted" = "$planted" ] ||
    problem="$problem; ${counted:-no} retries counted, not the $planted planted"
  planted_retries=$(grep -c '^\[ RETRY    \] .*, planted; launching again' "$log" ||
    true)
  [ "$planted_retries" -eq "$planted" ] ||
    problem="$problem; $planted_retries planted starts made again, not $planted"
  # Every case itself passed: a retried launch stands as its retry came.
  grep -q "^\[  PASSED  \] $listed tests\?\." "$log" ||
    problem="$problem; not all $listed cases passed"
  case $verdict in
    passes)
      [ "$status" -eq 0 ] ||
        problem="$problem; the run failed (exit status $status) with $planted retries, which the limit of $allowed allows"
      ;;
    fails)
      [ "$status" -ne 0 ] ||
        problem="$problem; the run passed with $planted retries, beyond the limit of $allowed"
      grep -q '^launches made again: [^ ]' "$log" ||
        problem="$problem; no list of the retried launches"
      ;;
  esac
  if [ -n "$problem" ]; then
    echo "${problem#; }"
    cat "$log"
    failures=$((failures + 1))
  fi
}

check "$allowed" passes
check $((allowed + 1)) fails
[ "$failures" -eq 0 ] || exit 1
