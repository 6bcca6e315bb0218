@echo off
rem Puts the folder above this one, which holds nvim-here.exe, on your PATH
rem (zip-path.ps1 says how). PowerShell is told to run the script whatever
rem its execution policy says: on Windows' desktop editions that policy
rem allows no script at all until someone changes it.
"%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe" -NoLogo -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "%~dp0zip-path.ps1" Add
exit /b %errorlevel%
