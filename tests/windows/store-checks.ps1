# What the Windows workflow's Scoop, winget and zip steps decide, dot-sourced
# by each: README.md's install blocks, Scoop's manifest pointed at the run's
# own zip, whether the runner's winget can read the manifests, and the
# judge of a change of the user's PATH. It builds on package-checks.ps1
# (the editor's path, the PATH as the registry holds it and kept between
# steps, a new shell, and the judges of what a new shell finds and of the
# report when there is no editor), whose header says what a judge is and
# how a step fails on its answer. The functions that decide take their
# inputs as parameters, so that tests/powershell/StoreChecks.Tests.ps1 tries
# them on scratch inputs anywhere; the few that install or start programs
# stay thin.
#
# Windows PowerShell 5.1 and PowerShell 7 alike.

. (Join-Path $PSScriptRoot 'package-checks.ps1')

# The command lines of each ```powershell block in one section (a "## "
# heading and what follows it up to the next) of a Markdown text, a block a
# list: what a user pastes, one line each, comments and empty lines left
# out.
function Get-ReadmeBlock([string] $Path, [string] $Section = 'Installing', [string] $Text) {
  if (-not $PSBoundParameters.ContainsKey('Text')) { $Text = [IO.File]::ReadAllText((Resolve-Path -LiteralPath $Path).ProviderPath) }
  $inSection = $false
  $fence = $null
  $block = $null
  foreach ($line in $Text -split "`r?`n") {
    if ($null -ne $fence) {
      if ($line.Trim() -eq $fence) {
        $fence = $null
        # The comma keeps the block one list, however many lines it has.
        , [string[]] $block.ToArray()
      } elseif ($line.Trim() -ne '' -and -not $line.TrimStart().StartsWith('#')) {
        $block.Add($line.Trim())
      }
      continue
    }
    if ($line -match '^## ') {
      $inSection = $line -match "^##\s+$([regex]::Escape($Section))\s*$"
    } elseif ($inSection -and $line -match '^\s*(```+)\s*(powershell|pwsh|ps1)\s*$') {
      $fence = $Matches[1]
      $block = New-Object System.Collections.Generic.List[string]
    }
  }
  if ($null -ne $fence) { throw "a code block of the section $Section is never closed" }
}

# The lines of the one block among Blocks that holds a line with Word in
# it. Throws unless there is exactly one.
function Select-ReadmeBlock([object[]] $Blocks, [string] $Word) {
  $found = @($Blocks | Where-Object { @($_ | Where-Object { $_.Contains($Word) }).Count -gt 0 })
  if ($found.Count -ne 1) {
    throw "README.md has $($found.Count) install blocks with $Word in them, not one"
  }
  $found[0]
}

# Runs README.md's lines as pasted, one after the other, in this shell, up
# to the first that fails: a native program's exit status other than 0
# ends the run, and leaves $LASTEXITCODE at it; an error of PowerShell's
# stops it as it stops the step.
function Invoke-ReadmeLines([string[]] $Lines) {
  foreach ($line in $Lines) {
    "> $line"
    $global:LASTEXITCODE = 0
    Invoke-Expression $line
    if ($LASTEXITCODE -ne 0) { return }
  }
}

# README.md's Scoop line for the published manifest, made to install from
# the manifest at Manifest instead: the address of the release's
# nvim-here.json is the one word that changes. Throws for a line that
# installs anything else.
function Convert-ReadmeScoopLine([string] $Line, [string] $Manifest) {
  if ($Line -notmatch '^scoop install (https://\S+/nvim-here\.json)$') {
    throw "README.md's Scoop line [$Line] does not install a release's nvim-here.json"
  }
  "scoop install '$($Manifest.Replace("'", "''"))'"
}

# Scoop's manifest, its JSON text as the release made it, pointed at the
# zip at Zip, a file of this machine, by its file: address; all else stays,
# the hash too, which Scoop checks the zip against.
function ConvertTo-LocalScoopManifest([string] $Json, [string] $Zip) {
  $manifest = $Json | ConvertFrom-Json
  $manifest.url = [Uri]::new($Zip, [UriKind]::Absolute).AbsoluteUri
  $manifest | ConvertTo-Json -Depth 16
}

