# What the Windows workflow's steps decide (tests/windows/
# package-checks.ps1 and judge.ps1), tried on scratch inputs: the PATH as
# read from a stand-in for the registry, kept between steps and how it
# changed; the warning of a missing editor; what a new shell finds by name;
# the runs with no editor and with an editor that ends with 0 or 1; the PATH
# run-tests.cmd gets; the install lines read out of README.md, the real
# one among them; and the editor's path read from a release's package. Each
# judge is given good inputs and bad ones.

BeforeAll {
  $script:Root = Split-Path -Parent (Split-Path -Parent $PSScriptRoot)
  . (Join-Path $Root 'tests/windows/package-checks.ps1')
  $script:Folder = 'C:\ProgramData\chocolatey\lib\nvim-here\tools\bin'
}

Describe 'a PATH value read as entries' {
  It 'reads <Value> as [<Entries>]' -ForEach @(
    @{ Value = ''; Entries = '' }
    @{ Value = $null; Entries = '' }
    @{ Value = 'C:\a;C:\b'; Entries = 'C:\a|C:\b' }
    @{ Value = 'C:\a\;;C:\b;'; Entries = 'C:\a|C:\b' }
    @{ Value = '%USERPROFILE%\bin;C:\x'; Entries = '%USERPROFILE%\bin|C:\x' }
  ) {
    (ConvertTo-PathEntry $Value) -join '|' | Should -BeExactly $Entries
  }
}

