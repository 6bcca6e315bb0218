# Runs one judge of the *-checks.ps1 files beside it (package-checks.ps1
# says what a judge is) for a step whose shell is not PowerShell (a cmd
# step), on what the judge reads from the environment by itself:
#
#   pwsh -NoProfile -NonInteractive -File tests/windows/judge.ps1 NAME || exit /b 1
#
# It prints each problem the judge NAME (a Get-...Problem function) finds
# and ends 1 when there is any; with none it says so and ends 0. A NAME
# that is no judge ends it 1 as well.
#
# Windows PowerShell 5.1 and PowerShell 7 alike.
param([Parameter(Mandatory)] [string] $Name)

$ErrorActionPreference = 'Stop'
foreach ($checks in @(Get-ChildItem -LiteralPath $PSScriptRoot -Filter '*-checks.ps1' | Sort-Object Name)) {
  . $checks.FullName
}

if ($Name -notmatch '^Get-\w+Problem$' -or -not (Get-Command -Name $Name -CommandType Function -ErrorAction SilentlyContinue)) {
  Write-Output "judge.ps1: $Name is no judge of the checks beside it"
  exit 1
}
$problems = @(& $Name)
if ($problems.Count -ne 0) {
  foreach ($problem in $problems) { Write-Output "${Name}: $problem" }
  exit 1
}
Write-Output "${Name}: no problem"
exit 0
