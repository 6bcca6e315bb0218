# The zip's setup\zip-path.ps1, run as setup\add-to-path.cmd and
# setup\remove-from-path.cmd run it, from an unpacked zip's folder, against
# a PATH held in a scratch store: everywhere a hashtable that stands in for
# the registry, and on Windows also keys of Pester's TestRegistry, read and
# written through the package's own registry calls, which the script uses.
# The cases on TestRegistry are tagged so, for run.ps1 to count them.

BeforeDiscovery {
  $script:Stores = @(
    @{ StoreName = 'a scratch hashtable'; Registry = $false }
    @{ StoreName = "Pester's TestRegistry"; Registry = $true }
  )
}

BeforeAll {
  $script:Root = Split-Path -Parent (Split-Path -Parent $PSScriptRoot)
  $script:OnWindows = [System.Environment]::OSVersion.Platform -eq 'Win32NT'

  # An unpacked zip in a fresh folder: the scripts in setup\, and the
  # launcher beside setup\ as $Launcher says ('file', 'missing', or
  # 'folder', a folder of that name). Returns the zip's folder.
  function New-Unpacked([string] $Launcher) {
    $folder = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
    $folder = Join-Path $folder 'nvim-here-0.1.0'
    New-Item -ItemType Directory -Path (Join-Path $folder 'setup') -Force | Out-Null
    $folder = (Resolve-Path -LiteralPath $folder).ProviderPath
    $setup = Join-Path $folder 'setup'
    Copy-Item -LiteralPath (Join-Path $Root 'packaging/zip/setup/zip-path.ps1') -Destination $setup
    Copy-Item -LiteralPath (Join-Path $Root 'packaging/chocolatey/tools/nvim-here-path.ps1') -Destination $setup
    switch ($Launcher) {
      'file' { New-Item -ItemType File -Path (Join-Path $folder 'nvim-here.exe') | Out-Null }
      'folder' { New-Item -ItemType Directory -Path (Join-Path $folder 'nvim-here.exe') | Out-Null }
    }
    return $folder
  }

  # The scratch stores of the PATH, and how a case reads and shows them.
  . (Join-Path $PSScriptRoot 'PathStores.ps1')

  # The functions the script loads, here too, for the mocks to stand in for.
  . (Join-Path $Root 'packaging/chocolatey/tools/nvim-here-path.ps1')
}