Describe 'a change of the PATH' {
  BeforeAll {
    $script:Machine = @('C:\Windows', 'C:\Windows\System32')
    $script:User = @('%USERPROFILE%\bin')
  }
  It '<Case>' -ForEach @(
    @{ Case = 'an install that added the folder'; Now = @('C:\Windows', 'C:\Windows\System32', 'C:\ProgramData\chocolatey\lib\nvim-here\tools\bin'); UserNow = @('%USERPROFILE%\bin'); Gained = @('FOLDER'); Lost = @(); Problem = $null }
    @{ Case = 'an install that added the folder with a trailing backslash'; Now = @('C:\Windows', 'C:\Windows\System32', 'C:\ProgramData\chocolatey\lib\nvim-here\tools\bin\'); UserNow = @('%USERPROFILE%\bin'); Gained = @('FOLDER'); Lost = @(); Problem = $null }
    @{ Case = 'an install that added nothing'; Now = @('C:\Windows', 'C:\Windows\System32'); UserNow = @('%USERPROFILE%\bin'); Gained = @('FOLDER'); Lost = @(); Problem = 'Machine PATH gained \[\]' }
    @{ Case = 'an install that added the folder above it too'; Now = @('C:\Windows', 'C:\Windows\System32', 'C:\ProgramData\chocolatey\lib\nvim-here\tools', 'C:\ProgramData\chocolatey\lib\nvim-here\tools\bin'); UserNow = @('%USERPROFILE%\bin'); Gained = @('FOLDER'); Lost = @(); Problem = 'Machine PATH gained' }
    @{ Case = 'an install onto the user PATH instead'; Now = @('C:\Windows', 'C:\Windows\System32'); UserNow = @('%USERPROFILE%\bin', 'C:\ProgramData\chocolatey\lib\nvim-here\tools\bin'); Gained = @('FOLDER'); Lost = @(); Problem = 'User PATH gained' }
    @{ Case = 'an uninstall that put the PATH back'; Now = @('C:\Windows', 'C:\Windows\System32'); UserNow = @('%USERPROFILE%\bin'); Gained = @(); Lost = @(); Problem = $null }
    @{ Case = 'an uninstall that left the folder'; Now = @('C:\Windows', 'C:\Windows\System32', 'C:\ProgramData\chocolatey\lib\nvim-here\tools\bin'); UserNow = @('%USERPROFILE%\bin'); Gained = @(); Lost = @(); Problem = 'Machine PATH gained \[C:' }
    @{ Case = 'an uninstall that took another entry too'; Now = @('C:\Windows'); UserNow = @('%USERPROFILE%\bin'); Gained = @(); Lost = @(); Problem = 'lost \[C:\\Windows\\System32\]' }
    @{ Case = 'an uninstall that expanded the user PATH'; Now = @('C:\Windows', 'C:\Windows\System32'); UserNow = @('C:\Users\runner\bin'); Gained = @(); Lost = @(); Problem = 'User PATH gained \[C:\\Users\\runner\\bin\] and lost \[%USERPROFILE%\\bin\]' }
    @{ Case = 'an entry written in another case'; Now = @('C:\WINDOWS', 'C:\Windows\System32'); UserNow = @('%USERPROFILE%\bin'); Gained = @(); Lost = @(); Problem = $null }
  ) {
    $before = @{ Machine = $Machine; User = $User }
    $after = @{ Machine = $Now; User = $UserNow }
    $problems = @(Get-PathChangeProblem $before $after -MachineGained @($Gained -replace '^FOLDER$', $Folder) -MachineLost $Lost)
    if ($null -eq $Problem) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems -join [Environment]::NewLine | Should -Match $Problem
    }
  }

  It 'an uninstall that took off the folder, as one that wanted it to' {
    $before = @{ Machine = @($Machine + $Folder); User = $User }
    $after = @{ Machine = $Machine; User = $User }
    @(Get-PathChangeProblem $before $after -MachineLost $Folder) | Should -BeNullOrEmpty
    @(Get-PathChangeProblem $before $after) | Should -Match "lost \[$([regex]::Escape($Folder))\]"
  }
}

Describe 'the PATH read from the registry, kept between steps and judged' {
  BeforeAll {
    # A stand-in for a registry key of the environment: GetValue answers as
    # the real key does, expanding %VARIABLES% unless told not to, and
    # keeps what it was asked.
    function New-EnvironmentKey([AllowNull()] [object] $Path) {
      $key = [pscustomobject] @{ Raw = $Path; Asked = [Collections.Generic.List[string]]::new() }
      $key | Add-Member -MemberType ScriptMethod -Name GetValue -Value {
        param($Name, $Default, $Options)
        $this.Asked.Add("$Name|$Options")
        if ($Name -ne 'Path' -or $null -eq $this.Raw) { return $Default }
        if ("$Options" -eq 'DoNotExpandEnvironmentNames') { return $this.Raw }
        $this.Raw -replace '%USERPROFILE%', 'C:\Users\runner' -replace '%SystemRoot%', 'C:\Windows'
      }
      $key
    }
    # Each scope's key, or $null where there is none; what Get-EnvironmentKey
    # gives while a case runs.
    $script:Keys = @{}
    Mock Get-EnvironmentKey { param([string] $Scope) $script:Keys[$Scope] }
    function Set-PathValue([AllowNull()] [object] $Machine, [AllowNull()] [object] $User) {
      $script:Keys = @{
        Machine = if ($null -ne $Machine) { New-EnvironmentKey $Machine }
        User = if ($null -ne $User) { New-EnvironmentKey $User }
      }
    }
    $script:MachineBefore = '%SystemRoot%\system32;%SystemRoot%;C:\Program Files\Git\cmd'
  }

  It 'asks each key for its PATH with the variables unexpanded' {
    Set-PathValue $MachineBefore '%USERPROFILE%\bin'
    Get-PathState | Out-Null
    $Keys.Machine.Asked | Should -Be @('Path|DoNotExpandEnvironmentNames')
    $Keys.User.Asked | Should -Be @('Path|DoNotExpandEnvironmentNames')
  }

  It 'keeps the PATH as written from one step to the next: <Case>' -ForEach @(
    @{ Case = 'entries with variables'; Machine = '%SystemRoot%\system32;%SystemRoot%'; User = '%USERPROFILE%\bin;C:\x'; Want = @{ Machine = @('%SystemRoot%\system32', '%SystemRoot%'); User = @('%USERPROFILE%\bin', 'C:\x') } }
    @{ Case = 'one entry each'; Machine = 'C:\Windows'; User = '%USERPROFILE%\bin'; Want = @{ Machine = @('C:\Windows'); User = @('%USERPROFILE%\bin') } }
    @{ Case = 'an empty user PATH'; Machine = 'C:\Windows'; User = ''; Want = @{ Machine = @('C:\Windows'); User = @() } }
    @{ Case = 'no user key'; Machine = 'C:\Windows'; User = $null; Want = @{ Machine = @('C:\Windows'); User = @() } }
  ) {
    Set-PathValue $Machine $User
    $file = Join-Path $TestDrive 'saved.json'
    Save-PathEntry $file
    # The registry changes; what was kept does not.
    Set-PathValue 'C:\elsewhere' 'C:\elsewhere'
    $saved = Read-SavedPathEntry $file
    foreach ($scope in 'Machine', 'User') {
      ($saved[$scope] -join '|') | Should -BeExactly ($Want[$scope] -join '|') -Because "the $scope PATH"
    }
  }

  It '<Case>' -ForEach @(
    @{ Case = 'an install that added the folder'; Machine = 'MACHINE;FOLDER'; User = '%USERPROFILE%\bin'; Gained = @('FOLDER'); Lost = @(); Problem = $null }
    @{ Case = 'an install that wrote the user PATH back expanded'; Machine = 'MACHINE;FOLDER'; User = 'C:\Users\runner\bin'; Gained = @('FOLDER'); Lost = @(); Problem = 'User PATH gained \[C:\\Users\\runner\\bin\] and lost \[%USERPROFILE%\\bin\]' }
    @{ Case = "an install that wrote the machine's PATH back expanded"; Machine = 'C:\Windows\system32;C:\Windows;C:\Program Files\Git\cmd;FOLDER'; User = '%USERPROFILE%\bin'; Gained = @('FOLDER'); Lost = @(); Problem = 'Machine PATH gained \[C:\\ProgramData\\chocolatey\\lib\\nvim-here\\tools\\bin; C:\\Windows; C:\\Windows\\system32\] and lost \[%SystemRoot%; %SystemRoot%\\system32\]' }
    @{ Case = 'an install that added nothing'; Machine = 'MACHINE'; User = '%USERPROFILE%\bin'; Gained = @('FOLDER'); Lost = @(); Problem = 'Machine PATH gained \[\] and lost \[\]; it should have gained \[C:' }
    @{ Case = 'an install onto the user PATH'; Machine = 'MACHINE'; User = '%USERPROFILE%\bin;FOLDER'; Gained = @('FOLDER'); Lost = @(); Problem = 'User PATH gained \[C:\\ProgramData' }
    @{ Case = 'an uninstall that put the PATH back'; Machine = 'MACHINE'; User = '%USERPROFILE%\bin'; Gained = @(); Lost = @(); Problem = $null }
    @{ Case = 'an uninstall that left the folder'; Machine = 'MACHINE;FOLDER'; User = '%USERPROFILE%\bin'; Gained = @(); Lost = @(); Problem = 'Machine PATH gained \[C:\\ProgramData' }
    @{ Case = 'an uninstall that took the user key away'; Machine = 'MACHINE'; User = $null; Gained = @(); Lost = @(); Problem = 'User PATH gained \[\] and lost \[%USERPROFILE%\\bin\]' }
  ) {
    Set-PathValue $MachineBefore '%USERPROFILE%\bin'
    $file = Join-Path $TestDrive 'saved.json'
    Save-PathEntry $file
    $machineNow = $Machine -replace '^MACHINE', $MachineBefore -replace 'FOLDER', $Folder
    $userNow = if ($null -ne $User) { $User -replace 'FOLDER', $Folder }
    Set-PathValue $machineNow $userNow
    $gainedNow = @($Gained -replace '^FOLDER$', $Folder)
    $problems = @(Get-PathChangeProblem (Read-SavedPathEntry $file) (Get-PathState) -MachineGained $gainedNow -MachineLost $Lost)
    if ($null -eq $Problem) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems -join [Environment]::NewLine | Should -Match $Problem
    }
  }
}

