# Explorer's "Open Neovim here": the verbs that the Chocolatey package's
# scripts (with /ExplorerMenu) and the zip's explorer-menu.ps1 write and take
# away again, against a scratch store of keys: everywhere a hashtable that
# stands in for the registry, and on Windows also keys of Pester's
# TestRegistry, read and written through the scripts' own registry calls.
# Then the verb's command run as Explorer runs it, for folders whose names
# quoting gets wrong, where NVIM_HERE_VERB_LAUNCHER names a launcher whose
# editor is the suite's stand-in (checks/check-powershell-wine does, under
# Wine): the stand-in says where it started and with what.

BeforeDiscovery {
  $script:Stores = @(
    @{ StoreName = 'a scratch hashtable'; Registry = $false }
    @{ StoreName = "Pester's TestRegistry"; Registry = $true }
  )
  $label = 'Open Neovim here'
  $folderVerb = 'Directory\shell\nvim-here'
  $backgroundVerb = 'Directory\Background\shell\nvim-here'
  # The keys of a scope's classes, each with its values (REG_SZ unless a
  # value says its Kind), as a case gives them: {icon} and {command} stand
  # for Neovim's icon and the case's own command, {other} for the command
  # of the same package installed elsewhere.
  function Get-WrittenVerbs([string] $FolderMade, [string] $BackgroundMade, [bool] $Icon = $true) {
    $verb = @{ '' = $label }
    if ($Icon) { $verb.Icon = '{icon}' }
    $folder = $verb.Clone()
    $folder.NvimHereKeysMade = $FolderMade
    $background = $verb.Clone()
    $background.NvimHereKeysMade = $BackgroundMade
    return @{
      $folderVerb = $folder; "$folderVerb\command" = @{ '' = '{command}' }
      $backgroundVerb = $background; "$backgroundVerb\command" = @{ '' = '{command}' }
    }
  }
  function Join-Keys {
    param([Parameter(ValueFromRemainingArguments = $true)] [hashtable[]] $Parts)
    $all = @{}
    foreach ($part in $Parts) { foreach ($key in $part.Keys) { $all[$key] = $part[$key] } }
    return $all
  }
  $allParents = @{ 'Directory' = @{}; 'Directory\shell' = @{}; 'Directory\Background' = @{}; 'Directory\Background\shell' = @{} }
  $written = Join-Keys $allParents (Get-WrittenVerbs 'Directory;Directory\shell' 'Directory\Background;Directory\Background\shell')
  # Another program's folder verb, there before.
  $another = @{ 'Directory' = @{}; 'Directory\shell' = @{}; 'Directory\shell\other' = @{ '' = 'Other' }
    'Directory\shell\other\command' = @{ '' = 'C:\other.exe "%1"' } }
  $writtenBesideAnother = Join-Keys $another @{ 'Directory\Background' = @{}; 'Directory\Background\shell' = @{} } `
    (Get-WrittenVerbs '' 'Directory\Background;Directory\Background\shell')
  $script:Cases = @(
    # The install, and the zip's On.
    @{ Name = 'into empty classes: both verbs, and the four keys above them made and named in the mark'
      Action = 'install'; Before = @{}; After = $written }
    @{ Name = "beside another program's verb: only the keys missing made, the other verb as it was"
      Action = 'install'; Before = $another; After = $writtenBesideAnother }
    @{ Name = 'with no editor at its path: no icon'; Action = 'install'; Neovim = 'missing'; Before = @{}
      After = (Join-Keys $allParents (Get-WrittenVerbs 'Directory;Directory\shell' 'Directory\Background;Directory\Background\shell' $false)) }
    @{ Name = 'a second time: the same, the first marks kept'; Action = 'install twice'; Before = $another
      After = $writtenBesideAnother }
    @{ Name = 'again once the editor is gone: its icon taken off'; Action = 'install'; Neovim = 'missing'
      Before = $written
      After = (Join-Keys $allParents (Get-WrittenVerbs 'Directory;Directory\shell' 'Directory\Background;Directory\Background\shell' $false)) }
    @{ Name = 'without /ExplorerMenu: nothing written'; Action = 'install without the parameter'; Before = $another
      After = $another }
    @{ Name = "over another program's verb of the same name: that one stays, and is said"
      Action = 'install'
      Before = @{ 'Directory' = @{}; 'Directory\shell' = @{}; $folderVerb = @{ '' = 'Open something else' }
        "$folderVerb\command" = @{ '' = 'C:\else.exe "%V"' } }
      After = (Join-Keys @{ 'Directory' = @{}; 'Directory\shell' = @{}; $folderVerb = @{ '' = 'Open something else' }
          "$folderVerb\command" = @{ '' = 'C:\else.exe "%V"' }; 'Directory\Background' = @{}; 'Directory\Background\shell' = @{} } `
        @{ $backgroundVerb = @{ '' = $label; Icon = '{icon}'; NvimHereKeysMade = 'Directory\Background;Directory\Background\shell' }
          "$backgroundVerb\command" = @{ '' = '{command}' } })
      Warning = "$folderVerb stays as it is" }
    @{ Name = 'with On from the zip: the same for the user'; Action = 'On'; Before = @{}; After = $written }

    # The uninstall, and the zip's Off.
    @{ Name = 'after an install into empty classes: the classes as they were'; Action = 'uninstall'
      Before = $written; After = @{} }
    @{ Name = "after an install beside another program's verb: that verb and its keys kept"
      Action = 'uninstall'; Before = $writtenBesideAnother; After = $another }
    @{ Name = 'with nothing there: nothing done, nothing said'; Action = 'uninstall'; Before = $another
      After = $another }
    @{ Name = 'a verb whose label the user changed: it stays, and is said; the other goes'
      Action = 'uninstall'
      Before = (Join-Keys $written @{ $folderVerb = @{ '' = 'Neovim'; Icon = '{icon}'; NvimHereKeysMade = 'Directory;Directory\shell' } })
      After = @{ 'Directory' = @{}; 'Directory\shell' = @{}
        $folderVerb = @{ '' = 'Neovim'; Icon = '{icon}'; NvimHereKeysMade = 'Directory;Directory\shell' }
        "$folderVerb\command" = @{ '' = '{command}' } }
      Warning = "$folderVerb stays as it is" }
    @{ Name = 'a label changed in case alone: it stays'; Action = 'uninstall'
      Before = (Join-Keys $written @{ $folderVerb = @{ '' = 'Open neovim here'; Icon = '{icon}'; NvimHereKeysMade = 'Directory;Directory\shell' } })
      After = @{ 'Directory' = @{}; 'Directory\shell' = @{}
        $folderVerb = @{ '' = 'Open neovim here'; Icon = '{icon}'; NvimHereKeysMade = 'Directory;Directory\shell' }
        "$folderVerb\command" = @{ '' = '{command}' } }
      Warning = "$folderVerb stays as it is" }
    @{ Name = 'a verb the user added a value to: it stays'; Action = 'uninstall'
      Before = (Join-Keys $written @{ $backgroundVerb = @{ '' = $label; Icon = '{icon}'; Extended = ''
            NvimHereKeysMade = 'Directory\Background;Directory\Background\shell' } })
      After = @{ 'Directory' = @{}; 'Directory\Background' = @{}; 'Directory\Background\shell' = @{}
        $backgroundVerb = @{ '' = $label; Icon = '{icon}'; Extended = ''; NvimHereKeysMade = 'Directory\Background;Directory\Background\shell' }
        "$backgroundVerb\command" = @{ '' = '{command}' } }
      Warning = "$backgroundVerb stays as it is" }
    @{ Name = 'a command the user changed: it stays'; Action = 'uninstall'
      Before = (Join-Keys $written @{ "$folderVerb\command" = @{ '' = '{command} -Extra' } })
      After = @{ 'Directory' = @{}; 'Directory\shell' = @{}
        $folderVerb = @{ '' = $label; Icon = '{icon}'; NvimHereKeysMade = 'Directory;Directory\shell' }
        "$folderVerb\command" = @{ '' = '{command} -Extra' } }
      Warning = "$folderVerb stays as it is" }
    @{ Name = 'a label of another kind (REG_EXPAND_SZ): it stays'; Action = 'uninstall'
      Before = (Join-Keys $written @{ $folderVerb = @{ '' = @{ Kind = 'ExpandString'; Data = $label }; Icon = '{icon}'
            NvimHereKeysMade = 'Directory;Directory\shell' } })
      After = @{ 'Directory' = @{}; 'Directory\shell' = @{}
        $folderVerb = @{ '' = @{ Kind = 'ExpandString'; Data = $label }; Icon = '{icon}'; NvimHereKeysMade = 'Directory;Directory\shell' }
        "$folderVerb\command" = @{ '' = '{command}' } }
      Warning = "$folderVerb stays as it is" }
    @{ Name = 'the same verb without the mark, as a user would write it by hand: it stays'; Action = 'uninstall'
      Before = (Join-Keys $written @{ $folderVerb = @{ '' = $label; Icon = '{icon}' } })
      After = @{ 'Directory' = @{}; 'Directory\shell' = @{}; $folderVerb = @{ '' = $label; Icon = '{icon}' }
        "$folderVerb\command" = @{ '' = '{command}' } }
      Warning = "$folderVerb stays as it is" }
    @{ Name = 'the verbs of the same package installed elsewhere: they stay'; Action = 'uninstall'
      Before = (Join-Keys $written @{ "$folderVerb\command" = @{ '' = '{other}' }; "$backgroundVerb\command" = @{ '' = '{other}' } })
      After = (Join-Keys $written @{ "$folderVerb\command" = @{ '' = '{other}' }; "$backgroundVerb\command" = @{ '' = '{other}' } })
      Warning = 'stays as it is' }
    @{ Name = "another program's verb put beside ours since: it and the keys above it stay"
      Action = 'uninstall'
      Before = (Join-Keys $written @{ 'Directory\Background\shell\other' = @{ '' = 'Other' } })
      After = @{ 'Directory' = @{}; 'Directory\Background' = @{}; 'Directory\Background\shell' = @{}
        'Directory\Background\shell\other' = @{ '' = 'Other' } } }
    @{ Name = 'a mark that names a key not above the verb: that key stays'; Action = 'uninstall'
      Before = (Join-Keys $written @{ 'Folder' = @{} } @{ $folderVerb = @{ '' = $label; Icon = '{icon}'
            NvimHereKeysMade = 'Directory;Directory\shell;Folder' } })
      After = @{ 'Folder' = @{} } }
    @{ Name = 'with Off from the zip: the classes as they were'; Action = 'Off'; Before = $written; After = @{} }
  )
}

