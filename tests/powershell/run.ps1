# Runs every *.Tests.ps1 beside this script with Pester 5 or later, under
# Windows PowerShell 5.1 and PowerShell 7 alike (so nothing here, nor in the
# tests, needs PowerShell 7), and ends with one line of counts:
#
#   N passed, N failed[, N skipped]
#
# It exits 0 only when Pester's result says the run passed (every file
# loaded, no case, setup or teardown failed), and at least as
# many cases passed as minimums.psd1 beside it asks where this runs: on
# Windows (PowerShell for Windows under Wine too) and elsewhere, in all and
# of each tag it names. A run where no case passed fails whatever those say.
# Each unmet rule gets a line of its own before the counts.
#
#   run.ps1 [-PesterModule PATH]
#
# PATH names the Pester module to import (its .psd1 or its folder); without
# it, the newest Pester 5 or later that PowerShell finds is used.
param([string] $PesterModule)

$ErrorActionPreference = 'Stop'

# Pester and the tests call PowerShell's own modules' commands, which
# PowerShell loads by itself from the folders of its module path. Where it
# cannot, every test would fail on a command it does not know: this says so
# once, with where it looked (by throw: Write-Error is such a command).
if (-not (Get-Command -Name Add-Member -ErrorAction SilentlyContinue)) {
  throw ("PowerShell does not load its own modules: Add-Member " +
    "(Microsoft.PowerShell.Utility's) is unknown. PSHOME: $PSHOME; module path: $env:PSModulePath")
}

if ($PesterModule) {
  Import-Module -Name $PesterModule -Force
} else {
  $newest = Get-Module -ListAvailable -Name Pester |
    Where-Object { $_.Version.Major -ge 5 } |
    Sort-Object -Property Version -Descending |
    Select-Object -First 1
  if ($null -eq $newest) {
    Write-Error ('No Pester 5 or later is installed (Windows ships 3.4): install it, ' +
      'or name one with -PesterModule.')
  }
  Import-Module -Name $newest.Path -Force
}
$pester = Get-Module -Name Pester
if ($pester.Version.Major -lt 5) {
  Write-Error "Pester $($pester.Version) is loaded; these tests need Pester 5 or later."
}

$files = @(Get-ChildItem -LiteralPath $PSScriptRoot -Filter '*.Tests.ps1' | ForEach-Object { $_.FullName })
Write-Host "Pester $($pester.Version) on PowerShell $($PSVersionTable.PSVersion)"
if ($files.Count -eq 0) {
  Write-Host "No *.Tests.ps1 in $PSScriptRoot."
  Write-Host '0 passed, 0 failed'
  exit 1
}

# Where this runs, as minimums.psd1 names it: PowerShell for Windows, under
# Wine as well, reports Win32NT.
$platform = if ([Environment]::OSVersion.Platform -eq 'Win32NT') { 'Windows' } else { 'Elsewhere' }
$minimumsFile = Join-Path $PSScriptRoot 'minimums.psd1'
$minimums = $null
$unreadable = $null
try {
  $minimums = (Import-PowerShellDataFile -LiteralPath $minimumsFile)[$platform]
} catch {
  $unreadable = $_.Exception.Message
}
if ($null -eq $minimums -or $minimums -isnot [hashtable] -or @($minimums.Values | Where-Object { $_ -isnot [int] -or $_ -lt 0 }).Count -gt 0) {
  if ($null -eq $unreadable) { $unreadable = "it gives no counts for $platform" }
  Write-Host "run.ps1: $minimumsFile, the cases that must pass, is not read: $unreadable"
  Write-Host '0 passed, 0 failed'
  exit 1
}
$configuration = New-PesterConfiguration
$configuration.Run.Path = $files
$configuration.Run.PassThru = $true
$configuration.Output.Verbosity = 'Detailed'
$result = Invoke-Pester -Configuration $configuration

# Pester's own verdict and counts. Its Result is Failed where a case failed,
# where a file did not load (a container that failed) and where a setup or
# a teardown threw (a block that failed: a setup fails its cases as well, a
# teardown leaves them passed); each of those counts as a failure here.
$failed = $result.FailedCount + $result.FailedContainersCount + $result.FailedBlocksCount

# Files that load, and cases that are skipped, can add up to a run that
# checked nothing, or less than it should: a case skipped everywhere, or a
# file whose cases went, fails no case.
$unmet = @()
if ($result.PassedCount -eq 0) { $unmet += 'no case passed' }
foreach ($name in @($minimums.Keys | Sort-Object)) {
  $wanted = $minimums[$name]
  if ($name -eq 'All') {
    $count = $result.PassedCount
    $what = 'cases'
  } else {
    # A case carries its own tags and those of the blocks around it.
    $count = @($result.Passed | Where-Object {
        $tags = @($_.Tag)
        for ($block = $_.Block; $null -ne $block; $block = $block.Parent) { $tags += @($block.Tag) }
        $tags -contains $name
      }).Count
    $what = "cases tagged $name"
  }
  if ($count -lt $wanted) { $unmet += "at least $wanted $what must pass on $platform, and $count did" }
}
foreach ($rule in $unmet) { Write-Host "run.ps1: $rule" }

$summary = "$($result.PassedCount) passed, $failed failed"
if ($result.SkippedCount -gt 0) { $summary += ", $($result.SkippedCount) skipped" }
Write-Host $summary
if ($result.Result -ne 'Passed' -or $unmet.Count -gt 0) { exit 1 }
exit 0