Describe "the install's warning of a missing editor" {
  BeforeAll { $script:Path = 'C:\tools\neovim\nvim-win64\bin\nvim.exe' }
  It '<Case>' -ForEach @(
    @{ Case = 'a warning that names the editor'; Output = "Installing...`r`nWARNING: no editor at C:\tools\neovim\nvim-win64\bin\nvim.exe; see README.md`r`nDone"; Count = 1 }
    @{ Case = 'an indented warning'; Output = "  WARNING: C:\tools\neovim\nvim-win64\bin\nvim.exe is not there`n"; Count = 1 }
    @{ Case = "another package's warning"; Output = "WARNING: something else`nDone"; Count = 0 }
    @{ Case = 'the path named, but not in a warning'; Output = 'Neovim goes to C:\tools\neovim\nvim-win64\bin\nvim.exe'; Count = 0 }
    @{ Case = 'no output'; Output = ''; Count = 0 }
  ) {
    @(Select-EditorWarning $Output $Path).Count | Should -Be $Count
  }

  It 'judges <Case>, where a warning is <Wanted>' -ForEach @(
    @{ Case = 'a warning'; Wanted = 'wanted'; Output = "WARNING: no editor at C:\tools\neovim\nvim-win64\bin\nvim.exe`r`n"; Problem = $null }
    @{ Case = 'no warning'; Wanted = 'wanted'; Output = "Installing`r`nDone`r`n"; Problem = 'has no warning that names C:\\tools' }
    @{ Case = "another package's warning"; Wanted = 'wanted'; Output = "WARNING: something else`r`n"; Problem = 'has no warning' }
    @{ Case = 'no warning'; Wanted = 'not wanted'; Output = "Installing`r`nDone`r`n"; Problem = $null }
    @{ Case = 'a warning'; Wanted = 'not wanted'; Output = "WARNING: no editor at C:\tools\neovim\nvim-win64\bin\nvim.exe`r`n"; Problem = "output warns: WARNING: no editor at" }
  ) {
    $problems = @(Get-EditorWarningProblem $Output $Path -Wanted ($Wanted -eq 'wanted'))
    if ($null -eq $Problem) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems.Count | Should -Be 1
      $problems[0] | Should -Match $Problem
    }
  }
}