Describe 'The zip put on the PATH and taken off, on <StoreName>' -ForEach $Stores {
  BeforeAll {
    $script:Registry = $Registry
  }

  BeforeEach {
    $script:SavedPath = $env:Path
    Mock Send-NvimHereEnvironmentChange { }
  }

  AfterEach {
    $env:Path = $SavedPath
  }

  # {dir} stands for the zip's folder. A User of $null is a missing
  # Environment key; a Value of $null, a missing PATH value. The machine's
  # PATH, C:\Windows, must never change.
  It '<Action>: <Name>' -Tag @(if ($Registry) { 'TestRegistry' }) -ForEach @(
    @{ Name = "the folder at the end of the user's PATH"; Action = 'Add'; Launcher = 'file'
      Before = @{ Value = 'C:\a'; Kind = 'String' }; After = @{ Value = 'C:\a;{dir}'; Kind = 'String' }
      Output = 'is on your PATH' }
    @{ Name = 'no PATH value: one made, REG_EXPAND_SZ'; Action = 'Add'; Launcher = 'file'
      Before = @{ Value = $null }; After = @{ Value = '{dir}'; Kind = 'ExpandString' }; Output = 'is on your PATH' }
    @{ Name = 'no Environment key: one made'; Action = 'Add'; Launcher = 'file'
      Before = $null; After = @{ Value = '{dir}'; Kind = 'ExpandString' }; Output = 'is on your PATH' }
    @{ Name = 'the folder there already: nothing added'; Action = 'Add'; Launcher = 'file'
      Before = @{ Value = '{dir}\;C:\a'; Kind = 'ExpandString' }; After = @{ Value = '{dir}\;C:\a'; Kind = 'ExpandString' }
      Output = 'is on your PATH' }
    @{ Name = 'no launcher in the folder: refused, the PATH as it was'; Action = 'Add'; Launcher = 'missing'
      Before = @{ Value = 'C:\a'; Kind = 'ExpandString' }; After = @{ Value = 'C:\a'; Kind = 'ExpandString' }
      Thrown = 'There is no *nvim-here.exe, so * stays off the PATH*' }
    @{ Name = 'a folder where the launcher should be: refused'; Action = 'Add'; Launcher = 'folder'
      Before = @{ Value = 'C:\a'; Kind = 'ExpandString' }; After = @{ Value = 'C:\a'; Kind = 'ExpandString' }
      Thrown = 'There is no *nvim-here.exe*' }
    @{ Name = 'off the PATH, every other entry kept as written'; Action = 'Remove'; Launcher = 'file'
      Before = @{ Value = '%USERPROFILE%\bin;{dir};C:\a'; Kind = 'ExpandString' }
      After = @{ Value = '%USERPROFILE%\bin;C:\a'; Kind = 'ExpandString' }; Output = 'is off your PATH' }
    @{ Name = 'REG_SZ stays REG_SZ'; Action = 'Remove'; Launcher = 'file'
      Before = @{ Value = '{dir}'; Kind = 'String' }; After = @{ Value = ''; Kind = 'String' }; Output = 'is off your PATH' }
    @{ Name = 'a PATH without the folder: said so, left as it was'; Action = 'Remove'; Launcher = 'file'
      Before = @{ Value = 'C:\a'; Kind = 'ExpandString' }; After = @{ Value = 'C:\a'; Kind = 'ExpandString' }
      Output = 'was not on your PATH' }
    @{ Name = 'no PATH value: said so, nothing thrown'; Action = 'Remove'; Launcher = 'file'
      Before = @{ Value = $null }; After = @{ Value = $null }; Output = 'was not on your PATH' }
    @{ Name = 'no Environment key: said so, nothing thrown'; Action = 'Remove'; Launcher = 'file'
      Before = $null; After = $null; Output = 'was not on your PATH' }
    @{ Name = 'the launcher already gone: taken off all the same'; Action = 'Remove'; Launcher = 'missing'
      Before = @{ Value = '{dir}'; Kind = 'ExpandString' }; After = @{ Value = ''; Kind = 'ExpandString' }
      Output = 'is off your PATH' }
  ) {
    if ($Registry -and -not $OnWindows) {
      Set-ItResult -Skipped -Because 'TestRegistry needs the Windows registry'
      return
    }
    $folder = New-Unpacked $Launcher
    $expand = { param($Entry) if ($null -eq $Entry -or $null -eq $Entry.Value) { $Entry } else {
        @{ Value = $Entry.Value.Replace('{dir}', $folder); Kind = $Entry.Kind } } }
    $machine = @{ Value = 'C:\Windows'; Kind = 'ExpandString' }
    $start = @{ User = (& $expand $Before); Machine = $machine }
    $wanted = @{ User = (& $expand $After); Machine = $machine }
    $null = if ($Registry) { Use-TestRegistryStore $start } else { Use-HashtableStore $start }

    $script = Join-Path $folder 'setup/zip-path.ps1'
    if ($Thrown) {
      { & $script $Action } | Should -Throw $Thrown
    } else {
      # Not $output: names are not case-sensitive, and Output is the case's.
      $printed = @(& $script $Action)
      $printed.Count | Should -Be 1
      $printed[0] | Should -BeLike "$folder $Output*"
    }
    $held = if ($Registry) { Read-TestRegistryStore } else { Read-HashtableStore }
    Format-Store $held | Should -BeExactly (Format-Store $wanted)
  }
}

Describe 'The zip stops at the first error' {
  It 'says nothing of success, and announces nothing, when the PATH cannot be written' {
    $folder = New-Unpacked 'file'
    $null = Use-HashtableStore @{ User = @{ Value = 'C:\a'; Kind = 'ExpandString' }; Machine = $null }
    Mock Write-NvimHereRegistryPath { throw 'Requested registry access is not allowed.' }
    Mock Send-NvimHereEnvironmentChange { }
    $said = New-Object System.Collections.ArrayList
    { & (Join-Path $folder 'setup/zip-path.ps1') Add | ForEach-Object { $said.Add($_) | Out-Null } } |
      Should -Throw '*registry access is not allowed*'
    $said.Count | Should -Be 0
    Should -Invoke Send-NvimHereEnvironmentChange -Times 0 -Exactly
  }
}

Describe "The zip's two .cmd files" {
  # Windows alone runs them (the Windows jobs do, from README.md's lines);
  # here, that each starts Windows PowerShell on zip-path.ps1 beside it, for
  # its action, whatever the execution policy says, and ends with its status.
  It '<Name> runs zip-path.ps1 <Action>' -ForEach @(
    @{ Name = 'add-to-path.cmd'; Action = 'Add' }
    @{ Name = 'remove-from-path.cmd'; Action = 'Remove' }
  ) {
    $lines = @(Get-Content -LiteralPath (Join-Path $Root "packaging/zip/setup/$Name") |
        Where-Object { $_ -and $_ -notmatch '^(@echo off|rem\b)' })
    $lines.Count | Should -Be 2
    $lines[0] | Should -BeLike '"%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe" *'
    $lines[0] | Should -BeLike '* -ExecutionPolicy Bypass *'
    $lines[0] | Should -BeLike "* -File `"%~dp0zip-path.ps1`" $Action"
    $lines[1] | Should -BeExactly 'exit /b %errorlevel%'
  }
}
