# What the Windows workflow's Scoop, winget and zip steps decide
# (tests/windows/store-checks.ps1), tried on scratch inputs: README.md's
# blocks, the real one among them; Scoop's manifest and line pointed at a
# local zip; whether winget can read the manifests; the judge of how the
# user's PATH changed, on good and bad inputs; and nvim-here as a new
# console finds it, the new console stood in for.

BeforeAll {
  $script:Root = Split-Path -Parent (Split-Path -Parent $PSScriptRoot)
  . (Join-Path $Root 'tests/windows/store-checks.ps1')
  $script:Readme = Join-Path $Root 'README.md'
}

Describe "README.md's blocks" {
  BeforeAll {
    $script:Scratch = @'
## Installing

```powershell
# the first way:
scoop install https://example.invalid/nvim-here.json
scoop uninstall nvim-here
```

```sh
scoop install from-sh
```

````pwsh
  Expand-Archive .\nvim-here-1.2.3.zip "$env:TEMP\Programs"

& "$env:TEMP\Programs\nvim-here-1.2.3\setup\add-to-path.cmd"
````

```powershell
one-line
```

## Using it

```powershell
scoop install from-using
```
'@
  }

  It 'reads each PowerShell block of the section as a list of its lines' {
    $blocks = @(Get-ReadmeBlock -Text $Scratch)
    $blocks.Count | Should -Be 3
    $blocks[0] | Should -Be @('scoop install https://example.invalid/nvim-here.json', 'scoop uninstall nvim-here')
    $blocks[1] | Should -Be @('Expand-Archive .\nvim-here-1.2.3.zip "$env:TEMP\Programs"', '& "$env:TEMP\Programs\nvim-here-1.2.3\setup\add-to-path.cmd"')
    @($blocks[2]).Count | Should -Be 1
    @(Get-ReadmeBlock -Text $Scratch -Section 'Using it')[0] | Should -Be @('scoop install from-using')
  }

  It 'picks the one block that names <Word>' -ForEach @(
    @{ Word = 'scoop install'; First = 'scoop install https://example.invalid/nvim-here.json' }
    @{ Word = 'add-to-path.cmd'; First = 'Expand-Archive .\nvim-here-1.2.3.zip "$env:TEMP\Programs"' }
    @{ Word = 'one-line'; First = 'one-line' }
  ) {
    $block = @(Select-ReadmeBlock @(Get-ReadmeBlock -Text $Scratch) $Word)
    $block[0] | Should -BeExactly $First
  }

  It 'refuses where no block, or more than one, names the word' {
    $blocks = @(Get-ReadmeBlock -Text $Scratch)
    { Select-ReadmeBlock $blocks 'winget' } | Should -Throw '*0 install blocks*'
    { Select-ReadmeBlock ($blocks + , @('scoop install x')) 'scoop install' } | Should -Throw '*2 install blocks*'
  }

  It 'refuses a block that is never closed' {
    { Get-ReadmeBlock -Text "## Installing`n``````powershell`nscoop install x`n" } | Should -Throw '*never closed*'
  }

  It 'finds in the real README.md the blocks the Windows jobs run' {
    $blocks = @(Get-ReadmeBlock $Readme)
    $scoop = @(Select-ReadmeBlock $blocks 'scoop install')
    @($scoop | Where-Object { $_ -match '^scoop install https://' }).Count | Should -Be 1
    @($scoop | Where-Object { $_ -eq 'scoop uninstall nvim-here' }).Count | Should -Be 1
    $install = @(Select-ReadmeBlock $blocks 'add-to-path.cmd')
    $install[0] | Should -BeLike 'Expand-Archive *'
    $back = @(Select-ReadmeBlock $blocks 'remove-from-path.cmd')
    $back[-1] | Should -BeLike 'Remove-Item -Recurse *'
  }
}

