# What Explorer's "Open Neovim here" starts (nvim-here-verb.ps1 writes the
# verb): nvim-here, with the folder the menu was opened on as its working
# directory, in the console Windows made for this script, waiting for it.
# After a failure, nvim-here's own report, or this script's where nvim-here
# could not be started, stays on the screen until Enter is pressed: the
# console goes when this script ends. It ends with nvim-here's exit status,
# or 2 where nvim-here did not run.
#
#   nvim-here-open.ps1 -Launcher PATH -Folder "FOLDER\."
#
# Windows PowerShell 5.1 and PowerShell 7 alike.
param([string] $Launcher, [string] $Folder)

$ErrorActionPreference = 'Stop'
. (Join-Path $PSScriptRoot 'nvim-here-verb.ps1')

$status = 2
$process = $null
$path = ConvertFrom-NvimHereVerbFolder $Folder
if ($null -eq $path) {
  [Console]::Error.WriteLine("nvim-here: Explorer named no folder to open ($Folder).")
} else {
  # Started as CreateProcess starts a program, in the folder given, with
  # this console and these standard handles; PowerShell's own location
  # would read [ and ] in a folder's name as wildcards.
  $start = New-Object System.Diagnostics.ProcessStartInfo
  $start.FileName = $Launcher
  $start.WorkingDirectory = $path
  $start.UseShellExecute = $false
  try {
    $process = [System.Diagnostics.Process]::Start($start)
    $process.WaitForExit()
    $status = $process.ExitCode
  } catch {
    $reason = $_.Exception
    if ($null -ne $reason.InnerException) { $reason = $reason.InnerException }
    [Console]::Error.WriteLine("nvim-here: $Launcher could not be started in ${path}: $($reason.Message)")
  }
}
if ($status -ne 0) {
  if ($null -ne $process) { [Console]::Error.WriteLine("nvim-here ended with exit status $status.") }
  [Console]::Out.WriteLine('Press Enter to close this window.')
  [void] [Console]::In.ReadLine()
}
exit $status
