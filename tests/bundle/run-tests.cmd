@echo off
rem Runs the launcher's tests on Windows itself: the unit tests, the checks
rem of the built file, the end-to-end cases, and the console cases once more
rem in the console this script runs in (they skip where there is none).
rem Each program writes GoogleTest XML into results\ beside this script; the
rem last line sums up, and the exit status is 1 when anything failed.
setlocal
cd /d "%~dp0"
if not exist results mkdir results
set passed=0
set failed=0
set failures=
call :run unit unit_tests.exe
call :run image image_tests.exe
call :run e2e e2e_tests.exe
set NVIM_HERE_CONSOLE_TESTS=1
call :run e2e-console e2e_tests.exe "--gtest_filter=Console.*"
set NVIM_HERE_CONSOLE_TESTS=
if %failed% gtr 0 echo run-tests: failed:%failures%
echo run-tests: %passed% passed, %failed% failed
if %failed% gtr 0 exit /b 1
exit /b 0

rem :run NAME PROGRAM [ARGUMENT]
:run
echo == %1
%2 --gtest_color=no "--gtest_output=xml:results\%1.xml" %3
if errorlevel 1 (
  set /a failed+=1
  set failures=%failures% %1
) else (
  set /a passed+=1
)
exit /b 0
