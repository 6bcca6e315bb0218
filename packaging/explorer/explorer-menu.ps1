# Puts "Open Neovim here" on Explorer's shortcut menu of a folder and of a
# folder's background, for you alone (On), or takes it off again (Off). The
# entry starts the nvim-here.exe beside this script in that folder, through
# nvim-here-open.ps1 beside it too, so this folder must stay where it is
# while the entry is on: turn it off before moving or deleting the folder.
# Off takes away only what On wrote, and only where it is as On wrote it.
#
#   explorer-menu.ps1 On|Off
#
# Windows PowerShell 5.1 and PowerShell 7 alike.
param([Parameter(Mandatory = $true)] [ValidateSet('On', 'Off')] [string] $Turn)

$ErrorActionPreference = 'Stop'
$folder = Split-Path -Parent $MyInvocation.MyCommand.Definition
. (Join-Path $folder 'nvim-here-verb.ps1')
$launcher = Join-Path $folder 'nvim-here.exe'
$open = Join-Path $folder 'nvim-here-open.ps1'
$editor = Get-NvimHereEditor
$command = Get-NvimHereVerbCommand (Get-NvimHereWindowsPowerShell) $open $launcher

if ($Turn -eq 'On') {
  foreach ($file in $launcher, $open) {
    if (-not (Test-Path -LiteralPath $file -PathType Leaf)) {
      throw "There is no $file, which the menu would start: unpack the whole zip, and run this script from the folder it made."
    }
  }
  $written = @(Add-NvimHereVerb 'User' $command $editor)
  if ($written.Count -gt 0) {
    Write-Output ('"Open Neovim here" is on the shortcut menu of folders and of their background ' +
      '(on Windows 11 under "Show more options"). Turn it off before you move or delete this folder.')
  }
} else {
  $removed = @(Remove-NvimHereVerb 'User' $command $editor)
  if ($removed.Count -gt 0) {
    Write-Output '"Open Neovim here" is off the shortcut menu again.'
  } else {
    Write-Output "`"Open Neovim here`" was not on the shortcut menu from $folder."
  }
}
