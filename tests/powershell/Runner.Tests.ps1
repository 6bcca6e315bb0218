# run.ps1, the suite's runner, on scratch suites of a few tests: its closing
# line, the line that says which rule a run broke, and its exit status. A
# scratch suite's minimums.psd1 asks the same on every platform, so that
# each case means the same wherever it runs.

BeforeAll {
  $script:Runner = Join-Path $PSScriptRoot 'run.ps1'
  # This PowerShell again: powershell.exe or pwsh, or, for PowerShell as
  # a .NET tool, dotnet with pwsh.dll.
  $script:PowerShell = (Get-Process -Id $PID).Path
  $script:PowerShellArguments = @()
  if ([System.IO.Path]::GetFileNameWithoutExtension($PowerShell) -eq 'dotnet') {
    $script:PowerShellArguments = @([Environment]::GetCommandLineArgs()[0])
  }
  $script:PesterModule = Join-Path (Get-Module -Name Pester).ModuleBase 'Pester.psd1'
}

Describe 'run.ps1' {
  It 'closes <Case> with "<Closing>" and exit status <Status>' -ForEach @(
    @{ Case = 'a suite that passes'; Status = 0; Closing = '2 passed, 0 failed'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "It 'b' { 2 | Should -Be 2 }") }
    @{ Case = 'a failed test'; Status = 1; Closing = '1 passed, 1 failed'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "It 'b' { 1 | Should -Be 2 }") }
    @{ Case = 'a skipped test'; Status = 0; Closing = '1 passed, 0 failed, 1 skipped'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "It 'b' -Skip { 1 | Should -Be 2 }") }
    # Pester fails the setup's block and the cases it was for.
    @{ Case = 'a setup that throws'; Status = 1; Closing = '1 passed, 2 failed'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "BeforeAll { throw 'setup' }; It 'b' { 1 | Should -Be 1 }") }
    @{ Case = 'a teardown that throws'; Status = 1; Closing = '2 passed, 1 failed'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "It 'b' { 1 | Should -Be 1 }; AfterAll { throw 'teardown' }") }
    @{ Case = 'a file that does not parse'; Status = 1; Closing = '1 passed, 1 failed'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "It 'b' { 1 | Should -Be 1") }
    @{ Case = 'no test at all'; Status = 1; Closing = '0 passed, 0 failed'; Tests = @() }
    # Files that load, and no case that passed.
    @{ Case = 'every case skipped'; Status = 1; Closing = '0 passed, 0 failed, 2 skipped'
      Tests = @("It 'a' -Skip { 1 | Should -Be 1 }", "It 'b' { Set-ItResult -Skipped -Because 'not here' }")
      Minimums = '@{ All = 0 }'; Said = 'run.ps1: no case passed' }
    @{ Case = 'a file without a case'; Status = 1; Closing = '0 passed, 0 failed'; Tests = @('')
      Minimums = '@{ All = 0 }'; Said = 'run.ps1: no case passed' }
    # The minimums, in all and by tag.
    @{ Case = 'fewer passed than the minimum'; Status = 1; Closing = '2 passed, 0 failed'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "It 'b' { 2 | Should -Be 2 }")
      Minimums = '@{ All = 3 }'; Said = 'run.ps1: at least 3 cases must pass on *, and 2 did' }
    @{ Case = "a tag's cases skipped"; Status = 1; Closing = '1 passed, 0 failed, 2 skipped'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "It 'b' -Tag Needed -Skip { 1 | Should -Be 1 }",
        "Describe 'tagged' -Tag Needed { It 'c' { Set-ItResult -Skipped -Because 'not here' } }")
      Minimums = '@{ All = 1; Needed = 1 }'; Said = 'run.ps1: at least 1 cases tagged Needed must pass on *, and 0 did' }
    @{ Case = "a tag's cases passed, on themselves and by their block"; Status = 0; Closing = '3 passed, 0 failed'
      Tests = @("It 'a' { 1 | Should -Be 1 }", "It 'b' -Tag Needed { 1 | Should -Be 1 }",
        "Describe 'tagged' -Tag Needed { It 'c' { 1 | Should -Be 1 } }")
      Minimums = '@{ All = 3; Needed = 2 }' }
    @{ Case = 'no minimums for the platform'; Status = 1; Closing = '0 passed, 0 failed'
      Tests = @("It 'a' { 1 | Should -Be 1 }"); Minimums = ''; Said = 'run.ps1: *minimums.psd1*is not read: *' }
  ) {
    $suite = Join-Path $TestDrive ([guid]::NewGuid().ToString('N'))
    New-Item -ItemType Directory -Path $suite | Out-Null
    Copy-Item -LiteralPath $Runner -Destination $suite
    for ($i = 0; $i -lt $Tests.Count; $i++) {
      Set-Content -LiteralPath (Join-Path $suite "Scratch$i.Tests.ps1") -Value "Describe 'scratch' { $($Tests[$i]) }"
    }
    # A case that names no minimums wants one case passed; '' gives a file
    # that has none for any platform. The keys that some cases leave out
    # are read from the case itself: as variables, the name would be
    # looked up in the callers' scopes, run.ps1's among them.
    $minimums = if ($_.ContainsKey('Minimums')) { $_.Minimums } else { '@{ All = 1 }' }
    $said = $_.Said
    $platforms = if ($minimums -eq '') { '' } else { "Windows = $minimums; Elsewhere = $minimums" }
    Set-Content -LiteralPath (Join-Path $suite 'minimums.psd1') -Value "@{ $platforms }"
    $output = @(& $PowerShell @PowerShellArguments -NoLogo -NoProfile -NonInteractive -File (Join-Path $suite 'run.ps1') -PesterModule $PesterModule 2>&1)
    # Not $status, which is $Status: PowerShell's names ignore case.
    $exitStatus = $LASTEXITCODE
    $lines = @($output | ForEach-Object { "$_" } | Where-Object { $_.Trim() -ne '' })
    $lines[-1] | Should -BeExactly $Closing
    if ($said) {
      @($lines | Where-Object { $_ -like $said }).Count | Should -Be 1 -Because "run.ps1 is to say [$said]: $($lines -join ' | ')"
    } else {
      @($lines | Where-Object { $_ -like 'run.ps1: *' }) | Should -BeNullOrEmpty
    }
    $exitStatus | Should -Be $Status
  }
}

Describe 'run.ps1, where PowerShell loads none of its own modules by itself' {
  It 'stops before Pester and names where PowerShell looked' {
    # Module autoloading switched off stands in for a PowerShell that cannot
    # find its own modules' folders.
    $command = "`$PSModuleAutoLoadingPreference = 'None'; & '$Runner' -PesterModule '$PesterModule'"
    $output = @(& $PowerShell @PowerShellArguments -NoLogo -NoProfile -NonInteractive -Command $command 2>&1)
    $exitStatus = $LASTEXITCODE
    $text = ($output | ForEach-Object { "$_" }) -join "`n"
    $text | Should -Match 'does not load its own modules: Add-Member'
    $text | Should -Match ([regex]::Escape("module path: $env:PSModulePath"))
    $exitStatus | Should -Not -Be 0
  }
}
