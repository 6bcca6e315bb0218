# Runs one judge of package-checks.ps1 for a step whose shell is not
# PowerShell (a cmd step), on what it reads from the environment by itself:
#
#   pwsh -NoProfile -NonInteractive -File .github/windows/judge.ps1 NAME || exit /b 1
#
# It prints each problem the judge NAME (a Get-...Problem function) finds
# and ends 1 when there is any; with none it says so and ends 0. A NAME
# that is no judge ends it 1 as well.
#
# Windows PowerShell 5.1 and PowerShell 7 alike.
param([Parameter(Mandatory)] [string] $Name)

$ErrorActionPreference = 'Stop'
. (Join-Path $PSScriptRoot 'package-checks.ps1')

if ($Name -notmatch '^Get-\w+Problem$' -or -not (Get-Command -Name $Name -CommandType Function -ErrorAction SilentlyContinue)) {
  Write-Output "judge.ps1: $Name is no judge of package-checks.ps1"
  exit 1
}
$problems = @(& $Name)
if ($problems.Count -ne 0) {
  foreach ($problem in $problems) { Write-Output "${Name}: $problem" }
  exit 1
}
Write-Output "${Name}: no problem"
exit 0