Describe 'README.md run as pasted' {
  BeforeEach {
    $script:Ran = New-Object System.Collections.ArrayList
    # A native program's status, as README's lines would leave it.
    function global:Step-NvimHereTest([string] $Name, [int] $Status) {
      $script:Ran.Add($Name) | Out-Null
      $global:LASTEXITCODE = $Status
    }
  }
  AfterEach { Remove-Item Function:\Step-NvimHereTest }

  It 'runs <Case>' -ForEach @(
    @{ Case = 'every line, in order, when each succeeds'; Statuses = @(0, 0, 0); Ran = 'a b c'; Status = 0 }
    @{ Case = 'up to the first that fails, and leaves its status'; Statuses = @(0, 3, 0); Ran = 'a b'; Status = 3 }
    @{ Case = 'a first line that fails alone'; Statuses = @(5, 0, 0); Ran = 'a'; Status = 5 }
  ) {
    $lines = @(0..2 | ForEach-Object { "Step-NvimHereTest $([char] (97 + $_)) $($Statuses[$_])" })
    Invoke-ReadmeLines $lines | Out-Null
    $LASTEXITCODE | Should -Be $Status
    $script:Ran -join ' ' | Should -BeExactly $Ran
  }

  It 'stops at an error of PowerShell as the step does' {
    $ErrorActionPreference = 'Stop'
    { Invoke-ReadmeLines @('Step-NvimHereTest a 0', 'Get-Item -LiteralPath ./no-such-file', 'Step-NvimHereTest c 0') } |
      Should -Throw
    $script:Ran -join ' ' | Should -BeExactly 'a'
  }
}

Describe "Scoop's manifest and line, pointed at this run's zip" {
  It "keeps all but the address, which names the zip by its file: address" {
    $zip = Join-Path $TestDrive 'nvim-here-1.2.3.zip'
    $json = '{ "version": "1.2.3", "url": "https://example.invalid/nvim-here-1.2.3.zip", "hash": "ab12", "env_add_path": ".", "notes": ["a", "b"], "autoupdate": { "hash": { "url": "$baseurl/SHA256SUMS" } } }'
    $local = ConvertTo-LocalScoopManifest $json $zip | ConvertFrom-Json
    $local.url | Should -BeExactly ([Uri]::new($zip, [UriKind]::Absolute)).AbsoluteUri
    $local.url | Should -BeLike 'file:///*nvim-here-1.2.3.zip'
    $local.hash | Should -BeExactly 'ab12'
    $local.env_add_path | Should -BeExactly '.'
    $local.notes | Should -Be @('a', 'b')
    $local.autoupdate.hash.url | Should -BeExactly '$baseurl/SHA256SUMS'
  }

  It 'installs from the local manifest in place of the published one: <Case>' -ForEach @(
    @{ Case = 'a plain path'; Manifest = 'C:\runner\temp\nvim-here.json'; Line = "scoop install 'C:\runner\temp\nvim-here.json'" }
    @{ Case = "a path with an apostrophe"; Manifest = "C:\O'Neil\nvim-here.json"; Line = "scoop install 'C:\O''Neil\nvim-here.json'" }
  ) {
    Convert-ReadmeScoopLine 'scoop install https://github.com/o/r/releases/latest/download/nvim-here.json' $Manifest |
      Should -BeExactly $Line
  }

  It 'refuses a line that installs <Case>' -ForEach @(
    @{ Case = 'another manifest'; Line = 'scoop install https://example.invalid/other.json' }
    @{ Case = 'from a bucket'; Line = 'scoop install nvim-here' }
    @{ Case = 'with more after it'; Line = 'scoop install https://example.invalid/nvim-here.json --no-cache' }
  ) {
    { Convert-ReadmeScoopLine $Line 'C:\x\nvim-here.json' } | Should -Throw '*does not install a release*'
  }

  It "changes the real README.md's Scoop line" {
    $block = @(Select-ReadmeBlock @(Get-ReadmeBlock $Readme) 'scoop install')
    $line = @($block | Where-Object { $_ -match '^scoop install ' })
    $line.Count | Should -Be 1
    Convert-ReadmeScoopLine $line[0] 'C:\t\nvim-here.json' | Should -BeExactly "scoop install 'C:\t\nvim-here.json'"
  }
}

