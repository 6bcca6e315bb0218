# The Chocolatey package's install and uninstall scripts, run as Chocolatey
# runs them, against a PATH held in a scratch store: everywhere a hashtable
# that stands in for the registry, and on Windows also keys of Pester's
# TestRegistry, read and written through the scripts' own registry calls.
# The cases on TestRegistry are tagged so, and run.ps1 wants a number of them
# to pass wherever the suite runs on Windows. Every case also reads what the
# scripts asked of the environment's one call: each change of a PATH
# announced once it is written, and the variable of the announcement gone
# again; a write the registry refuses ends the script there.

BeforeDiscovery {
  $script:OnWindows = [System.Environment]::OSVersion.Platform -eq 'Win32NT'
  $script:Stores = @(
    @{ StoreName = 'a scratch hashtable'; Registry = $false }
    @{ StoreName = "Pester's TestRegistry"; Registry = $true }
  )
}

BeforeAll {
  $script:Source = Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'packaging/chocolatey/tools'
  $script:OnWindows = [System.Environment]::OSVersion.Platform -eq 'Win32NT'

  # The package's scripts as Chocolatey unpacks them, in a fresh folder;
  # the install script looks for the editor at $Editor. Returns the
  # package's tools folder.
  function New-Package([string] $Editor) {
    # Where the build escapes an apostrophe, this fills in the path as it
    # stands, so it must hold none.
    if ($Editor.Contains("'")) { throw "the test's editor path must hold no apostrophe: $Editor" }
    $tools = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
    foreach ($folder in 'lib', 'nvim-here', 'tools') { $tools = Join-Path $tools $folder }
    New-Item -ItemType Directory -Path (Join-Path $tools 'bin') -Force | Out-Null
    # The folder as the script will find itself in: in full, with the
    # system's own separators.
    $tools = (Resolve-Path -LiteralPath $tools).ProviderPath
    Copy-Item -LiteralPath (Join-Path $Source 'chocolateyUninstall.ps1') -Destination $tools
    Copy-Item -LiteralPath (Join-Path $Source 'nvim-here-path.ps1') -Destination $tools
    Copy-Item -LiteralPath (Join-Path $Source 'nvim-here-open.ps1') -Destination $tools
    foreach ($name in 'chocolateyInstall.ps1', 'nvim-here-verb.ps1') {
      $template = [System.IO.File]::ReadAllText((Join-Path $Source "$name.in"))
      if (-not $template.Contains("'@NVIM_HERE_EDITOR_POWERSHELL@'")) {
        throw "$name.in no longer gives the editor as @NVIM_HERE_EDITOR_POWERSHELL@ in quotes"
      }
      [System.IO.File]::WriteAllText((Join-Path $tools $name),
        $template.Replace('@NVIM_HERE_EDITOR_POWERSHELL@', $Editor))
    }
    return $tools
  }

  # Runs one of the package's scripts as Chocolatey does, with its
  # variables set; returns the warnings it gave.
  function Invoke-PackageScript([string] $Tools, [string] $Name) {
    $env:ChocolateyPackageName = 'nvim-here'
    $env:ChocolateyPackageVersion = '0.1.0'
    $env:ChocolateyPackageFolder = Split-Path -Parent $Tools
    try {
      $output = & (Join-Path $Tools $Name) 3>&1
    } finally {
      Remove-Item Env:\ChocolateyPackageName, Env:\ChocolateyPackageVersion, Env:\ChocolateyPackageFolder
    }
    return @($output | Where-Object { $_ -is [System.Management.Automation.WarningRecord] } |
        ForEach-Object { $_.Message })
  }

  # A PATH as a case writes it: {bin} stands for the package's folder,
  # {BIN} for it in capitals, {var} for it through an environment variable,
  # NVIM_HERE_TEST_ROOT, which is set, so that an entry of it written
  # expanded would show.
  # $Text stays untyped: a [string] would turn $null, no value, into ''.
  function Expand-CasePath($Text, [string] $Bin) {
    if ($null -eq $Text) { return $null }
    $parent = Split-Path -Parent (Split-Path -Parent (Split-Path -Parent (Split-Path -Parent $Bin)))
    $env:NVIM_HERE_TEST_ROOT = $parent
    $viaVariable = '%NVIM_HERE_TEST_ROOT%' + $Bin.Substring($parent.Length)
    return $Text.Replace('{bin}', $Bin).Replace('{BIN}', $Bin.ToUpperInvariant()).Replace('{var}', $viaVariable)
  }

  # The store: for each scope $null where its Environment key is missing,
  # else @{ Value = the PATH or $null where there is none; Kind }.
  function Expand-CaseStore($Store, [string] $Bin) {
    $expanded = @{}
    foreach ($scope in 'User', 'Machine') {
      $entry = $Store[$scope]
      if ($null -eq $entry) { $expanded[$scope] = $null; continue }
      $kind = if ($entry.Kind) { $entry.Kind } else { 'ExpandString' }
      $expanded[$scope] = @{ Value = (Expand-CasePath $entry.Value $Bin); Kind = $kind }
    }
    return $expanded
  }

  # The scratch stores of the PATH, and how a case reads and shows them.
  . (Join-Path $PSScriptRoot 'PathStores.ps1')

  # What the scripts ask of the one call that sets and removes variables of
  # a scope's environment, in order, each with the PATH that $ReadPath reads
  # in its scope at that moment; and the variables those calls leave in each
  # scope, which begins with none.
  function Use-EnvironmentRecord([scriptblock] $ReadPath) {
    $calls = New-Object System.Collections.ArrayList
    $left = @{ User = @{}; Machine = @{} }
    $script:EnvironmentCalls = $calls
    $script:EnvironmentLeft = $left
    Mock Set-NvimHereEnvironmentVariable {
      param([string] $Name, $Value, [string] $Scope)
      $removed = $null -eq $Value -or '' -eq $Value
      $what = if ($removed) { "removes $Name" } else { "sets $Name" }
      $calls.Add("${Scope}: $what, the PATH then [$(& $ReadPath $Scope)]") | Out-Null
      if (-not $left.ContainsKey($Scope)) { $left[$Scope] = @{} }
      if ($removed) { $left[$Scope].Remove($Name) } else { $left[$Scope][$Name] = "$Value" }
    }.GetNewClosure()
  }

  # The record's calls, the user's first and then the machine's, each
  # scope's in the order they came.
  function Get-EnvironmentCalls {
    $calls = @($script:EnvironmentCalls)
    return @(@($calls | Where-Object { $_ -like 'User: *' }) + @($calls | Where-Object { $_ -like 'Machine: *' }) +
      @($calls | Where-Object { $_ -notlike 'User: *' -and $_ -notlike 'Machine: *' }))
  }

  function Format-EnvironmentLeft {
    $parts = foreach ($scope in @('User', 'Machine') + @($script:EnvironmentLeft.Keys | Where-Object { $_ -ne 'User' -and $_ -ne 'Machine' } | Sort-Object)) {
      $variables = $script:EnvironmentLeft[$scope]
      $names = @($variables.Keys | Sort-Object | ForEach-Object { "$_=$($variables[$_])" })
      "${scope}: [$($names -join ', ')]"
    }
    return $parts -join '; '
  }

  # What the registry's provider says where it may not write, as a
  # non-terminating error like its own, which stops only a script that
  # stops at errors.
  $script:Refusal = 'Requested registry access is not allowed.'

  # The scripts' functions, loaded here so that the mocks above have
  # something to stand in for; each script loads its own copy again.
  . (Join-Path $Source 'nvim-here-path.ps1')
}

