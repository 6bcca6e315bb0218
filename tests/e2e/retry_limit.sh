#!/bin/sh
# The suite retries a start that Wine fails now and then, and fails the run
# when more than a few launches needed a retry: a launcher that fails now and
# then must not pass as Wine's bad luck. Here starts fail on purpose, of both
# kinds the harness makes again: its own start of the launcher
# (NVIM_HERE_FAILED_STARTS: that many launches each fail once) and the
# launcher's start of the editor, as the launcher's report says it
# (NVIM_HERE_FAILED_EDITOR_STARTS: that many launches after those). The
# limit must hold from both sides: with as many as it allows the run passes;
# with one more it fails, naming the retried cases. While starts fail on
# purpose the suite counts those alone, so that Wine's own failures, which
# may come on top, change neither count nor verdict.
#
# The cases are ones that read none of the report's words: they pass on
# what the editor saw and the exit status, so that only the retry decides.
#   retry_limit.sh WINE-RUN E2E-TESTS RETRIES-ALLOWED
set -eu
wine_run=$1 e2e_tests=$2 allowed=$3
cases='Launch.*:Resolution.*'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failures=0

# The cases the filter picks, by the suite's own list: a case's line there
# starts with two spaces.
listed=$("$wine_run" "$e2e_tests" --gtest_filter="$cases" --gtest_list_tests | grep -c '^  ' ||
  true)
# Each planted failure needs a launch of its own, and both kinds are planted.
if [ "$listed" -le "$allowed" ] || [ "$allowed" -lt 2 ]; then
  echo "the filter picks $listed cases, too few to plant $((allowed + 1)) failed starts;" \
    "or the limit of $allowed leaves no room for both kinds"
  exit 1
fi

# failed_cases: what each case that failed printed, from its start to its
# verdict, its launches among it (the harness lists them for a failed case).
failed_cases() {
  awk '/^\[ RUN      \] / { block = "" }
    { block = block $0 "\n" }
    /^\[  FAILED  \] [^ ]+ \(/ { printf "%s", block; block = "" }' "$log"
}

# check OWN EDITOR VERDICT: with OWN of the harness's starts and EDITOR of
# the launcher's failing, the run counts exactly that many retries, every
# case passes, and the run ends as VERDICT says (passes or fails); one that
# fails names the retried launches.
check() {
  own=$1 editor=$2 verdict=$3
  planted=$((own + editor))
  status=0
  NVIM_HERE_FAILED_STARTS=$own NVIM_HERE_FAILED_EDITOR_STARTS=$editor \
    "$wine_run" "$e2e_tests" --gtest_filter="$cases" --gtest_color=no >"$log" 2>&1 ||
    status=$?
  summary=$(grep '^\[ RETRIES  \]' "$log" || true)
  what="$own of the launcher's starts and $editor of the editor's failing"
  echo "$what: exit status $status; $summary"
  counted=$(printf '%s\n' "$summary" | sed -n 's/^\[ RETRIES  \] \([0-9]*\), at most [0-9]*:.*/\1/p')
  problem=
  [ "$counted" = "$planted" ] ||
    problem="$problem; ${counted:-no} retries counted, not the $planted planted"
  own_retries=$(grep -c '^\[ RETRY    \] this test failed its start of the launcher on purpose: .*, planted; launching again' "$log" ||
    true)
  [ "$own_retries" -eq "$own" ] ||
    problem="$problem; $own_retries of the launcher's planted starts made again, not $own"
  editor_retries=$(grep -c '^\[ RETRY    \] the launcher could not start the editor, failed on purpose: .*, planted; launching again' "$log" ||
    true)
  [ "$editor_retries" -eq "$editor" ] ||
    problem="$problem; $editor_retries of the editor's planted starts made again, not $editor"
  # Every case itself passed: a retried launch stands as its retry came.
  failed=$(sed -n 's/^\[  FAILED  \] \([^ ]*\) (.*/\1/p' "$log" | tr '\n' ' ')
  grep -q "^\[  PASSED  \] $listed tests\?\." "$log" ||
    problem="$problem; not all $listed cases passed${failed:+, these failed: $failed}"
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
    echo "FAILED: with $what: ${problem#; }"
    if [ -n "$failed" ]; then
      echo "what the cases that failed printed:"
      failed_cases | sed 's/^/  | /'
    else
      echo "what the run printed:"
      sed 's/^/  | /' "$log"
    fi
    failures=$((failures + 1))
  fi
}

# As many as the limit allows, then one more, each with both kinds.
own=$((allowed / 2))
check "$own" $((allowed - own)) passes
check $((own + 1)) $((allowed - own)) fails
[ "$failures" -eq 0 ] || exit 1
