@echo off
rem Times the editor started directly, through nvim-here and through the
rem least launcher there is (the bare floor), with an editor that ends at
rem once, and prints the medians and the ratio to the bare floor.
rem   run-bench [ROUNDS]     (default 200)
"%~dp0bench\launch-timer.exe" %*
