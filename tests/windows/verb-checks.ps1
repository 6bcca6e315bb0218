# What the checks of Explorer's "Open Neovim here" decide, dot-sourced by
# the Windows workflow's steps, by checks/check-powershell-wine and by
# tests/powershell/Verb.Tests.ps1: the folders the verb is tried on, the
# stand-in editor's record of where it was started and with what, the
# verbs as written, and the classes as they were before. The functions
# that decide take their inputs as parameters, so that
# tests/powershell/VerbChecks.Tests.ps1 tries them on scratch inputs
# anywhere; those that read the registry or start programs stay thin, and
# Test-ExplorerMenu puts them together.
#
# Windows PowerShell 5.1 and PowerShell 7 alike.

# The names of the folders the verb is tried on, each a trap on the way
# from Explorer to nvim-here: cmd would expand %PATH% and take ^, & and !,
# a single-quoted PowerShell string would end at ', PowerShell's paths read
# [ ] as wildcards, and an ANSI code page holds no such letters.
function Get-VerbFolderName {
  'with spaces'
  'R&D'
  '100%'
  '%PATH%'
  'a^b'
  "O'Neil"
  'Hey!'
  '[x]'
  "$([char]0xDC)n$([char]0xEF)c$([char]0xF6)d$([char]0xE9) $([char]0x436)$([char]0x443)$([char]0x43A)"
  "%PATH% R&D ^'! [x] 100%"
}

