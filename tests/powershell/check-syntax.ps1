# The project's PowerShell read by PowerShell's own parser:
#
#   check-syntax.ps1 [-Root TREE] TOOLS_DIR EDITOR_PATH [TOOLS_DIR EDITOR_PATH]...
#       every PowerShell file git knows of in the tree (TREE, by default the
#       one this script is in), and the package's scripts as configured in
#       each TOOLS_DIR, whose install script must hold EDITOR_PATH as the
#       string it looks for the editor at; among the configurations, one
#       must have an editor path with an apostrophe in it, which the install
#       script's quoting has to double, and one a path without;
#   check-syntax.ps1 -Pieces DIR
#       the pieces of PowerShell in DIR that pieces.json lists, each
#       { file, line, where, windowsPowerShell }: a piece cut out of another
#       file, where its first line is the line given.
#
# Every file, and whatever else Windows PowerShell 5.1 runs (the
# `shell: powershell` steps and the blocks the README gives a reader to
# paste), must also hold nothing that only PowerShell 7 knows, and be ASCII
# or start with UTF-8's mark: the package's scripts, the Windows jobs' and
# the suite's all run there. The package's scripts ship with CRLF line ends.
[CmdletBinding(PositionalBinding = $false)]
param(
  [string] $Pieces,
  [string] $Root,
  [Parameter(Position = 0, ValueFromRemainingArguments = $true)] [string[]] $Packages = @()
)

$ErrorActionPreference = 'Stop'
Import-Module (Join-Path $PSScriptRoot 'PowerShellSyntax.psm1') -Force
$root = if ($Root) { $Root } else { Split-Path -Parent (Split-Path -Parent $PSScriptRoot) }

$script:problems = @()
$script:checked = 0
function Add-Problem([string] $Where, [string] $What) {
  # The parser's messages may quote a few lines of the script.
  $script:problems += "${Where}: $($What -replace '\s*\r?\n\s*', ' ')"
}

# Checks one script; $FirstLine is the line of its file that its first line
# is on.
function Test-Script([string] $Where, [string] $Text, [bool] $WindowsPowerShell, [int] $FirstLine = 1) {
  $script:checked++
  $parse = Read-PowerShellText $Text
  foreach ($parseError in $parse.Errors) {
    $line = $parseError.Extent.StartLineNumber + $FirstLine - 1
    Add-Problem $Where "line ${line}, column $($parseError.Extent.StartColumnNumber): $($parseError.Message)"
  }
  if ($WindowsPowerShell) {
    foreach ($finding in (Find-PowerShell7Syntax $parse)) {
      $line = $finding.Line + $FirstLine - 1
      Add-Problem $Where "line ${line}, column $($finding.Column): $($finding.What), which Windows PowerShell 5.1 cannot run"
    }
  }
  return $parse
}

function Test-ScriptFile([string] $Path, [string] $Where, [bool] $WindowsPowerShell) {
  $bytes = [System.IO.File]::ReadAllBytes($Path)
  if ($WindowsPowerShell -and -not (Test-WindowsPowerShellEncoding $bytes)) {
    Add-Problem $Where "neither ASCII nor marked as UTF-8: Windows PowerShell 5.1 would read it in the ANSI code page"
  }
  return Test-Script $Where (ConvertFrom-WindowsPowerShellBytes $bytes) $WindowsPowerShell
}

if ($Pieces) {
  foreach ($piece in @(Get-Content -Raw -LiteralPath (Join-Path $Pieces 'pieces.json') | ConvertFrom-Json)) {
    $text = [System.IO.File]::ReadAllText((Join-Path $Pieces $piece.file))
    Test-Script $piece.where $text ([bool] $piece.windowsPowerShell) ([int] $piece.line) | Out-Null
  }
} else {
  if ($Packages.Count -eq 0 -or $Packages.Count % 2 -ne 0) {
    Write-Error 'usage: check-syntax.ps1 [-Root TREE] TOOLS_DIR EDITOR_PATH [TOOLS_DIR EDITOR_PATH]... | -Pieces DIR'
  }
  $tracked = @(git -C $root ls-files --cached --others --exclude-standard -- '*.ps1' '*.psm1' '*.psd1' '*.ps1.in')
  if ($LASTEXITCODE -ne 0 -or $tracked.Count -eq 0) { Write-Error "git finds no PowerShell files in $root" }
  foreach ($file in $tracked) {
    Test-ScriptFile (Join-Path $root $file) $file $true | Out-Null
  }

  # The install script gives the editor's path in single quotes, so an
  # apostrophe in it is the one character its configuration must escape.
  $editors = @(for ($i = 1; $i -lt $Packages.Count; $i += 2) { $Packages[$i] })
  if (@($editors | Where-Object { $_.Contains("'") }).Count -eq 0) {
    Add-Problem 'the configurations given' "none has an editor path with an apostrophe, so the install script's quoting of one goes unread"
  }
  if (@($editors | Where-Object { -not $_.Contains("'") }).Count -eq 0) {
    Add-Problem 'the configurations given' 'none has an editor path without an apostrophe'
  }

  for ($i = 0; $i -lt $Packages.Count; $i += 2) {
    $tools = $Packages[$i]
    $editor = $Packages[$i + 1]
    foreach ($name in 'chocolateyInstall.ps1', 'chocolateyUninstall.ps1', 'nvim-here-path.ps1',
        'nvim-here-verb.ps1', 'nvim-here-open.ps1') {
      $path = Join-Path $tools $name
      $where = "$path (for $editor)"
      if (-not (Test-Path -LiteralPath $path -PathType Leaf)) {
        Add-Problem $where 'missing'
        continue
      }
      $bytes = [System.IO.File]::ReadAllBytes($path)
      $text = ConvertFrom-WindowsPowerShellBytes $bytes
      if ($text -match '@[A-Z][A-Z0-9_]*@') { Add-Problem $where "$($Matches[0]) was left unfilled" }
      if (($text -replace "`r`n", '') -match "`n") { Add-Problem $where 'a line ends without CRLF' }
      $parse = Test-ScriptFile $path $where $true
      if ($name -eq 'chocolateyInstall.ps1') {
        $values = Get-AssignedString $parse 'editor'
        if ($values.Count -ne 1 -or $values[0] -cne $editor) {
          Add-Problem $where ("`$editor is given [$($values -join '; ')] as Windows PowerShell 5.1 " +
            "reads it, not the editor's path $editor")
        }
      }
    }
  }
}

# A check that finds nothing to read would pass whatever the tree holds.
if ($script:checked -eq 0) { Add-Problem ($(if ($Pieces) { $Pieces } else { $root })) 'no PowerShell found to read' }

foreach ($problem in $script:problems) { [Console]::Error.WriteLine("check-syntax: $problem") }
if ($script:problems.Count -gt 0) { exit 1 }
$what = if ($Pieces) { 'pieces' } else { 'files' }
Write-Output "check-syntax: $($script:checked) PowerShell $what parse, as Windows PowerShell 5.1 needs where it runs them"
exit 0
