# Puts the folder of the unpacked zip, the one that holds nvim-here.exe, on
# the user's PATH (Add), or takes it off again (Remove), with the package's
# own PATH code, nvim-here-path.ps1, beside this script: the PATH keeps its
# other entries as written and its registry kind, and gets the folder once.
# add-to-path.cmd and remove-from-path.cmd start it; it stops at the first
# error, and never puts a folder on the PATH that lacks the launcher.
#
#   zip-path.ps1 Add|Remove
#
# Windows PowerShell 5.1 and PowerShell 7 alike.
param([Parameter(Mandatory = $true)] [ValidateSet('Add', 'Remove')] [string] $Action)

$ErrorActionPreference = 'Stop'
$setup = Split-Path -Parent $MyInvocation.MyCommand.Definition
. (Join-Path $setup 'nvim-here-path.ps1')
# The scripts stay in setup\, off the PATH, so that none of them can be
# started by name; the launcher's folder is the one above.
$folder = Split-Path -Parent $setup
$launcher = Join-Path $folder 'nvim-here.exe'

if ($Action -eq 'Add') {
  if (-not (Test-Path -LiteralPath $launcher -PathType Leaf)) {
    throw ("There is no $launcher, so $folder stays off the PATH: unpack the whole zip, " +
      "then run setup\add-to-path.cmd from the folder it made.")
  }
  Add-NvimHereToPath 'User' $folder
  Write-Output "$folder is on your PATH: consoles opened from now on find nvim-here."
} elseif (Remove-NvimHereFromPath 'User' $folder) {
  Write-Output "$folder is off your PATH; the folder itself can go now."
} else {
  Write-Output "$folder was not on your PATH."
}
