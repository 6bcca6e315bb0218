# Takes nvim-here's folder off the PATH it went on.
# The first error ends the script, and Chocolatey's run with it: a write
# the registry refuses must not be followed by the announcement of a PATH
# that was never written.
$ErrorActionPreference = 'Stop'
$tools = Split-Path -Parent $MyInvocation.MyCommand.Definition
. (Join-Path $tools 'nvim-here-path.ps1')
$bin = Join-Path $tools 'bin'

# The install chose the machine's PATH or the user's by who installed; the
# folder is the package's alone, so wherever it stands it went on there.
# The user's PATH is always there to be written; the machine's only by an
# administrator, and where it holds the folder and cannot be, that is said.
Remove-NvimHereFromPath 'User' $bin | Out-Null
if ((Get-NvimHerePathScope) -eq 'Machine') {
  Remove-NvimHereFromPath 'Machine' $bin | Out-Null
} elseif ((Get-NvimHereRawPath 'Machine') -split ';' |
    Where-Object { Test-NvimHerePathEntry $_ $bin }) {
  Write-Warning "$bin stays on the machine's PATH: only an administrator can take it off."
}

# Explorer's "Open Neovim here", wherever the install wrote it and it is
# still as written: the user's classes, and the machine's for an
# administrator, as the PATH.
. (Join-Path $tools 'nvim-here-verb.ps1')
$command = Get-NvimHereVerbCommand (Get-NvimHereWindowsPowerShell) (Join-Path $tools 'nvim-here-open.ps1') `
  (Join-Path $bin 'nvim-here.exe')
Remove-NvimHereVerb 'User' $command (Get-NvimHereEditor) | Out-Null
if ((Get-NvimHerePathScope) -eq 'Machine') {
  Remove-NvimHereVerb 'Machine' $command (Get-NvimHereEditor) | Out-Null
}
