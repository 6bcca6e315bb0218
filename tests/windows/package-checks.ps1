# What the Windows workflow's steps decide, dot-sourced by each: where the
# package and the editor are, the PATH as the registry holds it, README.md's
# install lines, and the judges.
#
# A judge is a function named Get-...Problem. It takes what a step saw as
# parameters and returns what is wrong with it, one sentence a fault, and
# nothing at all when all is well; it never throws for a fault it finds.
# The step that calls it keeps the answer and fails on it:
#
#   $problems = @(Get-...Problem ...)
#   if ($problems.Count -ne 0) { throw ($problems -join [Environment]::NewLine) }
#
# and a cmd step runs one through judge.ps1 beside this file, which ends 1
# on any problem (`pwsh ... -File tests/windows/judge.ps1 NAME || exit /b 1`).
# checks/check-workflows holds every step that names a judge to one of
# those forms; tests/powershell/PackageChecks.Tests.ps1 tries each judge on
# good and bad inputs anywhere. The few functions that read the registry or
# start programs stay thin, and the tests stand in for them.
#
# Windows PowerShell 5.1 and PowerShell 7 alike.

# The editor's path that the release's package was built for, as the
# package's own verb script names it (Get-NvimHereEditor, filled in when the
# project was configured), so that a build for another path is checked at
# that path. Dist is the folder that holds the release's files, the package
# (nvim-here.VERSION.nupkg) among them. Throws where it cannot be read.
function Get-PackageEditor([string] $Dist) {
  # Matched by PowerShell, not by the file system's own wildcards, which
  # under Wine find no name for this pattern.
  $packages = @(Get-ChildItem -LiteralPath $Dist -File | Where-Object { $_.Name -like 'nvim-here.*.nupkg' })
  if ($packages.Count -ne 1) {
    throw "$Dist holds $($packages.Count) packages (nvim-here.VERSION.nupkg), not one"
  }
  Add-Type -AssemblyName System.IO.Compression.FileSystem
  $archive = [IO.Compression.ZipFile]::OpenRead($packages[0].FullName)
  try {
    $entry = $archive.GetEntry('tools/nvim-here-verb.ps1')
    if ($null -eq $entry) { throw "$($packages[0].Name) holds no tools/nvim-here-verb.ps1" }
    # UTF-8, which the reader takes by default, marked where the path has
    # letters beyond ASCII.
    $reader = New-Object IO.StreamReader -ArgumentList $entry.Open()
    try { $code = $reader.ReadToEnd() } finally { $reader.Dispose() }
  } finally {
    $archive.Dispose()
  }
  # In a scope of its own, so that none of the script's functions stays.
  & {
    . ([scriptblock]::Create($code))
    Get-NvimHereEditor
  }
}

# Where the Windows job runs, the release's files are in dist/ of its
# workspace; elsewhere (the tests) there is no package, and no editor path.
$Dist = if ($env:GITHUB_WORKSPACE) { Join-Path $env:GITHUB_WORKSPACE 'dist' }
$Editor = if ($Dist -and (Test-Path -LiteralPath $Dist -PathType Container)) { Get-PackageEditor $Dist }
# The package's folder that goes on the PATH; set where Chocolatey is.
$Bin = if ($env:ChocolateyInstall) { Join-Path $env:ChocolateyInstall 'lib\nvim-here\tools\bin' }
$SavedPath = if ($env:RUNNER_TEMP) { Join-Path $env:RUNNER_TEMP 'path-before-nvim-here.json' }

