@echo off
rem Times the editor started directly, through nvim-here and through the
rem least launcher there is (the bare floor), with an editor that ends at
rem once, and prints the rounds run, the medians and the ratio of
rem nvim-here's to the bare floor's. The exit status is the timer's.
rem   run-bench [ROUNDS]     (default 200)
"%~dp0bench\launch-timer.exe" %*
exit /b %errorlevel%
