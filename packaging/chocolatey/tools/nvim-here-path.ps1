# Puts a folder on a PATH and takes it off again, as the registry holds the
# PATH: every other entry stays as written (%USERPROFILE%\bin is not
# expanded), and the value keeps the kind it had, REG_SZ or REG_EXPAND_SZ; a
# PATH made anew is REG_EXPAND_SZ, as Windows makes it. .NET's environment
# calls would expand the entries and write REG_SZ. The package's two scripts
# use these, and no helper of Chocolatey's: Uninstall-ChocolateyPath exists
# only from Chocolatey CLI 2.3.0 on, and depending on that version would
# upgrade the user's Chocolatey to install a 21 KB launcher; these work on
# every version.
#
# Only Read-NvimHereRegistryPath, Write-NvimHereRegistryPath,
# Set-NvimHereEnvironmentVariable and Test-NvimHereAdministrator touch the
# system, each in as few lines as it can, so that tests can stand in for each
# and see what it was asked.
#
# A failed call stops the script that called it: the package's scripts set
# $ErrorActionPreference to 'Stop', which the registry provider's errors
# (refused access, for one) obey, so that nothing after a PATH that was not
# written announces it.

function Test-NvimHereAdministrator {
  $identity = [Security.Principal.WindowsIdentity]::GetCurrent()
  $principal = New-Object Security.Principal.WindowsPrincipal $identity
  return $principal.IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator)
}

# An administrator's install serves every user, through the machine's PATH;
# anyone else's goes on their own.
function Get-NvimHerePathScope {
  if (Test-NvimHereAdministrator) { return 'Machine' }
  return 'User'
}

function Get-NvimHerePathKey([string] $Scope) {
  if ($Scope -eq 'Machine') {
    return 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
  }
  return 'HKCU:\Environment'
}

# The scope's PATH as stored: @{ Value = text as written; Kind = 'String' or
# 'ExpandString' }, or $null where there is none, the value or its whole key
# missing.
function Read-NvimHereRegistryPath([string] $Scope) {
  $keyPath = Get-NvimHerePathKey $Scope
  if (-not (Test-Path -LiteralPath $keyPath)) { return $null }
  $key = Get-Item -LiteralPath $keyPath
  $value = $key.GetValue('Path', $null, 'DoNotExpandEnvironmentNames')
  if ($null -eq $value) { return $null }
  return @{ Value = [string] $value; Kind = [string] $key.GetValueKind('Path') }
}

# Stores the scope's PATH with the kind given. A user's Environment key can
# be missing altogether (a profile that never had a variable of its own): it
# is created then, as Windows would create it for the first variable.
function Write-NvimHereRegistryPath([string] $Scope, [string] $Value, [string] $Kind) {
  $keyPath = Get-NvimHerePathKey $Scope
  if (-not (Test-Path -LiteralPath $keyPath)) {
    New-Item -Path $keyPath -Force | Out-Null
  }
  # -Force writes over the value there, kind and all.
  New-ItemProperty -LiteralPath $keyPath -Name 'Path' -Value $Value -PropertyType $Kind -Force |
    Out-Null
}

# Sets a variable of the scope's environment, or removes it where $Value is
# $null. On Windows .NET stores it in the registry and then tells every
# top-level window that the environment changed (WM_SETTINGCHANGE), which
# Explorer takes as a cue to read the registry's variables again.
# PowerShell hands a .NET string parameter '' for $null, and from .NET 9 on
# (PowerShell 7.5) '' stores an empty variable instead of removing it: only
# [NullString]::Value reaches .NET as null.
function Set-NvimHereEnvironmentVariable([string] $Name, $Value, [string] $Scope) {
  if ($null -eq $Value) { $Value = [NullString]::Value }
  [Environment]::SetEnvironmentVariable($Name, $Value, $Scope)
}

# The variable that the announcement below sets and removes again. It is
# the package's own, so that no variable of the user's is touched.
$NvimHereAnnouncementVariable = 'NVIM_HERE_PATH_CHANGED'

# Programs started afterwards from Explorer see a change of the PATH once it
# is announced. Setting a variable through .NET announces it, without this
# package sending a window message of its own; the variable is removed
# again whatever the setting did, so that it never stays in the user's or
# the machine's environment.
function Send-NvimHereEnvironmentChange([string] $Scope) {
  try {
    Set-NvimHereEnvironmentVariable $NvimHereAnnouncementVariable '1' $Scope
  } finally {
    Set-NvimHereEnvironmentVariable $NvimHereAnnouncementVariable $null $Scope
  }
}

# The scope's PATH as written, '' where there is none.
function Get-NvimHereRawPath([string] $Scope) {
  $stored = Read-NvimHereRegistryPath $Scope
  if ($null -eq $stored) { return '' }
  return $stored.Value
}

# Whether a PATH entry, as written or expanded, names the folder.
function Test-NvimHerePathEntry([string] $Entry, [string] $Folder) {
  $wanted = $Folder.TrimEnd('\')
  return ($Entry.TrimEnd('\') -ieq $wanted) -or
    ([Environment]::ExpandEnvironmentVariables($Entry).TrimEnd('\') -ieq $wanted)
}

# Adds the folder at the end of the scope's PATH, once.
function Add-NvimHereToPath([string] $Scope, [string] $Folder) {
  $stored = Read-NvimHereRegistryPath $Scope
  if ($null -eq $stored) { $stored = @{ Value = ''; Kind = 'ExpandString' } }
  $path = $stored.Value
  foreach ($entry in ($path -split ';')) {
    if (Test-NvimHerePathEntry $entry $Folder) { return }
  }
  if ($path -ne '' -and -not $path.EndsWith(';')) { $path += ';' }
  Write-NvimHereRegistryPath $Scope ($path + $Folder) $stored.Kind
  Send-NvimHereEnvironmentChange $Scope
  $env:Path = "$env:Path;$Folder"
}

# Takes every entry that names the folder off the scope's PATH; true when
# there was one.
function Remove-NvimHereFromPath([string] $Scope, [string] $Folder) {
  $stored = Read-NvimHereRegistryPath $Scope
  if ($null -eq $stored) { return $false }
  $entries = @($stored.Value -split ';')
  $kept = @($entries | Where-Object { -not (Test-NvimHerePathEntry $_ $Folder) })
  if ($kept.Count -eq $entries.Count) { return $false }
  Write-NvimHereRegistryPath $Scope ($kept -join ';') $stored.Kind
  Send-NvimHereEnvironmentChange $Scope
  return $true
}