# A PATH value's entries as written: %VARIABLES% left as they are, a
# trailing backslash dropped and empty entries skipped, so that one folder
# compares as one entry.
function ConvertTo-PathEntry([AllowEmptyString()] [AllowNull()] [string] $Value) {
  @("$Value" -split ';' | Where-Object { $_ -ne '' } | ForEach-Object { $_.TrimEnd('\') })
}

# The registry key that holds the machine's or the user's environment, or
# nothing where there is none. The PATH is read through here alone, so that
# the tests can hand the readers below a key of their own.
function Get-EnvironmentKey([ValidateSet('Machine', 'User')] [string] $Scope) {
  $key = if ($Scope -eq 'Machine') {
    'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
  } else {
    'HKCU:\Environment'
  }
  if (Test-Path -LiteralPath $key) { Get-Item -LiteralPath $key }
}

# A scope's PATH entries as the registry holds them, %VARIABLES% unexpanded:
# read expanded, an install that wrote them back expanded would compare as
# unchanged.
function Get-PathEntry([ValidateSet('Machine', 'User')] [string] $Scope) {
  $key = Get-EnvironmentKey $Scope
  $value = if ($null -ne $key) { $key.GetValue('Path', '', 'DoNotExpandEnvironmentNames') }
  ConvertTo-PathEntry $value
}

# Both scopes' entries, as Get-PathChangeProblem takes them.
function Get-PathState {
  @{ Machine = @(Get-PathEntry Machine); User = @(Get-PathEntry User) }
}

# Keeps the PATH as it is now for a later step (each step is a new shell).
function Save-PathEntry([string] $Path = $SavedPath) {
  $state = Get-PathState
  # Plain string arrays, which both PowerShells write as JSON arrays.
  [pscustomobject] @{ Machine = [string[]] $state.Machine; User = [string[]] $state.User } |
    ConvertTo-Json | Set-Content -LiteralPath $Path -Encoding UTF8
}

# The PATH as Save-PathEntry kept it.
function Read-SavedPathEntry([string] $Path = $SavedPath) {
  $saved = Get-Content -Raw -LiteralPath $Path -Encoding UTF8 | ConvertFrom-Json
  # An empty list comes back from JSON as nothing at all.
  @{ Machine = @($saved.Machine | Where-Object { $_ }); User = @($saved.User | Where-Object { $_ }) }
}

# Judge: what is wrong with a change of the machine's and the user's PATH.
# The machine's PATH is to gain exactly the folders in MachineGained and
# lose exactly those in MachineLost; the user's PATH is to stay as it was.
# Windows compares PATH entries without regard to case, and so does this.
# Before and Now map 'Machine' and 'User' to their entries.
function Get-PathChangeProblem(
  [Parameter(Mandatory)] [hashtable] $Before,
  [Parameter(Mandatory)] [hashtable] $Now,
  [string[]] $MachineGained = @(),
  [string[]] $MachineLost = @()
) {
  Compare-PathChange $Before $Now 'Machine' $MachineGained $MachineLost
}

# What is wrong with a change of both scopes' PATH, one sentence a scope,
# Scope's first: Scope's PATH is to gain exactly Gained and lose exactly
# Lost, the other's to stay as it was. The PATH judges share it.
function Compare-PathChange([hashtable] $Before, [hashtable] $Now, [string] $Scope,
  [string[]] $Gained, [string[]] $Lost) {
  $other = if ($Scope -eq 'Machine') { 'User' } else { 'Machine' }
  foreach ($each in $Scope, $other) {
    $was = @($Before[$each] | Where-Object { $_ } | ForEach-Object { $_.TrimEnd('\') })
    $is = @($Now[$each] | Where-Object { $_ } | ForEach-Object { $_.TrimEnd('\') })
    $gainedNow = @($is | Where-Object { $was -notcontains $_ } | Sort-Object -Unique)
    $lostNow = @($was | Where-Object { $is -notcontains $_ } | Sort-Object -Unique)
    $wantGained = @()
    $wantLost = @()
    if ($each -eq $Scope) {
      $wantGained = @($Gained | Where-Object { $_ } | ForEach-Object { $_.TrimEnd('\') } | Sort-Object -Unique)
      $wantLost = @($Lost | Where-Object { $_ } | ForEach-Object { $_.TrimEnd('\') } | Sort-Object -Unique)
    }
    if (($gainedNow -join ';') -ne ($wantGained -join ';') -or ($lostNow -join ';') -ne ($wantLost -join ';')) {
      "the $each PATH gained [$($gainedNow -join '; ')] and lost [$($lostNow -join '; ')]; " +
      "it should have gained [$($wantGained -join '; ')] and lost [$($wantLost -join '; ')]"
    }
  }
}

# The lines of choco's output that warn of the editor's path.
function Select-EditorWarning([string] $Output, [string] $Editor) {
  @($Output -split "`r?`n" | Where-Object { $_ -match '^\s*WARNING:' -and $_.Contains($Editor) })
}

# Judge: what is wrong with choco's output where the install is to warn of
# a missing editor (Wanted) or, with the editor there, not to.
function Get-EditorWarningProblem([string] $Output, [string] $Editor, [bool] $Wanted) {
  $warnings = @(Select-EditorWarning $Output $Editor)
  if ($Wanted -and $warnings.Count -eq 0) {
    "choco's output has no warning that names $Editor"
  } elseif (-not $Wanted -and $warnings.Count -ne 0) {
    "with the editor there, choco's output warns: $($warnings -join ' ')"
  }
}

# Judge: what is wrong with what a new shell found for a program's name
# (Found, the paths Get-Command -All gave): it is to find Program alone.
function Get-CommandLookupProblem([AllowEmptyCollection()] [string[]] $Found, [string] $Program) {
  $Found = @($Found)
  if ($Found.Count -ne 1 -or $Found[0] -ne $Program) {
    "a new shell finds $(($Program -split '[\\/]')[-1]) as [$($Found -join '; ')], not as $Program alone"
  }
}

# The Windows error that starting a missing editor meets: the file is not
# found where its folder is there, the path is not found where it is not.
function Get-MissingEditorError([string] $Editor) {
  if (Test-Path -LiteralPath (Split-Path -Parent $Editor) -PathType Container) { 2 } else { 3 }
}

# The first lines of nvim-here's reports as its own rule code words them:
# the report-lines.txt that the build writes, and the test bundle carries
# (NVIM_HERE_REPORT_LINES names it), one NAME=LINE a line. A table keyed by
# NAME; a file missing or without a line throws, as nothing can be judged.
function Read-ReportLines([string] $Path = $env:NVIM_HERE_REPORT_LINES) {
  if (-not $Path -or -not (Test-Path -LiteralPath $Path -PathType Leaf)) {
    throw "no report lines at [$Path]: the build's report-lines.txt, named by NVIM_HERE_REPORT_LINES"
  }
  $lines = @{}
  foreach ($line in [IO.File]::ReadAllLines($Path)) {
    $at = $line.IndexOf('=')
    if ($at -gt 0) { $lines[$line.Substring(0, $at)] = $line.Substring($at + 1) }
  }
  if ($lines.Count -eq 0) { throw "$Path holds no NAME=LINE line" }
  $lines
}

# The first line named Name in Lines, with SystemText where the launcher puts
# the system's text for the error (%SYSTEM_TEXT% there).
function Get-ReportLine([hashtable] $Lines, [string] $Name, [string] $SystemText) {
  if (-not $Lines.ContainsKey($Name)) { throw "the report lines have no $Name" }
  $Lines[$Name].Replace('%SYSTEM_TEXT%', $SystemText)
}

# What is wrong with a report of nvim-here's, What naming the run: its first
# line is to be First exactly, then an empty line and where the failure was
# seen.
function Get-ReportProblem([string] $What, [AllowEmptyCollection()] [string[]] $Report, [string] $First) {
  $Report = @($Report)
  if ($Report.Count -eq 0) {
    "with $What, nothing was written to standard error"
  } elseif ($Report[0] -cne $First) {
    "with $What, the report starts [$($Report[0])], not [$First]"
  } elseif ($Report.Count -lt 3 -or $Report[1] -ne '' -or $Report[2] -notmatch '^raised in ') {
    "with $What, the report has no empty line and place after its first: [$($Report -join '] [')]"
  }
}

# Judge: what is wrong with nvim-here's run when no editor stands at its
# path: it is to end with exit status 2 and write a report whose first line
# is the start's failure with Code, in Windows' own words (Message), as the
# report lines word it.
function Get-NoEditorProblem(
  [int] $Status,
  [AllowEmptyCollection()] [string[]] $Report,
  [int] $Code,
  [string] $Message,
  [hashtable] $Lines = (Read-ReportLines)
) {
  if ($Status -ne 2) { "with no editor, the exit status is $Status, not 2" }
  Get-ReportProblem 'no editor' $Report (Get-ReportLine $Lines "start-failed-$Code" $Message)
}

# Judge: what is wrong with nvim-here's run when the editor ended with
# ExitCode: after 0 it is to end with 0 and write nothing; after any other
# code with exit status 2 and a report that names the code, as the report
# lines word it ($LASTEXITCODE gives a code above 0x7fffffff as negative).
function Get-EditorExitProblem(
  [long] $ExitCode,
  [int] $Status,
  [AllowEmptyCollection()] [string[]] $Report,
  [hashtable] $Lines = (Read-ReportLines)
) {
  $Report = @($Report)
  $what = "the editor ending with $ExitCode"
  if ($ExitCode -eq 0) {
    if ($Status -ne 0) { "with $what, the exit status is $Status, not 0" }
    if ($Report.Count -ne 0) { "with $what, standard error got [$($Report -join '] [')], not nothing" }
    return
  }
  if ($Status -ne 2) { "with $what, the exit status is $Status, not 2" }
  Get-ReportProblem $what $Report (Get-ReportLine $Lines "editor-ended-$($ExitCode -band 0xffffffffL)")
}

# The file that cmd starts for a program's bare Name: the first folder of
# Path, in order, that holds Name with one of PathExt's extensions, tried in
# their order. Nothing where none does. Exists says whether a file is there.
function Resolve-ProgramOnPath(
  [string] $Name,
  [AllowEmptyString()] [string] $Path,
  [AllowEmptyString()] [string] $PathExt,
  [scriptblock] $Exists = { param($File) Test-Path -LiteralPath $File -PathType Leaf }
) {
  $extensions = @("$PathExt" -split ';' | Where-Object { $_ })
  if ($extensions.Count -eq 0) { $extensions = @('.COM', '.EXE', '.BAT', '.CMD') }
  foreach ($folder in (ConvertTo-PathEntry $Path)) {
    foreach ($extension in $extensions) {
      $file = [IO.Path]::Combine($folder, "$Name$extension")
      if (& $Exists $file) { return $file }
    }
  }
}

# Judge: what is wrong with the PATH that run-tests.cmd is started with,
# which is to have Git's Unix tools ahead of Windows' own: a find called by
# name must reach Git's find, not Windows' (in SystemRoot), so that a script
# that relied on Windows' find by name would fail here as on many a
# developer's machine.
function Get-GitToolsProblem(
  [AllowEmptyString()] [string] $Path = $env:Path,
  [AllowEmptyString()] [string] $PathExt = $env:PATHEXT,
  [string] $SystemRoot = $env:SystemRoot,
  [scriptblock] $Exists = { param($File) Test-Path -LiteralPath $File -PathType Leaf }
) {
  $find = Resolve-ProgramOnPath find $Path $PathExt $Exists
  # Compared with either separator, as Windows takes both.
  $system = ($SystemRoot -replace '/', '\').TrimEnd('\') + '\'
  if ($null -eq $find) {
    "no find is on the PATH at all, so Git's tools are not on it: [$Path]"
  } elseif ($SystemRoot -and ($find -replace '/', '\').StartsWith($system, [StringComparison]::OrdinalIgnoreCase)) {
    "find by name is Windows' own ${find}: Git's tools are not ahead of it on the PATH"
  }
}

# The command lines of the ```powershell blocks in one section (a "## "
# heading and what follows it up to the next) of a Markdown file: what a
# user pastes, one line each, comments and empty lines left out.
function Get-ReadmeCommand([string] $Path, [string] $Section = 'Installing', [string] $Text) {
  if (-not $PSBoundParameters.ContainsKey('Text')) { $Text = [IO.File]::ReadAllText((Resolve-Path -LiteralPath $Path).ProviderPath) }
  $inSection = $false
  $fence = $null
  foreach ($line in $Text -split "`r?`n") {
    if ($null -ne $fence) {
      if ($line.Trim() -eq $fence) {
        $fence = $null
      } elseif ($line.Trim() -ne '' -and -not $line.TrimStart().StartsWith('#')) {
        $line.Trim()
      }
      continue
    }
    if ($line -match '^## ') {
      $inSection = $line -match "^##\s+$([regex]::Escape($Section))\s*$"
    } elseif ($inSection -and $line -match '^\s*(```+)\s*(powershell|pwsh|ps1)\s*$') {
      $fence = $Matches[1]
    }
  }
  if ($null -ne $fence) { throw "a code block of the section $Section is never closed" }
}

# The one command among Commands that runs `choco VERB` on exactly the
# packages given (in any order; several in one string, separated by spaces,
# or as a list), read as PowerShell reads the line. Throws unless there is
# exactly one.
function Select-ReadmeCommand([string[]] $Commands, [string] $Verb, [string[]] $Package) {
  $want = (@($Package -split '\s+' | Where-Object { $_ }) | Sort-Object) -join ' '
  $found = @(foreach ($command in $Commands) {
      $tokens = $null
      $errors = $null
      $ast = [Management.Automation.Language.Parser]::ParseInput($command, [ref] $tokens, [ref] $errors)
      if ($errors.Count -ne 0) { continue }
      $call = $ast.Find({ param($node) $node -is [Management.Automation.Language.CommandAst] }, $true)
      if ($null -eq $call) { continue }
      $words = @($call.CommandElements | ForEach-Object {
          if ($_ -is [Management.Automation.Language.StringConstantExpressionAst]) { $_.Value } else { $_.Extent.Text }
        })
      if ($words.Count -lt 2 -or $words[0] -ne 'choco' -or $words[1] -ne $Verb) { continue }
      # A value given to an option is not a package.
      $options = @($words | Select-Object -Skip 2)
      $packages = @()
      for ($i = 0; $i -lt $options.Count; $i++) {
        if ($options[$i] -match '^(-s|--source)$') { $i++; continue }
        if (-not $options[$i].StartsWith('-')) { $packages += $options[$i] }
      }
      if ((($packages | Sort-Object) -join ' ') -eq $want) { $command }
    })
  if ($found.Count -ne 1) {
    throw "README.md has $($found.Count) lines that run choco $Verb on $want, not one: [$($found -join '] [')]"
  }
  $found[0]
}

# Runs one of README.md's lines as pasted, answering Chocolatey's prompts;
# $LASTEXITCODE is choco's.
function Invoke-ReadmeCommand([string] $Command) {
  Invoke-Expression "$Command --yes --no-progress"
}

# Runs a command in a new PowerShell whose PATH is read from the registry,
# as a console opened after the install has it; this step's own PATH is
# the one the runner started it with. $LASTEXITCODE is the command's.
function Invoke-InNewShell([string] $Command) {
  $pwsh = (Get-Command pwsh -CommandType Application | Select-Object -First 1).Source
  $inherited = $env:Path
  $env:Path = @(
    [Environment]::GetEnvironmentVariable('Path', 'Machine'),
    [Environment]::GetEnvironmentVariable('Path', 'User')
  ) -join ';'
  try {
    & $pwsh -NoProfile -NonInteractive -Command "$Command; exit `$LASTEXITCODE"
  } finally {
    $env:Path = $inherited
  }
}
