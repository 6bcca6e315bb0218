# What the checks of Explorer's "Open Neovim here" decide
# (tests/windows/verb-checks.ps1), tried on scratch inputs: the stand-in's
# record read back and judged, the classes compared, and the verbs as
# written judged, each shown to find what it is for.

BeforeAll {
  $script:Root = Split-Path -Parent (Split-Path -Parent $PSScriptRoot)
  . (Join-Path $Root 'tests/windows/verb-checks.ps1')
  $script:Editor = 'C:\tools\neovim\nvim-win64\bin\nvim.exe'
}

Describe "the stand-in's record" {
  It 'reads each key, in order, unescaped' {
    $record = ConvertFrom-StandInRecord @(
      'image=C:\\tools\\neovim\\nvim-win64\\bin\\nvim.exe'
      'arg=C:\\tools\\neovim\\nvim-win64\\bin\\nvim.exe'
      'arg=.'
      'cwd=C:\\R&D \u00fc\u0436 100%'
      'env=A=B'
      'not a line of the record'
    )
    $record.image | Should -BeExactly @($Editor)
    $record.arg | Should -BeExactly @($Editor, '.')
    $record.cwd | Should -BeExactly @("C:\R&D $([char]0xFC)$([char]0x436) 100%")
    $record.env | Should -BeExactly @('A=B')
    $record.Keys.Count | Should -Be 4
  }

  It 'of a start on <Case>' -ForEach @(
    @{ Case = 'the folder, as the editor, with "."'; Cwd = @('C:\R&D'); Arg = @('nvim', '.'); Image = @('EDITOR'); Said = $null }
    @{ Case = "a drive's root"; Folder = 'C:\'; Cwd = @('C:\'); Arg = @('nvim', '.'); Image = @('EDITOR'); Said = $null }
    @{ Case = 'the editor named in other case'; Cwd = @('C:\R&D'); Arg = @('nvim', '.'); Image = @('c:\TOOLS\neovim\nvim-win64\bin\NVIM.EXE'); Said = $null }
    @{ Case = 'no record'; Record = 'none'; Said = 'the editor was not started' }
    @{ Case = 'the folder above'; Cwd = @('C:\'); Arg = @('nvim', '.'); Image = @('EDITOR'); Said = 'started in \[C:\\\]' }
    @{ Case = 'the folder in other case'; Cwd = @('C:\r&d'); Arg = @('nvim', '.'); Image = @('EDITOR'); Said = 'started in \[C:\\r&d\]' }
    @{ Case = 'a folder cut at its %'; Folder = 'C:\100%PATH%'; Cwd = @('C:\100'); Arg = @('nvim', '.'); Image = @('EDITOR'); Said = 'started in' }
    @{ Case = 'no "."'; Cwd = @('C:\R&D'); Arg = @('nvim'); Image = @('EDITOR'); Said = 'not \[\.\] alone' }
    @{ Case = 'the folder as well as "."'; Cwd = @('C:\R&D'); Arg = @('nvim', '.', 'C:\R&D'); Image = @('EDITOR'); Said = 'given \[\.\] \[C:\\R&D\]' }
    @{ Case = 'another program'; Cwd = @('C:\R&D'); Arg = @('nvim', '.'); Image = @('C:\other\nvim.exe'); Said = 'C:\\other\\nvim\.exe\] was started' }
  ) {
    $folder = if ($Folder) { $Folder } else { 'C:\R&D' }
    $read = if ($Record -eq 'none') { $null } else { @{ cwd = $Cwd; arg = $Arg; image = @($Image -replace '^EDITOR$', $Editor) } }
    $problems = @(Get-VerbRecordProblem $read $folder $Editor)
    if ($null -eq $Said) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems -join [Environment]::NewLine | Should -Match $Said
    }
  }
}

Describe 'the classes compared' {
  BeforeAll {
    $script:Before = @('Directory', 'Directory :: (default) :: String :: File Folder', 'Directory\shell')
  }
  It '<Case>' -ForEach @(
    @{ Case = 'as they were'; Now = @('Directory', 'Directory :: (default) :: String :: File Folder', 'Directory\shell'); Said = $null }
    @{ Case = 'as they were, read in another order'; Now = @('Directory\shell', 'Directory', 'Directory :: (default) :: String :: File Folder'); Said = $null }
    @{ Case = 'a key left behind'; Now = @('Directory', 'Directory :: (default) :: String :: File Folder', 'Directory\shell', 'Directory\Background'); Said = 'holds what it did not hold before: \[Directory\\Background\]$' }
    @{ Case = 'a value left behind'; Now = @('Directory', 'Directory :: (default) :: String :: File Folder', 'Directory\shell', 'Directory\shell :: x :: String :: y'); Said = 'holds what it did not.*x :: String :: y' }
    @{ Case = 'a key taken that was there'; Now = @('Directory', 'Directory :: (default) :: String :: File Folder'); Said = 'lacks what it held before: \[Directory\\shell\]' }
    @{ Case = 'a value of another kind'; Now = @('Directory', 'Directory :: (default) :: ExpandString :: File Folder', 'Directory\shell'); Said = 'lacks what it held before: \[Directory :: \(default\) :: String' }
    @{ Case = 'nothing there now'; Now = @(); Said = 'lacks' }
  ) {
    $problems = @(Get-SnapshotProblem $Before $Now 'the classes')
    if ($null -eq $Said) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems -join [Environment]::NewLine | Should -Match $Said
    }
  }
}

Describe 'the verbs as written' {
  BeforeAll {
    $script:Script = 'C:\ProgramData\chocolatey\lib\nvim-here\tools\nvim-here-open.ps1'
    $script:Launcher = 'C:\ProgramData\chocolatey\lib\nvim-here\tools\bin\nvim-here.exe'
    $command = "`"C:\Windows\system32\WindowsPowerShell\v1.0\powershell.exe`" -NoProfile -ExecutionPolicy Bypass -File `"$Script`" -Launcher `"$Launcher`" -Folder `"%V\.`""
    # A verb as the install writes it, with {verb} for its key.
    $script:Verb = @(
      '{verb}'
      '{verb} :: (default) :: String :: Open Neovim here'
      '{verb} :: Icon :: String :: C:\tools\neovim\nvim-win64\bin\nvim.exe,0'
      '{verb} :: NvimHereKeysMade :: String :: '
      '{verb}\command'
      "{verb}\command :: (default) :: String :: $command"
    )
  }
  It '<Case>' -ForEach @(
    @{ Case = 'both, as written'; Change = $null; Icon = 'yes'; Said = $null }
    @{ Case = 'both, without an icon where there is no editor'; Change = ' :: Icon :: '; Icon = 'no'; Said = $null }
    @{ Case = 'the icon missing'; Change = ' :: Icon :: '; Icon = 'yes'; Said = 'has no REG_SZ icon' }
    @{ Case = 'an icon where there is no editor'; Change = $null; Icon = 'no'; Said = 'has an icon where the editor is not there' }
    @{ Case = 'the label of another kind'; Change = ' :: (default) :: String :: Open'; With = ' :: (default) :: ExpandString :: Open'; Icon = 'yes'; Said = 'has no REG_SZ label' }
    @{ Case = 'another label'; Change = ':: Open Neovim here'; With = ':: Open nvim here'; Icon = 'yes'; Said = 'has no REG_SZ label' }
    @{ Case = 'a command of another launcher'; Change = 'tools\bin\nvim-here.exe'; With = 'elsewhere\nvim-here.exe'; Icon = 'yes'; Said = 'does not hold a REG_SZ command' }
    @{ Case = 'the folder as "%V", with the root''s backslash before its quote'; Change = '"%V\."'; With = '"%V"'; Icon = 'yes'; Said = 'does not hold a REG_SZ command' }
    @{ Case = 'the command of another kind'; Change = 'command :: (default) :: String'; With = 'command :: (default) :: ExpandString'; Icon = 'yes'; Said = 'does not hold a REG_SZ command' }
  ) {
    $snapshot = @(foreach ($key in 'Directory\shell\nvim-here', 'Directory\Background\shell\nvim-here') {
        foreach ($line in $Verb) {
          $line = $line.Replace('{verb}', $key)
          # The change is made to the background's verb alone.
          if ($Change -and $key -like '*Background*' -and $line.Contains($Change)) {
            if ($With) { $line.Replace($Change, $With) }
          } elseif ($Change -eq ' :: Icon :: ' -and $line.Contains($Change)) {
            if ($Icon -eq 'yes') { $line }
          } else {
            $line
          }
        }
      })
    $icon = if ($Icon -eq 'yes') { "$Editor,0" } else { '' }
    $problems = @(Get-VerbWrittenProblem $snapshot $Script $Launcher $icon)
    if ($null -eq $Said) {
      $problems | Should -BeNullOrEmpty
    } else {
      $problems -join [Environment]::NewLine | Should -Match $Said
      $problems -join [Environment]::NewLine | Should -Match 'Background'
    }
  }

  It 'finds a verb missing' {
    $snapshot = @($Verb | ForEach-Object { $_.Replace('{verb}', 'Directory\shell\nvim-here') })
    $problems = @(Get-VerbWrittenProblem $snapshot $Script $Launcher "$Editor,0")
    $problems -join [Environment]::NewLine | Should -Match 'Directory\\Background\\shell\\nvim-here has no REG_SZ label'
  }
}