Describe 'what a new shell finds by name' {
  It '<Case>' -ForEach @(
    @{ Case = 'the package folder alone'; Found = @('FOLDER\nvim-here.exe'); Problem = $null }
    @{ Case = 'nothing'; Found = @(); Problem = 'finds nvim-here.exe as \[\], not as C:' }
    @{ Case = 'a shim before it'; Found = @('C:\ProgramData\chocolatey\bin\nvim-here.exe', 'FOLDER\nvim-here.exe'); Problem = 'as \[C:\\ProgramData\\chocolatey\\bin\\nvim-here.exe; C:' }
    @{ Case = 'another one alone'; Found = @('C:\elsewhere\nvim-here.exe'); Problem = 'as \[C:\\elsewhere\\nvim-here.exe\]' }
  ) {
    $program = "$Folder\nvim-here.exe"
    $problems = @(Get-CommandLookupProblem @($Found -replace '^FOLDER', $Folder) $program)
    if ($null -eq $Problem) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems.Count | Should -Be 1
      $problems[0] | Should -Match $Problem
    }
  }
}

Describe 'the report lines' {
  It 'reads NAME=LINE lines, with either line end, a line holding = kept whole' {
    $file = Join-Path $TestDrive 'report-lines.txt'
    [IO.File]::WriteAllText($file, "one=panic: a = b`r`ntwo=panic: x %SYSTEM_TEXT% y`n")
    $lines = Read-ReportLines $file
    $lines.Keys.Count | Should -Be 2
    $lines['one'] | Should -BeExactly 'panic: a = b'
    Get-ReportLine $lines 'two' 'Not found.' | Should -BeExactly 'panic: x Not found. y'
  }

  It 'throws for <Case>' -ForEach @(
    @{ Case = 'no file'; Text = $null; Thrown = 'no report lines at' }
    @{ Case = 'a file without a line'; Text = "`r`n"; Thrown = 'holds no NAME=LINE line' }
  ) {
    $file = Join-Path $TestDrive "$([guid]::NewGuid().ToString('N')).txt"
    if ($null -ne $Text) { [IO.File]::WriteAllText($file, $Text) }
    { Read-ReportLines $file } | Should -Throw "*$Thrown*"
  }

  It 'throws for a line it does not have' {
    { Get-ReportLine @{ one = 'x' } 'two' '' } | Should -Throw '*have no two*'
  }

  # The build's own, from the launcher's rule code: where NVIM_HERE_REPORT_LINES
  # names none, the judges below cannot be tried, and this says so.
  It "is the build's, with the cases the judges ask for" {
    $lines = Read-ReportLines
    foreach ($name in 'start-failed-2', 'start-failed-3', 'editor-ended-1', 'editor-ended-65536') {
      $lines.ContainsKey($name) | Should -BeTrue -Because "the judges ask for $name"
    }
    $lines['start-failed-3'] | Should -BeLike '*%SYSTEM_TEXT%*'
  }
}

Describe 'the run with no editor' {
  BeforeAll {
    $script:Lines = Read-ReportLines
    $script:Message = 'The system cannot find the path specified.'
    $script:First = Get-ReportLine $Lines 'start-failed-3' $Message
    # The same failure in another of Windows' words.
    $script:Other = Get-ReportLine $Lines 'start-failed-3' 'The system cannot find the file specified.'
  }
  It '<Case>' -ForEach @(
    @{ Case = 'exit status 2 and the whole report'; Status = 2; Report = @('FIRST', '', 'raised in start_editor', '	at main.cpp:40', 'call stack:'); Problem = $null }
    @{ Case = 'another exit status'; Status = 1; Report = @('FIRST', '', 'raised in start_editor'); Problem = 'exit status is 1, not 2' }
    @{ Case = 'exit status 0'; Status = 0; Report = @('FIRST', '', 'raised in start_editor'); Problem = 'exit status is 0, not 2' }
    @{ Case = 'nothing written'; Status = 2; Report = @(); Problem = 'nothing was written' }
    @{ Case = "another error's text"; Status = 2; Report = @('OTHER', '', 'raised in x'); Problem = 'the report starts' }
    @{ Case = 'the first line in another case'; Status = 2; Report = @('FIRST IN CAPITALS', '', 'raised in x'); Problem = 'the report starts' }
    @{ Case = 'a first line with more after it'; Status = 2; Report = @('FIRST (2)', '', 'raised in x'); Problem = 'the report starts' }
    @{ Case = 'the first line alone'; Status = 2; Report = @('FIRST'); Problem = 'no empty line and place' }
  ) {
    $given = @($Report | ForEach-Object {
        switch -CaseSensitive ($_) {
          'FIRST' { $First }
          'FIRST (2)' { "$First (2)" }
          'FIRST IN CAPITALS' { $First.ToUpperInvariant() }
          'OTHER' { $Other }
          default { $_ }
        }
      })
    $problems = @(Get-NoEditorProblem $Status $given 3 $Message $Lines)
    if ($null -eq $Problem) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems.Count | Should -Be 1
      $problems[0] | Should -Match ([regex]::Escape($Problem))
    }
  }

  It 'takes the line for the error it is given' {
    $own = @{ 'start-failed-2' = 'two: %SYSTEM_TEXT%'; 'start-failed-3' = 'three: %SYSTEM_TEXT%' }
    Get-NoEditorProblem 2 @('two: gone', '', 'raised in x') 2 'gone' $own | Should -BeNullOrEmpty
    Get-NoEditorProblem 2 @('three: gone', '', 'raised in x') 2 'gone' $own | Should -Match 'not \[two: gone\]'
  }

  It "meets the path's error where the folder is missing, the file's where it is there" {
    $folder = Join-Path $TestDrive 'bin'
    Get-MissingEditorError (Join-Path $folder 'nvim.exe') | Should -Be 3
    New-Item -ItemType Directory -Path $folder | Out-Null
    Get-MissingEditorError (Join-Path $folder 'nvim.exe') | Should -Be 2
  }
}

