@echo off
rem Takes the folder above this one off your PATH again (zip-path.ps1 says
rem how), whatever PowerShell's execution policy says.
"%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe" -NoLogo -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "%~dp0zip-path.ps1" Remove
exit /b %errorlevel%