# The stand-in's record (tests/e2e/stand_in.cpp writes it: one key=value
# line each, \\ for a backslash and \uXXXX for what is not printable
# ASCII): each key's values, in order, as the stand-in had them.
function ConvertFrom-StandInRecord([string[]] $Lines) {
  $record = @{}
  foreach ($line in $Lines) {
    if ($line -notmatch '^([a-z_]+)=(.*)$') { continue }
    $key = $Matches[1]
    $value = [regex]::Replace($Matches[2], '\\u([0-9a-fA-F]{4})|\\\\', {
        param($match)
        if ($match.Value -eq '\\') { return '\' }
        return [string] [char] [Convert]::ToInt32($match.Groups[1].Value, 16)
      })
    if (-not $record.ContainsKey($key)) { $record[$key] = @() }
    $record[$key] += $value
  }
  return $record
}

# What is wrong with the stand-in's start for the verb on Folder, one
# sentence a fault: it must have been started, as Editor, in the folder
# itself, with "." alone after its own name. Record is $null where the
# stand-in wrote none.
function Get-VerbRecordProblem($Record, [string] $Folder, [string] $Editor) {
  if ($null -eq $Record) {
    "on $Folder, the editor was not started"
    return
  }
  if (@($Record.image).Count -ne 1 -or $Record.image[0] -ne $Editor) {
    "on $Folder, [$($Record.image -join '; ')] was started, not the editor $Editor"
  }
  if (@($Record.cwd).Count -ne 1 -or $Record.cwd[0] -cne $Folder) {
    "on $Folder, the editor started in [$($Record.cwd -join '; ')]"
  }
  if (@($Record.arg).Count -ne 2 -or $Record.arg[1] -cne '.') {
    "on $Folder, the editor was given [$(@($Record.arg | Select-Object -Skip 1) -join '] [')], not [.] alone"
  }
}

# The keys of Directory below a scope's classes key, and their values, as
# lines: "KEY" for each key, then "KEY :: NAME :: KIND :: DATA" for each of
# its values, (default) for the default value; KEY is relative to the
# classes key. Nothing where Directory is not there.
function Get-ClassesSnapshot([string] $Classes) {
  $top = "$Classes\Directory"
  if (-not (Test-Path -LiteralPath $top)) { return }
  $keys = @(Get-Item -LiteralPath $top) + @(Get-ChildItem -LiteralPath $top -Recurse)
  $prefix = (Get-Item -LiteralPath $Classes).Name.Length + 1
  foreach ($key in $keys) {
    $name = $key.Name.Substring($prefix)
    $name
    foreach ($value in $key.GetValueNames()) {
      $data = $key.GetValue($value, $null, 'DoNotExpandEnvironmentNames')
      $shown = if ($value -eq '') { '(default)' } else { $value }
      "$name :: $shown :: $($key.GetValueKind($value)) :: $(@($data) -join ' | ')"
    }
  }
}

# What differs between two snapshots of the classes, one sentence each way.
function Get-SnapshotProblem([AllowEmptyCollection()] [string[]] $Before,
  [AllowEmptyCollection()] [string[]] $Now, [string] $Where) {
  $was = @($Before | Where-Object { $_ })
  $is = @($Now | Where-Object { $_ })
  $gained = @($is | Where-Object { $was -cnotcontains $_ })
  $lost = @($was | Where-Object { $is -cnotcontains $_ })
  if ($gained.Count -gt 0) { "$Where holds what it did not hold before: [$($gained -join '] [')]" }
  if ($lost.Count -gt 0) { "$Where lacks what it held before: [$($lost -join '] [')]" }
}

# What is wrong with the verbs as a snapshot shows them, one sentence a
# fault: on a folder and on a background each, the label "Open Neovim here"
# and a command naming Script, Launcher and "%V\.", all REG_SZ, and
# Neovim's icon (REG_SZ) exactly where Icon is given.
function Get-VerbWrittenProblem([AllowEmptyCollection()] [string[]] $Snapshot, [string] $Script,
  [string] $Launcher, [string] $Icon) {
  foreach ($verb in 'Directory\shell\nvim-here', 'Directory\Background\shell\nvim-here') {
    if ($Snapshot -cnotcontains "$verb :: (default) :: String :: Open Neovim here") {
      "$verb has no REG_SZ label `"Open Neovim here`""
    }
    $icons = @($Snapshot | Where-Object { $_.StartsWith("$verb :: Icon :: ") })
    if ($Icon -and ($icons.Count -ne 1 -or $icons[0] -cne "$verb :: Icon :: String :: $Icon")) {
      "$verb has no REG_SZ icon $Icon, but [$($icons -join '] [')]"
    } elseif (-not $Icon -and $icons.Count -ne 0) {
      "$verb has an icon where the editor is not there: [$($icons -join '] [')]"
    }
    $commands = @($Snapshot | Where-Object { $_.StartsWith("$verb\command :: (default) :: ") })
    $wanted = @("`"$Script`"", "`"$Launcher`"", '"%V\."')
    if ($commands.Count -ne 1 -or -not $commands[0].StartsWith("$verb\command :: (default) :: String :: ") -or
        @($wanted | Where-Object { -not $commands[0].Contains($_) }).Count -ne 0) {
      "$verb\command does not hold a REG_SZ command that names $($wanted -join ', '): [$($commands -join '] [')]"
    }
  }
}

# The Windows calls the checks start programs with.
function Add-VerbCalls {
  if ('NvimHereVerbCalls' -as [type]) { return }
  Add-Type -TypeDefinition @'
using System;
using System.ComponentModel;
using System.Runtime.InteropServices;
public static class NvimHereVerbCalls {
  [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
  struct ShellExecuteInfo {
    public int cbSize; public uint fMask; public IntPtr hwnd;
    public string lpVerb; public string lpFile; public string lpParameters; public string lpDirectory;
    public int nShow; public IntPtr hInstApp; public IntPtr lpIDList; public string lpClass;
    public IntPtr hkeyClass; public uint dwHotKey; public IntPtr hIcon; public IntPtr hProcess;
  }
  [DllImport("shell32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
  static extern bool ShellExecuteExW(ref ShellExecuteInfo info);
  [DllImport("kernel32.dll", SetLastError = true)]
  static extern uint WaitForSingleObject(IntPtr handle, uint milliseconds);
  [DllImport("kernel32.dll", SetLastError = true)]
  static extern bool GetExitCodeProcess(IntPtr process, out uint code);
  [DllImport("kernel32.dll", SetLastError = true)]
  static extern bool TerminateProcess(IntPtr process, uint code);
  [DllImport("kernel32.dll")]
  static extern bool CloseHandle(IntPtr handle);

  // ShellExecuteEx with the verb on the file, of the class given where one
  // is; waits for the process it started. Returns its exit code, or -1
  // where it had not ended by then (it is ended).
  public static long Run(string verb, string file, string cls, uint milliseconds) {
    const uint NoCloseProcess = 0x40, NoAsync = 0x100, ClassName = 0x1;
    ShellExecuteInfo info = new ShellExecuteInfo();
    info.cbSize = Marshal.SizeOf(typeof(ShellExecuteInfo));
    info.fMask = NoCloseProcess | NoAsync | (cls == null ? 0 : ClassName);
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpClass = cls;
    info.nShow = 1;
    if (!ShellExecuteExW(ref info)) throw new Win32Exception();
    if (info.hProcess == IntPtr.Zero) throw new InvalidOperationException("ShellExecuteEx started no process");
    try {
      if (WaitForSingleObject(info.hProcess, milliseconds) != 0) {
        TerminateProcess(info.hProcess, 1);
        return -1;
      }
      uint code;
      if (!GetExitCodeProcess(info.hProcess, out code)) throw new Win32Exception();
      return code;
    } finally {
      CloseHandle(info.hProcess);
    }
  }
}
'@
}

# Carries out the verb on Folder as Explorer's menu does, through
# ShellExecuteEx: on the folder itself, or on its background (Background)
# by the class Directory\Background. Returns what it started's exit status,
# or -1 where that did not end within Seconds.
function Invoke-ExplorerVerb([string] $Folder, [switch] $Background, [int] $Seconds = 120) {
  Add-VerbCalls
  $class = if ($Background) { 'Directory\Background' } else { $null }
  return [NvimHereVerbCalls]::Run('nvim-here', $Folder, $class, [uint32] ($Seconds * 1000))
}

# Starts a verb's command line as Explorer starts it, with %V filled in
# with Folder, through CreateProcess (a .NET start without the shell, whose
# command line is the program in quotes and the rest as it stands), in
# another folder than the one it names. Where PowerShell is given, it
# stands in for Windows PowerShell where the line names that. Standard
# input, output and error are pipes of the caller's: @{ Process; Errors (a
# task of the whole standard error) }.
function Start-VerbCommand([string] $Command, [string] $Folder, [hashtable] $Variables = @{},
  [string] $PowerShell) {
  $line = $Command.Replace('%V', $Folder)
  if ($line -notmatch '^"([^"]+)" (.*)$') { throw "the command does not start with a program in quotes: $line" }
  $program = $Matches[1]
  $windowsPowerShell = [Environment]::SystemDirectory + '\WindowsPowerShell\v1.0\powershell.exe'
  if ($PowerShell -and $program -ieq $windowsPowerShell) { $program = $PowerShell }
  $start = New-Object System.Diagnostics.ProcessStartInfo $program, $Matches[2]
  $start.UseShellExecute = $false
  $start.WorkingDirectory = [Environment]::SystemDirectory
  $start.RedirectStandardInput = $true
  $start.RedirectStandardOutput = $true
  $start.RedirectStandardError = $true
  foreach ($name in $Variables.Keys) { $start.EnvironmentVariables[$name] = $Variables[$name] }
  $process = [System.Diagnostics.Process]::Start($start)
  return @{ Process = $process; Errors = $process.StandardError.ReadToEndAsync() }
}

# The folders a check tries: one for each name in a fresh folder under
# Root, Root's drive's root, and one reached as a UNC path through the
# drive's administrative share where it is there (Windows for an
# administrator; Wine has none).
function New-VerbFolder([string] $Root) {
  $made = [System.IO.Directory]::CreateDirectory((Join-Path $Root ([guid]::NewGuid().ToString('N')))).FullName
  foreach ($name in Get-VerbFolderName) {
    [System.IO.Directory]::CreateDirectory((Join-Path $made $name)).FullName
  }
  [System.IO.Path]::GetPathRoot($made)
  $share = '\\localhost\' + $made.Substring(0, 1) + '$'
  if (Test-Path -LiteralPath "$share\") {
    $unc = $share + $made.Substring(2) + '\' + (Get-VerbFolderName)[0]
    if (Test-Path -LiteralPath $unc) { $unc }
  }
}

# The whole of a check of the menu, for one way of installing: the classes
# of both scopes read, Install run, the verbs read back in Scope's classes
# (the other's unchanged), the verb carried out on each folder of
# New-VerbFolder, on the folder and on its background, and the stand-in's
# records read, then Uninstall run and both classes compared with what
# they were. Install and Uninstall are script blocks; the stand-in must be
# at Editor already. Through ShellExecuteEx where Wine is not in the way
# (Via 'ShellExecute'); else the written command is started as Explorer
# starts it, with PowerShell in place of Windows PowerShell (Via
# 'CreateProcess'). Returns the problems found, one sentence each; says
# what it did.
function Test-ExplorerMenu([scriptblock] $Install, [scriptblock] $Uninstall, [string] $Scope,
  [string] $Script, [string] $Launcher, [string] $Editor, [string] $Root, [string] $Via,
  [string] $PowerShell) {
  $classes = @{ User = 'HKCU:\Software\Classes'; Machine = 'HKLM:\Software\Classes' }
  $before = @{}
  foreach ($each in 'User', 'Machine') { $before[$each] = @(Get-ClassesSnapshot $classes[$each]) }
  & $Install | Out-Host
  $written = @(Get-ClassesSnapshot $classes[$Scope])
  Get-VerbWrittenProblem $written $Script $Launcher "$Editor,0"
  $other = if ($Scope -eq 'User') { 'Machine' } else { 'User' }
  Get-SnapshotProblem $before[$other] @(Get-ClassesSnapshot $classes[$other]) "the install's $other classes"
  $command = ($written | Where-Object { $_.StartsWith('Directory\shell\nvim-here\command :: (default) :: String :: ') } |
      Select-Object -First 1) -replace '^.*? :: .*? :: .*? :: ', ''
  $folders = @(New-VerbFolder $Root)
  foreach ($folder in $folders) {
    foreach ($background in $false, $true) {
      $record = Join-Path $Root "$([guid]::NewGuid().ToString('N')).txt"
      $env:STANDIN_REPORT = $record
      $started = $null
      try {
        if ($Via -eq 'ShellExecute') {
          $status = Invoke-ExplorerVerb $folder -Background:$background
        } elseif ($background) {
          # The same command on a background; nothing else of Explorer's here.
          continue
        } else {
          $started = Start-VerbCommand $command $folder @{ STANDIN_REPORT = $record } $PowerShell
          $started.Process.StandardInput.Close()
          $status = if ($started.Process.WaitForExit(120000)) { $started.Process.ExitCode } else { -1 }
        }
      } finally {
        Remove-Item Env:\STANDIN_REPORT
      }
      $where = if ($background) { "the background of $folder" } else { $folder }
      if ($status -ne 0) {
        # What it wrote to standard error says why (the launcher's report).
        $said = if ($started -and $started.Errors.Wait(10000)) { $started.Errors.Result.Trim() }
        if ($said) { "the verb on $where ended with $status, saying: $said" }
        else { "the verb on $where ended with $status" }
      }
      $read = if (Test-Path -LiteralPath $record) { ConvertFrom-StandInRecord ([System.IO.File]::ReadAllLines($record)) }
      Get-VerbRecordProblem $read $folder $Editor
      Write-Host "the verb on ${where}: exit status $status, the editor's folder [$(if ($read) { $read.cwd })]"
    }
  }
  & $Uninstall | Out-Host
  foreach ($each in 'User', 'Machine') {
    Get-SnapshotProblem $before[$each] @(Get-ClassesSnapshot $classes[$each]) "after the uninstall, the $each classes"
  }
}

# The Windows job's check of the menu: from the package installed with
# /ExplorerMenu (an administrator's: the machine's classes), then from the
# release's zip with explorer-menu.ps1 On (the user's classes), each on and
# off again, carried out through ShellExecuteEx. The stand-in (StandIn)
# stands at the editor's path meanwhile, which must be free; the editor's
# path is the one the release's own verb code names. Returns the problems.
function Test-ExplorerMenuInstalls([string] $Dist, [string] $StandIn) {
  $root = [System.IO.Directory]::CreateDirectory((Join-Path $env:RUNNER_TEMP 'explorer-menu')).FullName
  $zips = @(Get-ChildItem -LiteralPath $Dist -Filter 'nvim-here-*.zip' | Where-Object { $_.Name -notlike 'nvim-here-tests-*' })
  if ($zips.Count -ne 1) { "$Dist holds $($zips.Count) release zips, not one"; return }
  Expand-Archive -LiteralPath $zips[0].FullName -DestinationPath (Join-Path $root 'zip')
  $unpacked = @(Get-ChildItem -LiteralPath (Join-Path $root 'zip') -Directory)[0].FullName
  . (Join-Path $unpacked 'nvim-here-verb.ps1')
  $editor = Get-NvimHereEditor
  if (Test-Path -LiteralPath $editor) { "$editor is there already, where the stand-in is to stand"; return }
  # The folders made for the stand-in, outermost first, to go again after.
  $made = @()
  $parent = Split-Path -Parent $editor
  while (-not (Test-Path -LiteralPath $parent)) {
    $made = @($parent) + $made
    $parent = Split-Path -Parent $parent
  }
  foreach ($folder in $made) { New-Item -ItemType Directory -Path $folder | Out-Null }
  Copy-Item -LiteralPath $StandIn -Destination $editor
  try {
    $tools = Join-Path $env:ChocolateyInstall 'lib\nvim-here\tools'
    Test-ExplorerMenu -Scope Machine -Script "$tools\nvim-here-open.ps1" -Launcher "$tools\bin\nvim-here.exe" `
      -Editor $editor -Root $root -Via ShellExecute -Install {
      choco install nvim-here --source $Dist --params "'/ExplorerMenu'" --yes --no-progress
      if ($LASTEXITCODE -ne 0) { throw "choco install ended with $LASTEXITCODE" }
    }.GetNewClosure() -Uninstall {
      choco uninstall nvim-here --yes --no-progress
      if ($LASTEXITCODE -ne 0) { throw "choco uninstall ended with $LASTEXITCODE" }
    }
    Test-ExplorerMenu -Scope User -Script "$unpacked\nvim-here-open.ps1" -Launcher "$unpacked\nvim-here.exe" `
      -Editor $editor -Root $root -Via ShellExecute -Install {
      & "$unpacked\explorer-menu.ps1" On
    }.GetNewClosure() -Uninstall {
      & "$unpacked\explorer-menu.ps1" Off
    }.GetNewClosure()
  } finally {
    Remove-Item -LiteralPath $editor
    if ($made.Count -gt 0) { Remove-Item -LiteralPath $made[0] -Recurse }
  }
}
