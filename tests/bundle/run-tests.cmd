@echo off
rem Runs the launcher's tests on Windows itself: the unit tests, the checks
rem of the built file, the end-to-end cases, and the console cases once more
rem in the console this script runs in (they skip where there is none).
rem
rem Each pass is one program, which writes GoogleTest XML into results\
rem beside this script. A pass has passed when its program ends with exit
rem status 0 and at least one of its cases ran; when none ran (all skipped,
rem or none chosen) it has skipped. Any other exit status fails it, a crash's
rem too (0xC0000005 is -1073741819 as an errorlevel, which "if errorlevel 1"
rem would take for success), and so does a program that is not there or
rem that leaves no results. When cmd itself cannot start a program that is
rem there (errorlevel 9009, which Wine gives now and then under load), the
rem pass starts it again, at most retry_limit times, each time said and
rem counted; a program that keeps ending so still fails.
rem
rem The last line sums up. The exit status is 1 when a pass failed, and 0
rem otherwise: a skipped pass is named in the summary but fails nothing,
rem because the console cases skip for a good reason where this script runs
rem without a console (a service, a job step with no console of its own).
rem
rem It may lie in any folder, one whose path holds spaces, "&", "^", "!",
rem "'", "(", ")" or a percent sign, and be started from there or by its
rem full path from anywhere. So a path is only ever used in quotes, where
rem "&", "^", "(" and ")" are letters like any other; delayed expansion is
rem off, whatever the console's default, so that "!" is one too; and a path
rem is never passed through "call", which would expand it once more. Plain
rem "if" and "goto" throughout, no parenthesised blocks: cmd expands the
rem variables in a block once, before any of it runs.
setlocal EnableExtensions DisableDelayedExpansion
rem This script's folder, which holds its programs and gets results\. Wine's
rem cmd expands the value of a batch parameter's path once more, which takes
rem a percent sign out of it or a variable's name for its value, naming
rem another folder or none; where that is so, the folder's short name (which
rem holds no percent sign) stands in, and the script says so, so that a
rem fault of its own that this would hide still shows. The caller's own
rem folder is given back at the end, with the rest of setlocal's.
set "here=%~dp0"
if exist "%here%run-tests.cmd" goto :found
set "here=%~dps0"
if not exist "%here%run-tests.cmd" goto :lost
echo run-tests: cmd gave its own path back changed, so it runs from its folder's short name
:found
cd /d "%here%"
if not exist results mkdir results
set passed=0
set failed=0
set skipped=0
set retried=0
set failures=
set skips=
set retry_limit=2
call :run unit unit_tests.exe
call :run image image_tests.exe
call :run e2e e2e_tests.exe
set NVIM_HERE_CONSOLE_TESTS=1
call :run e2e-console e2e_tests.exe "--gtest_filter=Console.*"
set NVIM_HERE_CONSOLE_TESTS=
if not "%failures%"=="" echo run-tests: failed:%failures%
if not "%skips%"=="" echo run-tests: skipped:%skips%
echo run-tests: %passed% passed, %failed% failed, %skipped% skipped, %retried% retried
if not "%failed%"=="0" exit /b 1
exit /b 0

rem :run NAME PROGRAM [ARGUMENT]
:run
echo == %~1
set name=%~1
set program=%~2
set results=results\%name%.xml
rem A file left by an earlier run must not speak for this one.
if exist "%results%" del "%results%"
if not exist "%here%%program%" goto :missing
set tries=0
:start
"%here%%program%" --gtest_color=no "--gtest_output=xml:%results%" %3
set status=%errorlevel%
if not "%status%"=="9009" goto :ended
if %tries% geq %retry_limit% goto :ended
set /a tries+=1
set /a retried+=1
echo == %name%: errorlevel 9009, cmd's own when it cannot start a program: retry %tries% of %retry_limit%
goto :start
:ended
if not "%status%"=="0" goto :failed_status
if not exist "%results%" goto :no_results
rem The system's own find, by its path: a PATH with Unix tools on it (Git's)
rem may hold another program of that name.
"%SystemRoot%\system32\find.exe" "result=""completed""" "%results%" >nul
set found=%errorlevel%
if not "%found%"=="0" goto :skipped
echo == %name%: passed
set /a passed+=1
exit /b 0

:skipped
echo == %name%: skipped, no case ran
set /a skipped+=1
set skips=%skips% %name%
exit /b 0

:lost
echo run-tests: cannot find the folder it is in, so it runs nothing
exit /b 1

:missing
echo == %name%: failed, %program% is not there
goto :count_failure
:failed_status
echo == %name%: failed, exit status %status%
goto :count_failure
:no_results
echo == %name%: failed, it left no %results%
:count_failure
set /a failed+=1
set failures=%failures% %name%
exit /b 0