Describe 'the run with an editor that ends at once' {
  BeforeAll {
    $script:Lines = Read-ReportLines
  }
  # LINE N stands for the first line of the report for exit code N, as the
  # launcher's rule code words it, in reports and problems alike.
  It '<Case>' -ForEach @(
    @{ Case = ':qa, exit status 0 and nothing written'; Code = 0; Status = 0; Report = @(); Problem = $null }
    @{ Case = ':qa, exit status 2'; Code = 0; Status = 2; Report = @(); Problem = 'the exit status is 2, not 0' }
    @{ Case = ':qa, a report written'; Code = 0; Status = 0; Report = @('LINE 1'); Problem = 'standard error got [LINE 1], not nothing' }
    @{ Case = ':qa, an empty line written'; Code = 0; Status = 0; Report = @(''); Problem = 'standard error got [], not nothing' }
    @{ Case = ':cq, exit status 2 and the report'; Code = 1; Status = 2; Report = @('LINE 1', '', 'raised in main', '	at main.cpp:58', 'call stack:'); Problem = $null }
    @{ Case = ':cq, exit status 1, the editor''s own'; Code = 1; Status = 1; Report = @('LINE 1', '', 'raised in main'); Problem = 'the exit status is 1, not 2' }
    @{ Case = ':cq, exit status 0'; Code = 1; Status = 0; Report = @('LINE 1', '', 'raised in main'); Problem = 'the exit status is 0, not 2' }
    @{ Case = ':cq, exit status 3'; Code = 1; Status = 3; Report = @('LINE 1', '', 'raised in main'); Problem = 'the exit status is 3, not 2' }
    @{ Case = ':cq, nothing written'; Code = 1; Status = 2; Report = @(); Problem = 'nothing was written to standard error' }
    @{ Case = ':cq, another code named'; Code = 1; Status = 2; Report = @('LINE 10', '', 'raised in main'); Problem = 'starts [LINE 10], not [LINE 1]' }
    @{ Case = ':cq, the first line alone'; Code = 1; Status = 2; Report = @('LINE 1'); Problem = 'no empty line and place' }
    @{ Case = 'the largest decimal code'; Code = 65535; Status = 2; Report = @('LINE 65535', '', 'raised in main'); Problem = $null }
    @{ Case = 'a code above 65535'; Code = 65536; Status = 2; Report = @('LINE 65536', '', 'raised in main'); Problem = $null }
    @{ Case = 'a crash, as $LASTEXITCODE gives it'; Code = -1073741819; Status = 2; Report = @('LINE 3221225477', '', 'raised in main'); Problem = $null }
    @{ Case = 'a crash named as a code of its own'; Code = -1073741819; Status = 2; Report = @('LINE 65536', '', 'raised in main'); Problem = 'starts [LINE 65536], not [LINE 3221225477]' }
  ) {
    $line = { param($Text) [regex]::Replace($Text, 'LINE (\d+)', { param($m) $Lines["editor-ended-$($m.Groups[1].Value)"] }) }
    $Report = @($Report | ForEach-Object { & $line $_ })
    if ($null -ne $Problem) { $Problem = [regex]::Escape((& $line $Problem)) }
    $problems = @(Get-EditorExitProblem -ExitCode $Code -Status $Status -Report $Report -Lines $Lines)
    if ($null -eq $Problem) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems.Count | Should -Be 1
      $problems[0] | Should -Match $Problem
    }
  }
}