Describe "the zip's folder, from README.md's block" {
  It 'is the folder above the setup\ the block runs, expanded' {
    $env:NVIM_HERE_TEST_PLACE = 'C:\Users\u\AppData\Local'
    try {
      Get-ReadmeZipFolder @('Expand-Archive .\nvim-here-1.2.3.zip "$env:NVIM_HERE_TEST_PLACE\Programs"',
        '& "$env:NVIM_HERE_TEST_PLACE\Programs\nvim-here-1.2.3\setup\add-to-path.cmd"') |
        Should -BeExactly 'C:\Users\u\AppData\Local\Programs\nvim-here-1.2.3'
    } finally {
      Remove-Item Env:\NVIM_HERE_TEST_PLACE
    }
  }

  It 'refuses a block that runs no add-to-path.cmd' {
    { Get-ReadmeZipFolder @('Expand-Archive .\x.zip .') } | Should -Throw '*0 lines*'
  }

  It "reads the real README.md's block" {
    Get-ReadmeZipFolder @(Select-ReadmeBlock @(Get-ReadmeBlock $Readme) 'add-to-path.cmd') |
      Should -BeLike "$env:LOCALAPPDATA*nvim-here-*"
  }
}

Describe 'winget on this runner' {
  It '<Case>' -ForEach @(
    @{ Case = 'none: not run'; Winget = ''; Version = '1.10.0'; Reason = '*has no winget*' }
    @{ Case = 'an older one: not run'; Winget = 'v1.6.10121'; Version = '1.10.0'; Reason = "*winget v1.6.10121 is older than the manifests' version 1.10.0*" }
    @{ Case = 'the same minor version: run'; Winget = 'v1.10.340'; Version = '1.10.0'; Reason = $null }
    @{ Case = 'a newer one: run'; Winget = 'v1.12.460'; Version = '1.10.0'; Reason = $null }
    @{ Case = 'a newer major: run'; Winget = 'v2.0.1'; Version = '1.10.0'; Reason = $null }
    @{ Case = 'a version it does not say clearly: run, and let winget say'; Winget = 'preview'; Version = '1.10.0'; Reason = $null }
  ) {
    $said = Get-WingetSkipReason $Winget $Version
    if ($null -eq $Reason) { $said | Should -BeNullOrEmpty } else { $said | Should -BeLike $Reason }
  }

  It "reads the manifests' one version, and refuses two" {
    $folder = New-Item -ItemType Directory -Path (Join-Path $TestDrive 'winget')
    Set-Content -LiteralPath (Join-Path $folder 'a.yaml') -Value @('PackageIdentifier: a.b', 'ManifestVersion: 1.10.0')
    Set-Content -LiteralPath (Join-Path $folder 'b.yaml') -Value @('ManifestType: version', 'ManifestVersion: 1.10.0')
    Get-WingetManifestVersion $folder | Should -BeExactly '1.10.0'
    Set-Content -LiteralPath (Join-Path $folder 'c.yaml') -Value @('ManifestVersion: 1.9.0')
    { Get-WingetManifestVersion $folder } | Should -Throw '*manifest versions*not one*'
  }
}

