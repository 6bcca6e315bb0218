@echo off
rem Times the editor started directly, through nvim-here and through the
rem least launcher there is (the bare floor), with an editor that ends at
rem once, and prints the rounds run, the medians and the ratio of
rem nvim-here's to the bare floor's. The exit status is the timer's.
rem   run-bench [ROUNDS]     (default 200)
rem
rem Its folder's path is used in quotes alone, with delayed expansion off,
rem so that any folder will do (as run-tests.cmd says, and why the short
rem name stands in, said, where Wine's cmd gives a path back changed).
setlocal EnableExtensions DisableDelayedExpansion
set "here=%~dp0"
if exist "%here%run-bench.cmd" goto :found
set "here=%~dps0"
echo run-bench: cmd gave its own path back changed, so it runs from its folder's short name
:found
"%here%bench\launch-timer.exe" %*
exit /b %errorlevel%
