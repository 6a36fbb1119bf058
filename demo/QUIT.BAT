@echo off
rem The adventure's own QUIT command, as countdown runs it: QUIT TIMEOVER.
echo.
if not x%1==xtimeover goto leave
echo *** The station clock has run down. The reactor goes critical. ***
echo *** Your adventure is over: time ran out.                      ***
goto note
:leave
echo *** You leave the adventure. ***
:note
echo %1> QUIT.TXT
