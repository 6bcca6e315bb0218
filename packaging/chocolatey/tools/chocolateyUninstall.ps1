# Takes nvim-here's folder off the PATH again.
$ErrorActionPreference = 'Stop'
$tools = Split-Path -Parent $MyInvocation.MyCommand.Definition
Uninstall-ChocolateyPath $tools -PathType 'Machine'