Describe 'The package on <StoreName>' -ForEach $Stores {
  BeforeAll {
    $script:Registry = $Registry
  }

  BeforeEach {
    $script:SavedPath = $env:Path
  }

  AfterEach {
    $env:Path = $SavedPath
    Remove-Item Env:\NVIM_HERE_TEST_ROOT -ErrorAction SilentlyContinue
  }

  It '<Action> as <Who>: <Name>' -Tag @(if ($Registry) { 'TestRegistry' }) -ForEach @(
    # The install: the user's PATH for a user.
    @{ Name = 'an empty PATH gets the folder'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = '' } }; After = @{ User = @{ Value = '{bin}' } } }
    @{ Name = 'no PATH value: one made, REG_EXPAND_SZ'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = $null } }; After = @{ User = @{ Value = '{bin}'; Kind = 'ExpandString' } } }
    @{ Name = 'no Environment key: one made'; Action = 'install'; Who = 'a user'
      Before = @{ User = $null }; After = @{ User = @{ Value = '{bin}'; Kind = 'ExpandString' } } }
    @{ Name = "a PATH ending in ';' gets no second one"; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = 'C:\a;' } }; After = @{ User = @{ Value = 'C:\a;{bin}' } } }
    @{ Name = 'REG_SZ stays REG_SZ'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = 'C:\a'; Kind = 'String' } }
      After = @{ User = @{ Value = 'C:\a;{bin}'; Kind = 'String' } } }
    @{ Name = 'REG_EXPAND_SZ stays, %VAR% entries as written'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = '%NVIM_HERE_TEST_ROOT%\other'; Kind = 'ExpandString' } }
      After = @{ User = @{ Value = '%NVIM_HERE_TEST_ROOT%\other;{bin}'; Kind = 'ExpandString' } } }
    @{ Name = 'the folder already there'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = 'C:\a;{bin};C:\b' } }; After = @{ User = @{ Value = 'C:\a;{bin};C:\b' } } }
    @{ Name = 'the folder there with a trailing \'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = '{bin}\' } }; After = @{ User = @{ Value = '{bin}\' } } }
    @{ Name = 'the folder there in other case'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = '{BIN}' } }; After = @{ User = @{ Value = '{BIN}' } } }
    @{ Name = 'the folder there as a %VAR% entry'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = 'C:\a;{var}' } }; After = @{ User = @{ Value = 'C:\a;{var}' } } }
    @{ Name = 'the folder there twice'; Action = 'install'; Who = 'a user'
      Before = @{ User = @{ Value = '{bin};C:\a;{bin}' } }; After = @{ User = @{ Value = '{bin};C:\a;{bin}' } } }
    @{ Name = 'a second install adds nothing'; Action = 'install twice'; Who = 'a user'
      Before = @{ User = @{ Value = 'C:\a' } }; After = @{ User = @{ Value = 'C:\a;{bin}' } } }
    # The install: the machine's PATH for an administrator.
    @{ Name = "the machine's PATH gets the folder"; Action = 'install'; Who = 'an administrator'
      Before = @{ User = @{ Value = 'C:\a' }; Machine = @{ Value = 'C:\Windows'; Kind = 'ExpandString' } }
      After = @{ User = @{ Value = 'C:\a' }; Machine = @{ Value = 'C:\Windows;{bin}'; Kind = 'ExpandString' } } }
    @{ Name = "a REG_SZ machine's PATH stays REG_SZ"; Action = 'install'; Who = 'an administrator'
      Before = @{ Machine = @{ Value = 'C:\Windows'; Kind = 'String' } }
      After = @{ Machine = @{ Value = 'C:\Windows;{bin}'; Kind = 'String' } } }
    # The uninstall.
    @{ Name = "off the user's PATH, every other entry kept as written"; Action = 'uninstall'; Who = 'a user'
      Before = @{ User = @{ Value = 'C:\a;{bin};%NVIM_HERE_TEST_ROOT%\other' } }
      After = @{ User = @{ Value = 'C:\a;%NVIM_HERE_TEST_ROOT%\other' } } }
    @{ Name = 'every way of writing the folder taken off'; Action = 'uninstall'; Who = 'a user'
      Before = @{ User = @{ Value = '{bin}\;C:\a;{BIN};{var};{bin}' } }; After = @{ User = @{ Value = 'C:\a' } } }
    @{ Name = 'REG_SZ stays REG_SZ'; Action = 'uninstall'; Who = 'a user'
      Before = @{ User = @{ Value = '{bin};C:\a'; Kind = 'String' } }
      After = @{ User = @{ Value = 'C:\a'; Kind = 'String' } } }
    @{ Name = 'REG_EXPAND_SZ stays REG_EXPAND_SZ'; Action = 'uninstall'; Who = 'a user'
      Before = @{ User = @{ Value = '%NVIM_HERE_TEST_ROOT%\other;{bin}'; Kind = 'ExpandString' } }
      After = @{ User = @{ Value = '%NVIM_HERE_TEST_ROOT%\other'; Kind = 'ExpandString' } } }
    @{ Name = 'a PATH without the folder stays as it was'; Action = 'uninstall'; Who = 'a user'
      Before = @{ User = @{ Value = 'C:\a;' } }; After = @{ User = @{ Value = 'C:\a;' } } }
    @{ Name = 'no PATH value stays none'; Action = 'uninstall'; Who = 'a user'
      Before = @{ User = @{ Value = $null } }; After = @{ User = @{ Value = $null } } }
    @{ Name = "off the user's and the machine's PATH"; Action = 'uninstall'; Who = 'an administrator'
      Before = @{ User = @{ Value = '{bin}' }; Machine = @{ Value = 'C:\Windows;{bin}'; Kind = 'ExpandString' } }
      After = @{ User = @{ Value = '' }; Machine = @{ Value = 'C:\Windows'; Kind = 'ExpandString' } } }
    @{ Name = "no user's Environment key, and the machine's PATH still done"; Action = 'uninstall'
      Who = 'an administrator'
      Before = @{ User = $null; Machine = @{ Value = '{bin};C:\Windows'; Kind = 'String' } }
      After = @{ User = $null; Machine = @{ Value = 'C:\Windows'; Kind = 'String' } } }
    @{ Name = "the folder on the machine's PATH: left there, and said"; Action = 'uninstall'; Who = 'a user'
      Before = @{ User = @{ Value = '{bin}' }; Machine = @{ Value = 'C:\Windows;{BIN}\' } }
      After = @{ User = @{ Value = '' }; Machine = @{ Value = 'C:\Windows;{BIN}\' } }
      Warning = "stays on the machine's PATH: only an administrator can take it off" }
    # A write the registry refuses, Refused naming its scope: the script
    # stops with the registry's error, and what it did not write it does not
    # announce.
    @{ Name = "the machine's PATH refused, as it is to a user who is not an administrator"
      Action = 'install'; Who = 'an administrator'; Refused = 'Machine'
      Before = @{ Machine = @{ Value = 'C:\Windows'; Kind = 'ExpandString' } } }
    @{ Name = "the user's PATH refused"; Action = 'install'; Who = 'a user'; Refused = 'User'
      Before = @{ User = @{ Value = 'C:\a'; Kind = 'String' } } }
    @{ Name = "the user's PATH refused"; Action = 'uninstall'; Who = 'a user'; Refused = 'User'
      Before = @{ User = @{ Value = 'C:\a;{bin}' } } }
    @{ Name = "the machine's PATH refused after the user's was done"; Action = 'uninstall'; Who = 'an administrator'
      Refused = 'Machine'
      Before = @{ User = @{ Value = '{bin};C:\a' }; Machine = @{ Value = 'C:\Windows;{bin}'; Kind = 'ExpandString' } }
      After = @{ User = @{ Value = 'C:\a' } } }
  ) {
    if ($Registry -and -not $OnWindows) {
      Set-ItResult -Skipped -Because 'TestRegistry needs the Windows registry'
      return
    }
    $tools = New-Package (Join-Path $TestDrive 'nvim.exe')
    New-Item -ItemType File -Path (Join-Path $TestDrive 'nvim.exe') -Force | Out-Null
    $bin = Join-Path $tools 'bin'
    # A scope a case leaves out holds a PATH that the script must not touch.
    $given = @{ User = @{ Value = 'C:\Users\u\bin' }; Machine = @{ Value = 'C:\Windows\system32' } }
    foreach ($scope in $Before.Keys) { $given[$scope] = $Before[$scope] }
    $wanted = @{ User = $given.User; Machine = $given.Machine }
    # The keys that some cases leave out are read from the case itself: as
    # variables, the names would be looked up in the callers' scopes too.
    $refused = $_.Refused
    $warned = $_.Warning
    if ($_.After) { foreach ($scope in $_.After.Keys) { $wanted[$scope] = $_.After[$scope] } }
    $start = Expand-CaseStore $given $bin
    $expected = Expand-CaseStore $wanted $bin
    foreach ($scope in 'User', 'Machine') {
      # An After that names no kind wants the kind there was.
      if ($null -ne $expected[$scope] -and -not $wanted[$scope].Kind -and $null -ne $start[$scope]) {
        $expected[$scope].Kind = $start[$scope].Kind
      }
      if ($null -ne $expected[$scope] -and $null -eq $expected[$scope].Value) { $expected[$scope].Kind = $null }
    }
    $readPath = if ($Registry) { Use-TestRegistryStore $start } else { Use-HashtableStore $start }
    Use-EnvironmentRecord $readPath
    if ($refused) {
      # Not a closure: Pester calls a parameter filter where the mocked
      # command was called, and finds $refused up the callers' scopes.
      Mock Write-NvimHereRegistryPath { Write-Error -Message $Refusal -Category PermissionDenied } -ParameterFilter {
        $Scope -eq $refused
      }
    }
    $isAdministrator = $Who -eq 'an administrator'
    Mock Test-NvimHereAdministrator { return $isAdministrator }.GetNewClosure()

    $warnings = @()
    $thrown = $null
    try {
      switch ($Action) {
        'install' { $warnings += Invoke-PackageScript $tools 'chocolateyInstall.ps1' }
        'install twice' {
          $warnings += Invoke-PackageScript $tools 'chocolateyInstall.ps1'
          $warnings += Invoke-PackageScript $tools 'chocolateyInstall.ps1'
        }
        'uninstall' { $warnings += Invoke-PackageScript $tools 'chocolateyUninstall.ps1' }
      }
    } catch {
      $thrown = $_
    }

    if ($refused) {
      "$thrown" | Should -BeLike "*$Refusal*" -Because "the script is to stop with the registry's error where the $refused PATH's write is refused"
    } else {
      $thrown | Should -BeNullOrEmpty -Because 'nothing was refused'
    }
    $held = if ($Registry) { Read-TestRegistryStore } else { Read-HashtableStore }
    Format-Store $held | Should -BeExactly (Format-Store $expected)

    # Each PATH that changed is announced once it holds its new value, by
    # setting the announcement's variable and removing it; nothing else is
    # asked of the environment, and nothing stays in it.
    $announced = foreach ($scope in 'User', 'Machine') {
      if ((Format-Store @{ $scope = $expected[$scope] }) -ne (Format-Store @{ $scope = $start[$scope] })) {
        "${scope}: sets $NvimHereAnnouncementVariable, the PATH then [$($expected[$scope].Value)]"
        "${scope}: removes $NvimHereAnnouncementVariable, the PATH then [$($expected[$scope].Value)]"
      }
    }
    Format-EnvironmentLeft | Should -BeExactly 'User: []; Machine: []' -Because (
      "the announcement's variable is not to stay in the user's or the machine's environment")
    (Get-EnvironmentCalls) -join "`n" | Should -BeExactly (@($announced) -join "`n") -Because (
      'a PATH is announced once it holds what was written, and only then (the calls asked of the environment)')
    if ($warned) {
      $warnings.Count | Should -Be 1
      $warnings[0] | Should -BeLike "$bin stays on the machine's PATH*"
      $warnings[0] | Should -BeLike "*$warned*"
    } else {
      $warnings | Should -BeNullOrEmpty
    }
    $installedScope = if ($isAdministrator) { 'Machine' } else { 'User' }
    if ($Action -like 'install*' -and
        (Format-Store @{ $installedScope = $held[$installedScope] }) -ne (Format-Store @{ $installedScope = $start[$installedScope] })) {
      # The install's own shell, and the programs Chocolatey starts after
      # it, find the launcher at once.
      ($env:Path -split ';') | Should -Contain $bin
    } else {
      $env:Path | Should -BeExactly $SavedPath
    }
  }
}

Describe "The install's word on the editor" {
  BeforeEach {
    $script:SavedPath = $env:Path
    Mock Test-NvimHereAdministrator { return $false }
    Use-EnvironmentRecord (Use-HashtableStore @{
        User = @{ Value = 'C:\a'; Kind = 'ExpandString' }; Machine = @{ Value = 'C:\Windows'; Kind = 'ExpandString' } })
  }

  AfterEach {
    $env:Path = $SavedPath
  }

  It 'with <Case>: <Said>' -ForEach @(
    @{ Case = 'an editor at the path'; Made = 'file'; Said = 'nothing' }
    @{ Case = 'nothing at the path'; Made = 'nothing'; Said = 'a warning that names the path' }
    @{ Case = 'a folder at the path'; Made = 'folder'; Said = 'a warning that names the path' }
  ) {
    $editor = Join-Path $TestDrive "$Made/nvim.exe"
    switch ($Made) {
      'file' { New-Item -ItemType File -Path $editor -Force | Out-Null }
      'folder' { New-Item -ItemType Directory -Path $editor -Force | Out-Null }
    }
    $tools = New-Package $editor
    $warnings = @(Invoke-PackageScript $tools 'chocolateyInstall.ps1')
    if ($Made -eq 'file') {
      $warnings | Should -BeNullOrEmpty
    } else {
      $warnings.Count | Should -Be 1
      $warnings[0] | Should -BeLike "nvim-here starts the editor at $editor, and there is none there.*"
    }
    # The PATH is done either way.
    (Read-HashtableStore).User.Value | Should -BeExactly "C:\a;$(Join-Path $tools 'bin')"
  }
}

# Where there is no registry, the scripts' two registry calls are shown to
# read and write what the provider would be asked for.
Describe 'The registry calls' {
  BeforeEach {
    # Not $Calls, which names each case's expected calls.
    $script:Recorded = New-Object System.Collections.ArrayList
    $recorded = $script:Recorded
    Mock Test-Path { return $false } -ParameterFilter { $LiteralPath -like '*missing*' }
    Mock Test-Path { return $true } -ParameterFilter { $LiteralPath -notlike '*missing*' }
    Mock New-Item {
      param($Path, [switch] $Force)
      $recorded.Add("New-Item $Path$(if ($Force) { ' -Force' })") | Out-Null
    }.GetNewClosure()
    Mock New-ItemProperty {
      param($LiteralPath, $Name, $Value, $PropertyType, [switch] $Force)
      $recorded.Add("New-ItemProperty $LiteralPath $Name [$Value] $PropertyType$(if ($Force) { ' -Force' })") | Out-Null
    }.GetNewClosure()
  }

  It 'reads <Case>' -ForEach @(
    @{ Case = 'a REG_SZ PATH as written'; KeyPath = 'HKCU:\Environment'; Value = '%A%\b;C:\c'; Kind = 'String'
      Read = '%A%\b;C:\c String' }
    @{ Case = 'a REG_EXPAND_SZ PATH as written'; KeyPath = 'HKCU:\Environment'; Value = '%A%\b'; Kind = 'ExpandString'
      Read = '%A%\b ExpandString' }
    @{ Case = 'no PATH value as none'; KeyPath = 'HKCU:\Environment'; Value = $null; Kind = $null; Read = 'none' }
    @{ Case = 'a missing key as none, without a throw'; KeyPath = 'HKCU:\missing'; Value = $null; Kind = $null
      Read = 'none' }
  ) {
    $key = New-Object PSObject
    $key | Add-Member -MemberType NoteProperty -Name Stored -Value @{ Value = $Value; Kind = $Kind }
    $key | Add-Member -MemberType ScriptMethod -Name GetValue -Value {
      param($name, $default, $options)
      if ($name -ne 'Path' -or $options -ne 'DoNotExpandEnvironmentNames') { throw "asked for $name with $options" }
      if ($null -eq $this.Stored.Value) { return $default }
      return $this.Stored.Value
    }
    $key | Add-Member -MemberType ScriptMethod -Name GetValueKind -Value {
      param($name)
      if ($null -eq $this.Stored.Value) { throw 'no such value' }
      return [Microsoft.Win32.RegistryValueKind] $this.Stored.Kind
    }
    Mock Get-Item { return $key }.GetNewClosure() -ParameterFilter { $LiteralPath -notlike '*missing*' }
    Mock Get-Item { throw "Cannot find path '$LiteralPath' because it does not exist." } -ParameterFilter {
      $LiteralPath -like '*missing*'
    }
    Mock Get-NvimHerePathKey { return $KeyPath }.GetNewClosure()
    $stored = Read-NvimHereRegistryPath 'User'
    $text = if ($null -eq $stored) { 'none' } else { "$($stored.Value) $($stored.Kind)" }
    $text | Should -BeExactly $Read
  }

  It 'writes <Case>' -ForEach @(
    @{ Case = 'the kind it is given, REG_SZ'; KeyPath = 'HKCU:\Environment'; Kind = 'String'
      Calls = @('New-ItemProperty HKCU:\Environment Path [C:\a;%B%] String -Force') }
    @{ Case = 'the kind it is given, REG_EXPAND_SZ'; KeyPath = 'HKCU:\Environment'; Kind = 'ExpandString'
      Calls = @('New-ItemProperty HKCU:\Environment Path [C:\a;%B%] ExpandString -Force') }
    @{ Case = 'a missing key, made first'; KeyPath = 'HKCU:\missing'; Kind = 'ExpandString'
      Calls = @('New-Item HKCU:\missing -Force', 'New-ItemProperty HKCU:\missing Path [C:\a;%B%] ExpandString -Force') }
  ) {
    Mock Get-NvimHerePathKey { return $KeyPath }.GetNewClosure()
    Write-NvimHereRegistryPath 'User' 'C:\a;%B%' $Kind
    ($script:Recorded -join "`n") | Should -BeExactly ($Calls -join "`n")
  }
}