# The folder README.md's zip block puts on the PATH: the one whose setup\
# holds the add-to-path.cmd that the block runs, its variables expanded.
function Get-ReadmeZipFolder([string[]] $Block) {
  $line = @($Block | Where-Object { $_ -match '^&\s+"([^"]*\\setup\\add-to-path\.cmd)"$' })
  if ($line.Count -ne 1) { throw "README.md's zip block has $($line.Count) lines that run setup\add-to-path.cmd, not one" }
  $null = $line[0] -match '^&\s+"([^"]*)\\setup\\add-to-path\.cmd"$'
  $ExecutionContext.InvokeCommand.ExpandString($Matches[1])
}

# The manifest version of winget's manifests in Folder, each the same.
function Get-WingetManifestVersion([string] $Folder) {
  $versions = @(Get-ChildItem -LiteralPath $Folder -Filter '*.yaml' | ForEach-Object {
      $stated = @(Get-Content -LiteralPath $_.FullName | Where-Object { $_ -match '^ManifestVersion:\s*(\S+)\s*$' })
      if ($stated.Count -ne 1) { throw "$($_.Name) states $($stated.Count) manifest versions, not one" }
      $null = $stated[0] -match '^ManifestVersion:\s*(\S+)\s*$'
      $Matches[1]
    } | Sort-Object -Unique)
  if ($versions.Count -ne 1) { throw "the manifests in $Folder are of manifest versions [$($versions -join '; ')], not one" }
  $versions[0]
}

# Why `winget validate` cannot run here, or nothing where it can: where
# there is no winget (Winget is $null or empty), or one older than the
# manifests' version, which it would refuse to read.
function Get-WingetSkipReason([AllowNull()] [AllowEmptyString()] [string] $Winget, [string] $ManifestVersion) {
  if (-not $Winget) { return 'this runner has no winget' }
  if ($Winget -notmatch '^v?(\d+)\.(\d+)') { return $null }
  $have = [version] "$($Matches[1]).$($Matches[2])"
  if ($ManifestVersion -notmatch '^(\d+)\.(\d+)') { throw "[$ManifestVersion] is no manifest version" }
  $want = [version] "$($Matches[1]).$($Matches[2])"
  if ($have -lt $want) { return "this runner's winget $Winget is older than the manifests' version $ManifestVersion" }
}

# The version winget gives of itself, or nothing where there is none.
function Get-WingetVersion {
  if (Get-Command winget -CommandType Application -ErrorAction SilentlyContinue) { "$(winget --version)".Trim() }
}

# Judge: what is wrong with a change of the user's and the machine's PATH,
# one sentence a fault: the user's is to gain exactly the folders in Gained
# and lose exactly those in Lost, the machine's to stay as it was. Before
# and Now map 'Machine' and 'User' to their entries (package-checks.ps1's
# Read-SavedPathEntry and Get-PathState); Windows compares entries without
# regard to case, and so does this.
function Get-UserPathChangeProblem(
  [Parameter(Mandatory)] [hashtable] $Before,
  [Parameter(Mandatory)] [hashtable] $Now,
  [string[]] $Gained = @(),
  [string[]] $Lost = @()
) {
  Compare-PathChange $Before $Now 'User' $Gained $Lost
}

# nvim-here as a console opened now finds it: in a new shell, where it is
# found by name (Found, every path Get-Command gives), and what it does when
# started by name in the folder Work (Status, and Report, what it wrote to
# standard error, also left in Work\none.err).
function Invoke-LauncherByName([string] $Work) {
  $found = @(Invoke-InNewShell '(Get-Command nvim-here -CommandType Application -All).Source')
  if ($LASTEXITCODE -ne 0) { throw "a new shell could not look nvim-here up: $found" }
  New-Item -ItemType Directory -Force $Work | Out-Null
  Push-Location $Work
  try {
    Invoke-InNewShell 'nvim-here 2> none.err' | Out-Host
    @{ Found = $found; Status = $LASTEXITCODE; Report = @(Get-Content -LiteralPath none.err) }
  } finally {
    Pop-Location
  }
}

# Scoop for the user this job runs as, by Scoop's own installer, told that
# an administrator may run it (a runner's steps run as one). The installer
# is taken at one commit of its repository, so what runs here is the script
# that was read, not whatever its short address serves on the day.
$ScoopInstallerAddress = 'https://raw.githubusercontent.com/ScoopInstaller/Install/9fc2cdf2d8508bce903d80c2611d1420783e4a18/install.ps1'
function Install-Scoop {
  $installer = Join-Path $env:RUNNER_TEMP 'install-scoop.ps1'
  Invoke-RestMethod -Uri $ScoopInstallerAddress -OutFile $installer
  & $installer -RunAsAdmin
}
