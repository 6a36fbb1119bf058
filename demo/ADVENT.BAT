@echo off
rem OSTREL STATION: a short adventure around the three episodes.
rem The clock is DIEH hours and DIEM minutes; countdown takes each scene's
rem minutes off it and leaves TEMP.BAT, which sets them anew. When the time
rem is up, countdown runs QUIT.BAT, which leaves QUIT.TXT behind. TEMP.SET is
rem countdown's own scratch file.
if x%DIEH%==x set DIEH=1
if x%DIEM%==x set DIEM=10
if x%SND%==x set SND=1
if exist QUIT.TXT del QUIT.TXT
if exist TEMP.BAT del TEMP.BAT
cls
echo == OSTREL STATION ==
echo.
echo The station's reactor will fail in %DIEH% h %DIEM% min. You are Pelm, the
echo last engineer aboard. Somewhere on the station, Orun the saboteur waits.
echo.
echo Where the story asks [Y,N] or says "Press any key", one key answers:
echo no Enter. In the episodes you type a line and then press Enter.
echo.
echo You wake in your quarters. Your tool kit is not on its hook.
choice /c:yn Search the quarters for it (Y or N, no Enter)
if errorlevel 2 goto ladder
echo.
echo You turn the quarters upside down and find the kit under the bunk.
echo Half an hour gone.
countdown 30
if exist QUIT.TXT goto end
call TEMP.BAT

:ladder
echo.
echo You climb the long ladder to the communications deck.
countdown 15
if exist QUIT.TXT goto end
call TEMP.BAT
echo.
echo The communicator is smashed. Moggin's note is taped to its casing:
echo   "Tachyon transition 5. Photon polarisation 100 per cent.
echo    Subspace instability nothing at all: not over, not under.
echo    Fit, pull and flip chips till the screen reads so, then power up."
echo At each of its menus, type a number and press Enter.
pause
set COMMUNICATOR=
if exist TEMP.BAT del TEMP.BAT
commrepair
if errorlevel 1 goto broken
if exist TEMP.BAT call TEMP.BAT
echo.
pause
cls
if x%COMMUNICATOR%==xA goto called
echo The boards burn out. No one will hear you call.
goto repaired
:called
echo The communicator crackles into life: a rescue ship answers.
:repaired
echo The repair took twenty minutes.
countdown 20
if exist QUIT.TXT goto end
call TEMP.BAT
echo.
echo On the way to the docking bay, Orun blocks the corridor. Each turn,
echo type the letter of an action and press Enter; E ends your turn.
pause
set ORUN=
if exist TEMP.BAT del TEMP.BAT
shootout
if errorlevel 1 goto broken
if exist TEMP.BAT call TEMP.BAT
echo.
pause
cls
if x%ORUN%==xF1 goto won
echo Orun stands over you. The docking bay stays out of reach.
echo The duel took twenty-five minutes.
countdown 25
if exist QUIT.TXT goto end
echo.
echo The station drifts on without you.
goto end
:won
echo Orun falls. The way to the docking bay is open.
echo The duel took twenty-five minutes.
countdown 25
if exist QUIT.TXT goto end
call TEMP.BAT
echo.
if not x%COMMUNICATOR%==xA goto alone
echo The rescue ship docks before the reactor fails. You are saved.
goto end
:alone
echo You reach the docking bay, but no ship is coming. You wait for the end.
goto end

:broken
echo.
echo The episode was broken off; the adventure stops here.
:end
echo.
echo == The end. ==
if exist TEMP.BAT del TEMP.BAT
if exist TEMP.SET del TEMP.SET