BeforeAll {
  $script:Source = Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'packaging'
  $script:OnWindows = [System.Environment]::OSVersion.Platform -eq 'Win32NT'
  $script:WindowsPowerShell = [Environment]::SystemDirectory + '\WindowsPowerShell\v1.0\powershell.exe'

  # The verb's code as the build fills it in, for the editor given; the
  # build doubles an apostrophe, as a PowerShell string in '' needs.
  function Get-VerbCode([string] $Editor) {
    $template = [System.IO.File]::ReadAllText((Join-Path $Source 'chocolatey/tools/nvim-here-verb.ps1.in'))
    if (-not $template.Contains("'@NVIM_HERE_EDITOR_POWERSHELL@'")) {
      throw 'nvim-here-verb.ps1.in no longer gives the editor as @NVIM_HERE_EDITOR_POWERSHELL@ in quotes'
    }
    return $template.Replace('@NVIM_HERE_EDITOR_POWERSHELL@', $Editor.Replace("'", "''"))
  }

  # A fresh folder laid out as the package's tools\ or as the unpacked zip,
  # for the editor given; returns the folder.
  function New-Layout([string] $Kind, [string] $Editor) {
    $folder = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
    $folder = Join-Path $folder $(if ($Kind -eq 'package') { 'tools' } else { 'nvim-here-0.1.0' })
    New-Item -ItemType Directory -Path $folder -Force | Out-Null
    $folder = (Resolve-Path -LiteralPath $folder).ProviderPath
    [System.IO.File]::WriteAllText((Join-Path $folder 'nvim-here-verb.ps1'), (Get-VerbCode $Editor))
    Copy-Item -LiteralPath (Join-Path $Source 'chocolatey/tools/nvim-here-open.ps1') -Destination $folder
    if ($Kind -eq 'package') {
      $bin = Join-Path $folder 'bin'
      New-Item -ItemType Directory -Path $bin | Out-Null
      New-Item -ItemType File -Path (Join-Path $bin 'nvim-here.exe') | Out-Null
      Copy-Item -LiteralPath (Join-Path $Source 'chocolatey/tools/nvim-here-path.ps1') -Destination $folder
      Copy-Item -LiteralPath (Join-Path $Source 'chocolatey/tools/chocolateyUninstall.ps1') -Destination $folder
      $install = [System.IO.File]::ReadAllText((Join-Path $Source 'chocolatey/tools/chocolateyInstall.ps1.in'))
      [System.IO.File]::WriteAllText((Join-Path $folder 'chocolateyInstall.ps1'),
        $install.Replace('@NVIM_HERE_EDITOR_POWERSHELL@', $Editor.Replace("'", "''")))
    } else {
      New-Item -ItemType File -Path (Join-Path $folder 'nvim-here.exe') | Out-Null
      Copy-Item -LiteralPath (Join-Path $Source 'explorer/explorer-menu.ps1') -Destination $folder
    }
    return $folder
  }

  # The command a layout's verb must hold, written out here in full.
  function Get-ExpectedCommand([string] $Kind, [string] $Folder) {
    $launcher = if ($Kind -eq 'package') { Join-Path (Join-Path $Folder 'bin') 'nvim-here.exe' } else { Join-Path $Folder 'nvim-here.exe' }
    $open = Join-Path $Folder 'nvim-here-open.ps1'
    return "`"$WindowsPowerShell`" -NoProfile -ExecutionPolicy Bypass -File `"$open`" -Launcher `"$launcher`" -Folder `"%V\.`""
  }

  # A case's keys with its stand-ins filled in: relative key => @{ NAME =
  # @{ Kind; Data } }.
  function Expand-Keys([hashtable] $Keys, [hashtable] $Fill) {
    $expanded = @{}
    foreach ($key in $Keys.Keys) {
      $values = @{}
      foreach ($name in $Keys[$key].Keys) {
        $value = $Keys[$key][$name]
        if ($value -isnot [hashtable]) { $value = @{ Kind = 'String'; Data = $value } }
        $data = [string] $value.Data
        foreach ($token in $Fill.Keys) { $data = $data.Replace($token, $Fill[$token]) }
        $values[$name] = @{ Kind = $value.Kind; Data = $data }
      }
      $expanded[$key] = $values
    }
    return $expanded
  }

  # One line a key and one a value, in order, so that a difference shows
  # where it is.
  function Format-Keys([hashtable] $Keys) {
    $lines = foreach ($key in ($Keys.Keys | Sort-Object)) {
      "[$key]"
      foreach ($name in ($Keys[$key].Keys | Sort-Object)) {
        "  $(if ($name -eq '') { '(default)' } else { $name }) $($Keys[$key][$name].Kind) [$($Keys[$key][$name].Data)]"
      }
    }
    return ($lines -join "`n")
  }

  # The hashtable store: full key path => @{ NAME = @{ Kind; Data } }, each
  # scope's classes key there from the start. The stand-ins refuse what the
  # registry refuses: a key made without its parent or made twice, a value
  # in no key, a key removed that holds keys.
  function Use-HashtableStore([hashtable] $Scopes) {
    $held = @{}
    foreach ($scope in $Scopes.Keys) {
      $classes = Get-NvimHereClassesKey $scope
      $held[$classes] = @{}
      foreach ($key in $Scopes[$scope].Keys) { $held["$classes\$key"] = $Scopes[$scope][$key].Clone() }
    }
    $script:Held = $held
    Mock Read-NvimHereRegistryKey {
      param([string] $Path)
      if (-not $held.ContainsKey($Path)) { return $null }
      $values = @{}
      foreach ($name in $held[$Path].Keys) { $values[$name] = $held[$Path][$name].Clone() }
      $subKeys = @($held.Keys | Where-Object { $_.StartsWith("$Path\") -and -not $_.Substring($Path.Length + 1).Contains('\') } |
          ForEach-Object { $_.Substring($Path.Length + 1) })
      return @{ ValuesByName = $values; SubKeys = $subKeys }
    }.GetNewClosure()
    Mock New-NvimHereRegistryKey {
      param([string] $Path)
      if ($held.ContainsKey($Path)) { throw "$Path is there already" }
      if (-not $held.ContainsKey($Path.Substring(0, $Path.LastIndexOf('\')))) { throw "$Path has no parent" }
      $held[$Path] = @{}
    }.GetNewClosure()
    Mock Set-NvimHereRegistryValue {
      param([string] $Path, [string] $Name, [string] $Data)
      if (-not $held.ContainsKey($Path)) { throw "no key $Path for the value $Name" }
      $held[$Path][$Name] = @{ Kind = 'String'; Data = $Data }
    }.GetNewClosure()
    Mock Remove-NvimHereRegistryValue {
      param([string] $Path, [string] $Name)
      if (-not $held.ContainsKey($Path) -or -not $held[$Path].ContainsKey($Name)) { throw "no value $Name in $Path" }
      $held[$Path].Remove($Name)
    }.GetNewClosure()
    Mock Remove-NvimHereRegistryKey {
      param([string] $Path)
      if (-not $held.ContainsKey($Path)) { throw "no key $Path" }
      if (@($held.Keys | Where-Object { $_.StartsWith("$Path\") }).Count -gt 0) { throw "$Path holds keys" }
      $held.Remove($Path)
    }.GetNewClosure()
  }
  function Read-HashtableStore([string] $Scope) {
    $classes = Get-NvimHereClassesKey $Scope
    $keys = @{}
    foreach ($path in $script:Held.Keys) {
      if ($path.StartsWith("$classes\")) { $keys[$path.Substring($classes.Length + 1)] = $script:Held[$path] }
    }
    return $keys
  }

  # TestRegistry keys in place of each scope's classes, filled in through
  # the provider, as another program or the user would write them.
  function Use-TestRegistryStore([hashtable] $Scopes) {
    $root = "TestRegistry:\$([guid]::NewGuid().ToString('N'))"
    New-Item -Path $root | Out-Null
    foreach ($scope in $Scopes.Keys) {
      New-Item -Path "$root\$scope" | Out-Null
      foreach ($key in ($Scopes[$scope].Keys | Sort-Object)) {
        New-Item -Path "$root\$scope\$key" | Out-Null
        foreach ($name in $Scopes[$scope][$key].Keys) {
          $value = $Scopes[$scope][$key][$name]
          $property = if ($name -eq '') { '(default)' } else { $name }
          New-ItemProperty -LiteralPath "$root\$scope\$key" -Name $property -Value $value.Data -PropertyType $value.Kind | Out-Null
        }
      }
    }
    $script:RegistryRoot = $root
    Mock Get-NvimHereClassesKey { param([string] $Scope) return "$root\$Scope" }.GetNewClosure()
  }
  function Read-TestRegistryStore([string] $Scope) {
    $top = Get-Item -LiteralPath "$RegistryRoot\$Scope"
    $keys = @{}
    # Relative names from the key objects themselves, which name their keys
    # in full.
    foreach ($key in @(Get-ChildItem -LiteralPath "$RegistryRoot\$Scope" -Recurse)) {
      $values = @{}
      foreach ($name in $key.GetValueNames()) {
        $values[$name] = @{ Kind = [string] $key.GetValueKind($name); Data = [string] $key.GetValue($name, $null, 'DoNotExpandEnvironmentNames') }
      }
      $keys[$key.Name.Substring($top.Name.Length + 1)] = $values
    }
    return $keys
  }

  # Runs a layout's script as Chocolatey or a user would; returns the
  # warnings it gave.
  function Invoke-Layout([string] $Folder, [string] $Action) {
    $env:ChocolateyPackageName = 'nvim-here'
    $env:ChocolateyPackageVersion = '0.1.0'
    $env:ChocolateyPackageFolder = Split-Path -Parent $Folder
    try {
      $output = switch ($Action) {
        'install' { $env:chocolateyPackageParameters = '/NoOther /ExplorerMenu'; & (Join-Path $Folder 'chocolateyInstall.ps1') 3>&1 }
        'install without the parameter' { $env:chocolateyPackageParameters = '/NoOther'; & (Join-Path $Folder 'chocolateyInstall.ps1') 3>&1 }
        'uninstall' { & (Join-Path $Folder 'chocolateyUninstall.ps1') 3>&1 }
        default { & (Join-Path $Folder 'explorer-menu.ps1') $Action 3>&1 }
      }
    } finally {
      Remove-Item Env:\ChocolateyPackageName, Env:\ChocolateyPackageVersion, Env:\ChocolateyPackageFolder
      Remove-Item Env:\chocolateyPackageParameters -ErrorAction SilentlyContinue
    }
    # The verbs' own warnings, which name the verb; the install's word on the
    # editor is Package.Tests.ps1's.
    return @($output | Where-Object { $_ -is [System.Management.Automation.WarningRecord] } |
        ForEach-Object { $_.Message } | Where-Object { $_.Contains('\shell\nvim-here') })
  }

  # The scripts' functions, loaded here so that the mocks have something to
  # stand in for; each script loads its own copy again.
  . (Join-Path $Source 'chocolatey/tools/nvim-here-path.ps1')
  $code = Join-Path $TestDrive 'nvim-here-verb.ps1'
  [System.IO.File]::WriteAllText($code, (Get-VerbCode 'C:\nvim.exe'))
  . $code
}

Describe 'The verbs on <StoreName>' -ForEach $Stores {
  BeforeEach {
    $script:SavedPath = $env:Path
    # The PATH half of the package's scripts, which Package.Tests.ps1 tries,
    # held off the registry.
    Mock Read-NvimHereRegistryPath { return $null }
    Mock Write-NvimHereRegistryPath { }
    Mock Send-NvimHereEnvironmentChange { }
  }
  AfterEach {
    $env:Path = $SavedPath
  }

  It '<Action> as <Who>: <Name>' -ForEach @(
    foreach ($case in $Cases) {
      $kind = if ($case.Action -in 'On', 'Off') { 'zip' } else { 'package' }
      $whos = if ($kind -eq 'zip') { @('a user') } else { @('a user', 'an administrator') }
      foreach ($who in $whos) {
        $one = $case.Clone()
        $one.Who = $who
        $one.Kind = $kind
        $one
      }
    }
  ) {
    if ($Registry -and -not $OnWindows) {
      Set-ItResult -Skipped -Because 'TestRegistry needs the Windows registry'
      return
    }
    $neovimPath = Join-Path $TestDrive "$([guid]::NewGuid().ToString('N'))/nvim.exe"
    New-Item -ItemType Directory -Path (Split-Path -Parent $neovimPath) -Force | Out-Null
    if ($Neovim -ne 'missing') { New-Item -ItemType File -Path $neovimPath | Out-Null }
    $folder = New-Layout $Kind $neovimPath
    $other = New-Layout $Kind $neovimPath
    $fill = @{ '{icon}' = "$neovimPath,0"; '{command}' = (Get-ExpectedCommand $Kind $folder)
      '{other}' = (Get-ExpectedCommand $Kind $other) }
    $isAdministrator = $Who -eq 'an administrator'
    $scope = if ($isAdministrator) { 'Machine' } else { 'User' }
    # The scope the case is not about holds another program's verb, which
    # must stay; for an administrator the user's classes are done as well,
    # as the PATH, so they start as the case's too.
    $otherScope = if ($isAdministrator) { 'User' } else { 'Machine' }
    $untouched = @{ 'Directory' = @{}; 'Directory\shell' = @{}; 'Directory\shell\someone' = @{ '' = 'Someone' } }
    $given = @{ $scope = (Expand-Keys $Before $fill); $otherScope = (Expand-Keys $untouched @{}) }
    $wanted = @{ $scope = (Expand-Keys $After $fill); $otherScope = $given[$otherScope] }
    if ($isAdministrator -and $Action -eq 'uninstall') {
      $given.User = $given.Machine
      $wanted.User = $wanted.Machine
    }
    if ($Registry) { Use-TestRegistryStore $given } else { Use-HashtableStore $given }
    Mock Test-NvimHereAdministrator { return $isAdministrator }.GetNewClosure()

    $warnings = @()
    $warnings += Invoke-Layout $folder ($Action -replace ' twice$', '')
    if ($Action -like '* twice') { $warnings += Invoke-Layout $folder ($Action -replace ' twice$', '') }

    foreach ($each in 'User', 'Machine') {
      $held = if ($Registry) { Read-TestRegistryStore $each } else { Read-HashtableStore $each }
      $got = @((Format-Keys $held) -split "`n")
      $want = @((Format-Keys $wanted[$each]) -split "`n")
      $differences = @(Compare-Object @($want | Where-Object { $_ }) @($got | Where-Object { $_ }) -CaseSensitive | ForEach-Object { "$($_.SideIndicator) $($_.InputObject)" })
      $differences -join '; ' | Should -BeNullOrEmpty -Because "the $each classes must be as wanted (<= wanted, => found)"
    }
    if ($Warning) {
      $warnings.Count | Should -BeGreaterThan 0
      foreach ($said in $warnings) { $said | Should -BeLike "*$Warning*" }
    } else {
      $warnings | Should -BeNullOrEmpty
    }
  }
}

Describe "The verb's command" {
  It 'is <Case>' -ForEach @(
    @{ Case = 'Windows PowerShell on the script, the launcher and "%V\." as -File arguments, each in quotes'
      PowerShell = 'C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe'; Script = 'C:\R&D O''Neil\nvim-here-open.ps1'
      Launcher = 'C:\R&D O''Neil\nvim-here.exe'
      Command = '"C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe" -NoProfile -ExecutionPolicy Bypass -File "C:\R&D O''Neil\nvim-here-open.ps1" -Launcher "C:\R&D O''Neil\nvim-here.exe" -Folder "%V\."' }
    @{ Case = 'refused for a path with a %, which Explorer would read as a placeholder'
      PowerShell = 'C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe'; Script = 'C:\100%\nvim-here-open.ps1'
      Launcher = 'C:\100%\nvim-here.exe'; Refused = 'C:\100%\nvim-here-open.ps1' }
  ) {
    if ($Refused) {
      { Get-NvimHereVerbCommand $PowerShell $Script $Launcher } | Should -Throw "*$Refused*"
    } else {
      Get-NvimHereVerbCommand $PowerShell $Script $Launcher | Should -BeExactly $Command
    }
  }

  It 'gives the folder of "<Argument>" as [<Folder>]' -ForEach @(
    @{ Argument = 'C:\Users\me\R&D\.'; Folder = 'C:\Users\me\R&D' }
    @{ Argument = 'C:\\.'; Folder = 'C:\' }
    @{ Argument = '\\server\share\folder\.'; Folder = '\\server\share\folder' }
    @{ Argument = '\\server\share\.'; Folder = '\\server\share' }
    # An empty %V, and anything that would be taken relative to the script's
    # own folder, name none.
    @{ Argument = '\.'; Folder = $null }
    @{ Argument = 'C:\.'; Folder = $null }
    @{ Argument = 'folder\.'; Folder = $null }
    @{ Argument = '\\server\.'; Folder = $null }
    @{ Argument = 'C:\Users\me'; Folder = $null }
  ) {
    ConvertFrom-NvimHereVerbFolder $Argument | Should -Be $Folder
  }

  It 'is asked for by the package parameters <Parameters>: <Asked>' -ForEach @(
    @{ Parameters = '/ExplorerMenu'; Asked = $true }
    @{ Parameters = '/explorermenu /Other'; Asked = $true }
    @{ Parameters = '/Other  /ExplorerMenu'; Asked = $true }
    @{ Parameters = ''; Asked = $false }
    @{ Parameters = '/ExplorerMenuOff'; Asked = $false }
    @{ Parameters = '/Explorer'; Asked = $false }
  ) {
    Test-NvimHereMenuParameter $Parameters | Should -Be $Asked
  }
}

# The command as Explorer runs it: %V filled in with the folder, the line
# given to CreateProcess as it stands, started in another folder than the
# one it names (Start-VerbCommand, tests/windows/verb-checks.ps1, whose
# folder names these are too). PowerShell 7 stands in for Windows
# PowerShell where none runs (Wine's powershell.exe is a stub); the rest of
# the line is the verb's own. The launcher is NVIM_HERE_VERB_LAUNCHER, whose
# editor is the suite's stand-in, which writes what it was given to
# STANDIN_REPORT.
Describe "The verb's command, started as Explorer starts it" {
  BeforeDiscovery {
    . (Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'tests/windows/verb-checks.ps1')
    $script:Names = @(Get-VerbFolderName | ForEach-Object { @{ Folder = $_ } })
  }

  BeforeAll {
    . (Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'tests/windows/verb-checks.ps1')
    $script:Launcher = $env:NVIM_HERE_VERB_LAUNCHER
    # Outside TestDrive, which Pester clears with Remove-Item, which would
    # read the [ and ] of a folder's name as wildcards.
    $script:Folders = Join-Path ([System.IO.Path]::GetTempPath()) "nvim-here-verb-$([guid]::NewGuid().ToString('N'))"
    if ($OnWindows -and $Launcher) {
      $script:Folders = [System.IO.Directory]::CreateDirectory($Folders).FullName
      $tools = New-Layout 'package' 'C:\nvim.exe'
      $script:PowerShell = (Get-Process -Id $PID).Path
      # The command as the install makes it, but for the launcher.
      $script:Command = Get-NvimHereVerbCommand $WindowsPowerShell (Join-Path $tools 'nvim-here-open.ps1') $Launcher
    }

    # Starts the verb's command on Folder with the stand-in's variables.
    function Start-Verb([string] $Folder, [hashtable] $Variables) {
      return Start-VerbCommand $Command $Folder $Variables $PowerShell
    }

    # Waits for the verb's script to ask for Enter, and says whether it did
    # within the time given.
    function Wait-Prompt($Started, [int] $Seconds) {
      $deadline = [DateTime]::UtcNow.AddSeconds($Seconds)
      while ([DateTime]::UtcNow -lt $deadline) {
        $next = $Started.Process.StandardOutput.ReadLineAsync()
        while (-not $next.Wait(500)) {
          if ([DateTime]::UtcNow -ge $deadline) { return $false }
        }
        if ($null -eq $next.Result) { return $false }
        if ($next.Result -like '*Press Enter*') { return $true }
      }
      return $false
    }

    # Where the stand-in says it started, and with what.
    function Read-Record([string] $Path) {
      if (-not (Test-Path -LiteralPath $Path)) { return $null }
      return ConvertFrom-StandInRecord ([System.IO.File]::ReadAllLines($Path))
    }
  }

  AfterAll {
    if ([System.IO.Directory]::Exists($Folders)) { [System.IO.Directory]::Delete($Folders, $true) }
  }

  BeforeEach {
    if (-not $OnWindows -or -not $Launcher) {
      Set-ItResult -Skipped -Because 'it needs Windows or Wine, and NVIM_HERE_VERB_LAUNCHER naming a launcher of the stand-in'
    }
  }

  It 'opens <Folder>' -ForEach ($Names + @(
      @{ Folder = "a drive's root, which %V gives as C:\"; Root = $true }
      @{ Folder = 'a UNC folder'; Unc = $true }
    )) {
    if ($Root) {
      $path = [System.IO.Path]::GetPathRoot($Folders)
    } elseif ($Unc) {
      $share = '\\localhost\' + $Folders.Substring(0, 1) + '$'
      if (-not (Test-Path -LiteralPath "$share\")) {
        Set-ItResult -Skipped -Because "$share is not there to reach (Wine has no shares)"
        return
      }
      $path = $share + $Folders.Substring(2)
    } else {
      $path = [System.IO.Directory]::CreateDirectory((Join-Path $Folders $Folder)).FullName
    }
    $report = Join-Path $TestDrive "$([guid]::NewGuid().ToString('N')).txt"
    $started = Start-Verb $path @{ STANDIN_REPORT = $report }
    # A verb that asked for Enter now would get the end of its input, and
    # its prompt would show below.
    $started.Process.StandardInput.Close()
    $started.Process.WaitForExit(120000) | Should -BeTrue -Because 'the verb ends with the editor'
    $errors = $started.Errors.Result
    $started.Process.ExitCode | Should -Be 0 -Because "it wrote: $errors"
    $record = Read-Record $report
    $record | Should -Not -BeNullOrEmpty -Because "the editor is started; the verb wrote: $errors"
    $record.cwd | Should -BeExactly @($path) -Because 'the editor starts in the folder itself'
    $record.arg | Should -HaveCount 2 -Because 'the editor gets "." alone'
    $record.arg[1] | Should -BeExactly '.' -Because 'the editor gets "." alone'
    $started.Process.StandardOutput.ReadToEnd() | Should -Not -BeLike '*Press Enter*'
  }

  It 'after <Name>, keeps the window until Enter' -ForEach @(
    @{ Name = 'an editor that ended with 1'; Folder = 'there'; Said = 'LINE 1'; Status = 2 }
    @{ Name = 'no folder, as an empty %V gives'; Folder = ''; Said = 'Explorer named no folder'; Status = 2 }
    @{ Name = 'a folder that is not there'; Folder = 'missing'; Said = 'could not be started in'; Status = 2 }
  ) {
    $path = switch ($Folder) {
      'there' { [System.IO.Directory]::CreateDirectory((Join-Path $Folders 'ends with 1')).FullName }
      'missing' { Join-Path $Folders 'not there' }
      default { '' }
    }
    $report = Join-Path $TestDrive "$([guid]::NewGuid().ToString('N')).txt"
    $started = Start-Verb $path @{ STANDIN_REPORT = $report; STANDIN_EXIT_CODE = '1' }
    Wait-Prompt $started 180 | Should -BeTrue -Because 'the verb asks for Enter after a failure'
    $started.Process.WaitForExit(3000) | Should -BeFalse -Because 'the verb waits for Enter'
    $started.Process.StandardInput.WriteLine()
    $started.Process.StandardInput.Close()
    $started.Process.WaitForExit(60000) | Should -BeTrue -Because 'Enter ends the wait'
    $started.Process.ExitCode | Should -Be $Status
    # LINE 1: the report's first line for an editor that ended with 1, as
    # the launcher's rule code words it.
    if ($Said -eq 'LINE 1') {
      . (Join-Path (Split-Path -Parent (Split-Path -Parent $PSScriptRoot)) 'tests/windows/package-checks.ps1')
      $Said = Get-ReportLine (Read-ReportLines) 'editor-ended-1'
    }
    $started.Errors.Result | Should -BeLike "*$([WildcardPattern]::Escape($Said))*"
    Test-Path -LiteralPath $report | Should -Be ($Folder -eq 'there')
  }
}
