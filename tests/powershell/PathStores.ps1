# The scratch stores behind the PATH scripts' registry calls, shared by the
# suites of the package and of the zip. A store maps 'User' and 'Machine'
# each to $null, where its Environment key is missing, or to
# @{ Value = the PATH, or $null where there is none; Kind }. Dot-sourced in
# a BeforeAll, so that the mocks the functions make belong to the case that
# calls them; the PATH scripts must be loaded there too, for the mocks to
# stand in for their functions.

function Format-Store($Store) {
  $parts = foreach ($scope in 'User', 'Machine') {
    $entry = $Store[$scope]
    if ($null -eq $entry) { "${scope}: no key" }
    elseif ($null -eq $entry.Value) { "${scope}: no value" }
    else { "${scope}: [$($entry.Value)] $($entry.Kind)" }
  }
  return $parts -join '; '
}

# The scratch store behind the scripts' registry calls. Returns what reads
# a scope's PATH there, for the announcements' record.
function Use-HashtableStore($Store) {
  $held = @{ User = $Store.User; Machine = $Store.Machine }
  $script:Held = $held
  Mock Read-NvimHereRegistryPath {
    param([string] $Scope)
    $entry = $held[$Scope]
    if ($null -eq $entry -or $null -eq $entry.Value) { return $null }
    return @{ Value = $entry.Value; Kind = $entry.Kind }
  }.GetNewClosure()
  Mock Write-NvimHereRegistryPath {
    param([string] $Scope, [string] $Value, [string] $Kind)
    $held[$Scope] = @{ Value = $Value; Kind = $Kind } }.GetNewClosure()
  return { param([string] $Scope) $entry = $held[$Scope]; if ($null -ne $entry) { $entry.Value } }.GetNewClosure()
}
function Read-HashtableStore { return $script:Held }

# Keys of TestRegistry in place of the user's and the machine's.
function Use-TestRegistryStore($Store) {
  $script:RegistryRoot = "TestRegistry:\$([guid]::NewGuid().ToString('N'))"
  New-Item -Path $RegistryRoot | Out-Null
  foreach ($scope in 'User', 'Machine') {
    $entry = $Store[$scope]
    if ($null -eq $entry) { continue }
    $key = New-Item -Path (Join-Path $RegistryRoot $scope)
    if ($null -ne $entry.Value) {
      New-ItemProperty -LiteralPath $key.PSPath -Name Path -Value $entry.Value -PropertyType $entry.Kind | Out-Null
    }
  }
  $root = $script:RegistryRoot
  Mock Get-NvimHerePathKey { param([string] $Scope) return (Join-Path $root $Scope) }.GetNewClosure()
  return {
    param([string] $Scope)
    $path = Join-Path $root $Scope
    if (Test-Path -LiteralPath $path) { (Get-Item -LiteralPath $path).GetValue('Path', $null, 'DoNotExpandEnvironmentNames') }
  }.GetNewClosure()
}
function Read-TestRegistryStore {
  $held = @{}
  foreach ($scope in 'User', 'Machine') {
    $path = Join-Path $RegistryRoot $scope
    if (-not (Test-Path -LiteralPath $path)) { $held[$scope] = $null; continue }
    $key = Get-Item -LiteralPath $path
    $value = $key.GetValue('Path', $null, 'DoNotExpandEnvironmentNames')
    $kind = if ($null -ne $value) { $key.GetValueKind('Path').ToString() } else { $null }
    $held[$scope] = @{ Value = $value; Kind = $kind }
  }
  return $held
}