Describe "a change of the user's PATH" {
  BeforeAll {
    $script:Machine = @('C:\Windows', 'C:\Windows\System32')
    $script:User = @('%USERPROFILE%\bin')
    $script:Folder = 'C:\Users\u\scoop\apps\nvim-here\current'
  }
  It '<Case>' -ForEach @(
    @{ Case = 'an install that added the folder'; UserNow = @('%USERPROFILE%\bin', 'FOLDER'); MachineNow = $null; Gained = @('FOLDER'); Problem = $null }
    @{ Case = 'the folder with a trailing backslash, in other case'; UserNow = @('%USERPROFILE%\bin', 'C:\USERS\u\scoop\apps\nvim-here\current\'); MachineNow = $null; Gained = @('FOLDER'); Problem = $null }
    @{ Case = 'an install that added nothing'; UserNow = @('%USERPROFILE%\bin'); MachineNow = $null; Gained = @('FOLDER'); Problem = 'User PATH gained \[\]' }
    @{ Case = 'an install that added a folder without the launcher'; UserNow = @('%USERPROFILE%\bin', 'C:\Users\u\scoop\apps\nvim-here'); MachineNow = $null; Gained = @('FOLDER'); Problem = 'User PATH gained \[C:\\Users\\u\\scoop\\apps\\nvim-here\]' }
    @{ Case = "an install onto the machine's PATH"; UserNow = @('%USERPROFILE%\bin'); MachineNow = @('C:\Windows', 'C:\Windows\System32', 'FOLDER'); Gained = @('FOLDER'); Problem = 'Machine PATH gained' }
    @{ Case = 'a way back that put the PATH back'; UserNow = @('%USERPROFILE%\bin'); MachineNow = $null; Gained = @(); Problem = $null }
    @{ Case = 'a way back that left the folder'; UserNow = @('%USERPROFILE%\bin', 'FOLDER'); MachineNow = $null; Gained = @(); Problem = 'User PATH gained \[C:' }
    @{ Case = 'a way back that expanded the other entries'; UserNow = @('C:\Users\u\bin'); MachineNow = $null; Gained = @(); Problem = 'lost \[%USERPROFILE%\\bin\]' }
  ) {
    $swap = { param($List) @($List | ForEach-Object { if ($_ -eq 'FOLDER') { $Folder } else { $_ } }) }
    $now = @{ User = (& $swap $UserNow); Machine = $(if ($null -eq $MachineNow) { $Machine } else { & $swap $MachineNow }) }
    $problems = @(Get-UserPathChangeProblem @{ Machine = $Machine; User = $User } $now -Gained (& $swap $Gained))
    if ($null -eq $Problem) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems -join [Environment]::NewLine | Should -Match $Problem
    }
  }
}

Describe 'nvim-here as a new console finds it' {
  # The new shell stood in for: what it was asked to run, and what it gave.
  It 'looks it up, then starts it by name in the folder given, and hands back what each gave' {
    $work = Join-Path $TestDrive 'run'
    $asked = New-Object System.Collections.ArrayList
    Mock Invoke-InNewShell {
      param([string] $Command)
      $asked.Add("$Command in $(Split-Path -Leaf (Get-Location).ProviderPath)") | Out-Null
      if ($Command -like '(Get-Command nvim-here *') { $global:LASTEXITCODE = 0; return 'C:\x\nvim-here.exe' }
      Set-Content -LiteralPath none.err -Value @('panic: first', '', 'raised in x')
      $global:LASTEXITCODE = 2
    }.GetNewClosure()
    $run = Invoke-LauncherByName $work
    $asked[0] | Should -BeLike '(Get-Command nvim-here -CommandType Application -All).Source in *'
    $asked[1] | Should -BeExactly 'nvim-here 2> none.err in run'
    @($run.Found) | Should -Be @('C:\x\nvim-here.exe')
    $run.Status | Should -Be 2
    $run.Report | Should -Be @('panic: first', '', 'raised in x')
    (Get-Location).ProviderPath | Should -Not -Be (Resolve-Path -LiteralPath $work).ProviderPath
  }

  It 'throws where the new shell cannot look it up at all' {
    Mock Invoke-InNewShell { $global:LASTEXITCODE = 1; 'pwsh: failed' }
    { Invoke-LauncherByName (Join-Path $TestDrive 'failed') } | Should -Throw '*could not look nvim-here up*'
  }
}
