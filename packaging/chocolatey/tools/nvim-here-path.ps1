# Puts a folder on a PATH and takes it off again, as the registry holds the
# PATH: the value stays REG_EXPAND_SZ and every other entry stays as written
# (%USERPROFILE%\bin is not expanded), where .NET's environment calls would
# expand the entries and write REG_SZ. The package's two scripts use these,
# and no helper of Chocolatey's: Uninstall-ChocolateyPath exists only from
# Chocolatey CLI 2.3.0 on, and depending on that version would upgrade the
# user's Chocolatey to install a 21 KB launcher; these work on every version.

# An administrator's install serves every user, through the machine's PATH;
# anyone else's goes on their own.
function Get-NvimHerePathScope {
  $identity = [Security.Principal.WindowsIdentity]::GetCurrent()
  $principal = New-Object Security.Principal.WindowsPrincipal $identity
  if ($principal.IsInRole([Security.Principal.WindowsBuiltInRole]::Administrator)) {
    return 'Machine'
  }
  return 'User'
}

function Get-NvimHerePathKey([string] $Scope) {
  if ($Scope -eq 'Machine') {
    return 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
  }
  return 'HKCU:\Environment'
}

function Get-NvimHereRawPath([string] $Scope) {
  $key = Get-Item -LiteralPath (Get-NvimHerePathKey $Scope)
  return [string] $key.GetValue('Path', '', 'DoNotExpandEnvironmentNames')
}

function Set-NvimHereRawPath([string] $Scope, [string] $Value) {
  Set-ItemProperty -LiteralPath (Get-NvimHerePathKey $Scope) -Name 'Path' -Value $Value `
    -Type ExpandString
  # Programs started afterwards from Explorer see the change once it is
  # announced; setting and removing a variable through .NET announces it.
  [Environment]::SetEnvironmentVariable('NVIM_HERE_PATH_CHANGED', '1', $Scope)
  [Environment]::SetEnvironmentVariable('NVIM_HERE_PATH_CHANGED', $null, $Scope)
}

# Whether a PATH entry, as written or expanded, names the folder.
function Test-NvimHerePathEntry([string] $Entry, [string] $Folder) {
  $wanted = $Folder.TrimEnd('\')
  return ($Entry.TrimEnd('\') -ieq $wanted) -or
    ([Environment]::ExpandEnvironmentVariables($Entry).TrimEnd('\') -ieq $wanted)
}

# Adds the folder at the end of the scope's PATH, once.
function Add-NvimHereToPath([string] $Scope, [string] $Folder) {
  $path = Get-NvimHereRawPath $Scope
  foreach ($entry in ($path -split ';')) {
    if (Test-NvimHerePathEntry $entry $Folder) { return }
  }
  if ($path -ne '' -and -not $path.EndsWith(';')) { $path += ';' }
  Set-NvimHereRawPath $Scope ($path + $Folder)
  $env:Path = "$env:Path;$Folder"
}

# Takes every entry that names the folder off the scope's PATH; true when
# there was one.
function Remove-NvimHereFromPath([string] $Scope, [string] $Folder) {
  $path = Get-NvimHereRawPath $Scope
  $entries = @($path -split ';')
  $kept = @($entries | Where-Object { -not (Test-NvimHerePathEntry $_ $Folder) })
  if ($kept.Count -eq $entries.Count) { return $false }
  Set-NvimHereRawPath $Scope ($kept -join ';')
  return $true
}