Describe 'the PATH that run-tests.cmd gets' {
  BeforeAll {
    $script:Files = @(
      'C:\Windows\system32\find.exe'
      'C:\Program Files\Git\usr\bin\find.exe'
      'C:\tools\find.cmd'
    )
    # The same path on either system: the judge joins folder and name with
    # this system's separator.
    $script:Exists = { param($File) $Files -contains ($File -replace '/', '\') }
    $script:Windows = 'C:\Windows\system32;C:\Windows;C:\Program Files\PowerShell\7'
  }
  It '<Case>' -ForEach @(
    @{ Case = "Git's tools first"; Path = 'C:\Program Files\Git\usr\bin;<WINDOWS>'; Problem = $null }
    @{ Case = "Git's tools first, with a trailing backslash"; Path = 'C:\Program Files\Git\usr\bin\;<WINDOWS>'; Problem = $null }
    @{ Case = "Git's tools after Windows' own"; Path = '<WINDOWS>;C:\Program Files\Git\usr\bin'; Problem = "find by name is Windows' own C:.Windows.system32.find\.exe" }
    @{ Case = "no Git tools"; Path = '<WINDOWS>;C:\Program Files\Git\cmd'; Problem = "Windows' own" }
    @{ Case = 'SystemRoot written in another case'; Path = 'c:\WINDOWS\System32;C:\Program Files\Git\usr\bin'; Problem = "Windows' own" }
    @{ Case = 'no find at all'; Path = 'C:\Program Files\Git\cmd'; Problem = 'no find is on the PATH at all' }
    @{ Case = 'an empty PATH'; Path = ''; Problem = 'no find is on the PATH at all' }
  ) {
    $problems = @(Get-GitToolsProblem -Path ($Path -replace '<WINDOWS>', $Windows) -PathExt '.COM;.EXE;.BAT;.CMD' -SystemRoot 'C:\Windows' -Exists $Exists)
    if ($null -eq $Problem) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems.Count | Should -Be 1
      $problems[0] | Should -Match $Problem
    }
  }

  It "finds a program in PATHEXT's order within a folder, and the folders in the PATH's" {
    $exists = { param($File) @('C:\a\find.CMD', 'C:\a\find.EXE', 'C:\b\find.COM') -contains ($File -replace '/', '\') }
    (Resolve-ProgramOnPath find 'C:\a;C:\b' '.COM;.EXE;.CMD' $exists) -replace '/', '\' | Should -BeExactly 'C:\a\find.EXE'
    (Resolve-ProgramOnPath find 'C:\a;C:\b' '.CMD;.EXE' $exists) -replace '/', '\' | Should -BeExactly 'C:\a\find.CMD'
    (Resolve-ProgramOnPath find 'C:\b;C:\a' '.COM;.EXE;.CMD' $exists) -replace '/', '\' | Should -BeExactly 'C:\b\find.COM'
    Resolve-ProgramOnPath find 'C:\c' '.EXE' $exists | Should -BeNullOrEmpty
  }
}

Describe 'judge.ps1, which runs a judge for a cmd step' {
  BeforeAll {
    $script:Judge = Join-Path $Root 'tests/windows/judge.ps1'
    # This PowerShell again (as Runner.Tests.ps1 starts it).
    $script:PowerShell = (Get-Process -Id $PID).Path
    $script:PowerShellArguments = @()
    if ([IO.Path]::GetFileNameWithoutExtension($PowerShell) -eq 'dotnet') {
      $script:PowerShellArguments = @([Environment]::GetCommandLineArgs()[0])
    }
    # Git's find in a folder of its own, and Windows' own: on Windows the
    # system's, elsewhere a stand-in folder given as SystemRoot. File names
    # are case-sensitive off Windows, where PATHEXT is the judge's default.
    $script:Git = Join-Path $TestDrive 'Git'
    New-Item -ItemType Directory -Force -Path $Git | Out-Null
    Set-Content -LiteralPath (Join-Path $Git 'find.EXE') -Value ''
    $script:SystemRoot = $env:SystemRoot
    if (-not $SystemRoot) {
      $script:SystemRoot = Join-Path $TestDrive 'Windows'
      New-Item -ItemType Directory -Force -Path (Join-Path $SystemRoot 'System32') | Out-Null
      Set-Content -LiteralPath (Join-Path $SystemRoot 'System32/find.EXE') -Value ''
    }
    $script:System = Join-Path $SystemRoot 'System32'
  }
  It 'ends <Status> for <Case>' -ForEach @(
    @{ Case = "Git's tools first"; Name = 'Get-GitToolsProblem'; Order = '<GIT>;<SYSTEM>'; Status = 0; Said = '^Get-GitToolsProblem: no problem' }
    @{ Case = "Windows' own find first"; Name = 'Get-GitToolsProblem'; Order = '<SYSTEM>;<GIT>'; Status = 1; Said = "^Get-GitToolsProblem: find by name is Windows' own" }
    @{ Case = 'a name that is no judge'; Name = 'Get-PathEntry'; Order = '<GIT>;<SYSTEM>'; Status = 1; Said = 'Get-PathEntry is no judge' }
    @{ Case = 'a judge that is not there'; Name = 'Get-NothingProblem'; Order = '<GIT>;<SYSTEM>'; Status = 1; Said = 'Get-NothingProblem is no judge' }
  ) {
    # Environment names are case-sensitive off Windows: the judge reads Path
    # and SystemRoot as written here, with this system's own PATH after.
    $saved = @{ Path = $env:Path; SystemRoot = $env:SystemRoot }
    try {
      $env:Path = ($Order -replace '<GIT>', $Git -replace '<SYSTEM>', $System) + ";$env:Path"
      $env:SystemRoot = $SystemRoot
      $output = @(& $PowerShell @PowerShellArguments -NoLogo -NoProfile -NonInteractive -File $Judge $Name 2>&1)
      $exitStatus = $LASTEXITCODE
    } finally {
      $env:Path = $saved.Path
      $env:SystemRoot = $saved.SystemRoot
    }
    $exitStatus | Should -Be $Status -Because ($output -join [Environment]::NewLine)
    ($output | ForEach-Object { "$_" }) -join [Environment]::NewLine | Should -Match "(?m)$Said"
  }
}

Describe "README.md's command lines" {
  BeforeAll {
    $script:Scratch = @'
# Something

```powershell
choco install other --source .
```

## Installing

Words.

```powershell
# a comment, then a line
choco install neovim nvim-here --source ".;chocolatey"
```

```sh
choco install nvim-here --from-sh
```

````pwsh
  choco install nvim-here -s .

choco uninstall nvim-here
````

## Using it

```powershell
choco uninstall nvim-here --from-using
```
'@
  }

  It "reads the PowerShell blocks of the section it is given, alone" {
    Get-ReadmeCommand -Text $Scratch | Should -Be @(
      'choco install neovim nvim-here --source ".;chocolatey"'
      'choco install nvim-here -s .'
      'choco uninstall nvim-here'
    )
    Get-ReadmeCommand -Text $Scratch -Section 'Using it' | Should -Be 'choco uninstall nvim-here --from-using'
    Get-ReadmeCommand -Text $Scratch -Section 'Nowhere' | Should -BeNullOrEmpty
  }

  It 'refuses a block that is never closed' {
    { Get-ReadmeCommand -Text "## Installing`n``````powershell`nchoco install nvim-here`n" } | Should -Throw '*never closed*'
  }

  It 'picks the one line that runs choco <Verb> on <Package>' -ForEach @(
    @{ Verb = 'install'; Package = @('nvim-here'); Line = 'choco install nvim-here -s .' }
    @{ Verb = 'install'; Package = @('nvim-here', 'neovim'); Line = 'choco install neovim nvim-here --source ".;chocolatey"' }
    @{ Verb = 'install'; Package = @('nvim-here neovim'); Line = 'choco install neovim nvim-here --source ".;chocolatey"' }
    @{ Verb = 'uninstall'; Package = @('nvim-here'); Line = 'choco uninstall nvim-here' }
  ) {
    Select-ReadmeCommand (Get-ReadmeCommand -Text $Scratch) $Verb $Package | Should -BeExactly $Line
  }

  It 'refuses where no line, or more than one, fits' {
    $commands = @(Get-ReadmeCommand -Text $Scratch)
    { Select-ReadmeCommand $commands install neovim } | Should -Throw '*0 lines*'
    { Select-ReadmeCommand ($commands + 'choco install nvim-here') install nvim-here } | Should -Throw '*2 lines*'
  }

  It 'finds in the real README.md the one line that installs <Package>, from <Sources>' -ForEach @(
    @{ Package = @('nvim-here'); Sources = @('.') }
    @{ Package = @('neovim', 'nvim-here'); Sources = @('.', 'chocolatey') }
  ) {
    $line = Select-ReadmeCommand @(Get-ReadmeCommand (Join-Path $Root 'README.md')) install $Package
    $ast = [Management.Automation.Language.Parser]::ParseInput($line, [ref] $null, [ref] $null)
    $words = @($ast.Find({ param($node) $node -is [Management.Automation.Language.CommandAst] }, $true).CommandElements |
        ForEach-Object { if ($_ -is [Management.Automation.Language.StringConstantExpressionAst]) { $_.Value } else { $_.Extent.Text } })
    $source = [array]::IndexOf($words, '--source')
    $source | Should -BeGreaterThan 1 -Because "$line names where the package is"
    @($words[$source + 1] -split ';' | Sort-Object) | Should -Be @($Sources | Sort-Object)
    $words | Should -Not -Contain '--ignore-dependencies'
  }

  It 'finds in the real README.md the one line that uninstalls the package' {
    Select-ReadmeCommand @(Get-ReadmeCommand (Join-Path $Root 'README.md')) uninstall nvim-here |
      Should -BeExactly 'choco uninstall nvim-here'
  }
}

Describe "the editor's path, read from the release's package" {
  BeforeAll {
    Add-Type -AssemblyName System.IO.Compression.FileSystem
    $script:Checks = Join-Path $Root 'tests/windows/package-checks.ps1'
    $template = [IO.File]::ReadAllText((Join-Path $Root 'packaging/chocolatey/tools/nvim-here-verb.ps1.in'))
    if (-not $template.Contains("'@NVIM_HERE_EDITOR_POWERSHELL@'")) {
      throw 'nvim-here-verb.ps1.in no longer gives the editor as @NVIM_HERE_EDITOR_POWERSHELL@ in quotes'
    }
    $script:VerbTemplate = $template

    # The verb script as the build fills it in for Editor: apostrophes
    # doubled, and UTF-8's mark where the path has letters beyond ASCII.
    function Get-VerbBytes([string] $Editor) {
      $text = $VerbTemplate.Replace('@NVIM_HERE_EDITOR_POWERSHELL@', $Editor.Replace("'", "''"))
      $encoding = [Text.UTF8Encoding]::new($Editor -match '[^ -~]')
      [byte[]] ($encoding.GetPreamble() + $encoding.GetBytes($text))
    }

    # A scratch dist/ holding Count packages, each with the entries given
    # (name to bytes); returns its path.
    function New-ScratchDist([hashtable] $Entries, [int] $Count = 1) {
      $dist = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
      New-Item -ItemType Directory -Path $dist | Out-Null
      for ($i = 1; $i -le $Count; $i++) {
        $archive = [IO.Compression.ZipFile]::Open((Join-Path $dist "nvim-here.0.$i.0.nupkg"), 'Create')
        try {
          foreach ($name in $Entries.Keys) {
            $stream = $archive.CreateEntry($name).Open()
            try { $stream.Write($Entries[$name], 0, $Entries[$name].Length) } finally { $stream.Dispose() }
          }
        } finally {
          $archive.Dispose()
        }
      }
      $dist
    }
  }

  It 'reads <Editor>' -ForEach @(
    @{ Editor = 'C:\tools\neovim\nvim-win64\bin\nvim.exe' }
    @{ Editor = "C:\Users\O'Neil\nvim\nvim.exe" }
    @{ Editor = "C:\Users\Zo$([char]0xEB)\nvim $([char]0x436)\nvim.exe" }
    @{ Editor = 'D:\R&D $(x)\nvim.exe' }
  ) {
    $dist = New-ScratchDist @{ 'nvim-here.nuspec' = [byte[]] @(60); 'tools/nvim-here-verb.ps1' = (Get-VerbBytes $Editor) }
    Get-PackageEditor $dist | Should -BeExactly $Editor
    # None of the verb script's functions stays behind.
    Get-Command -Name Get-NvimHereVerbName -ErrorAction SilentlyContinue | Should -BeNullOrEmpty
  }

  It 'refuses <Case>' -ForEach @(
    @{ Case = 'a dist/ without a package'; Count = 0; Entries = @{}; Problem = '*holds 0 packages*' }
    @{ Case = 'a dist/ with two packages'; Count = 2; Entries = @{ 'tools/nvim-here-verb.ps1' = [byte[]] @(35) }
      Problem = '*holds 2 packages*' }
    @{ Case = 'a package without the verb script'; Count = 1; Entries = @{ 'tools/chocolateyInstall.ps1' = [byte[]] @(35) }
      Problem = '*holds no tools/nvim-here-verb.ps1*' }
  ) {
    $dist = New-ScratchDist $Entries $Count
    { Get-PackageEditor $dist } | Should -Throw $Problem
  }

  It "gives the workflow's steps the path from dist/ of the workspace, and none without one" {
    $workspace = Join-Path $TestDrive 'workspace'
    $editor = 'E:\elsewhere\nvim.exe'
    $dist = New-ScratchDist @{ 'tools/nvim-here-verb.ps1' = (Get-VerbBytes $editor) }
    New-Item -ItemType Directory -Path $workspace | Out-Null
    $saved = $env:GITHUB_WORKSPACE
    try {
      $env:GITHUB_WORKSPACE = $workspace
      & { . $Checks; $Editor } | Should -BeNullOrEmpty
      Move-Item -LiteralPath $dist -Destination (Join-Path $workspace 'dist')
      & { . $Checks; $Editor } | Should -BeExactly $editor
    } finally {
      $env:GITHUB_WORKSPACE = $saved
    }
  }
}
