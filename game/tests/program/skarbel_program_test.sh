#!/bin/sh
# The game program run as a person would, on a scratch copy of data/, driven
# by key scripts at a steady clock:  skarbel_program_test.sh CASE DATA PROGRAM
case_name=$1 data=$2 program=$3 wave_check=$4
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
cp -R "$data/." "$d" && cd "$d" || exit 1
export SKARBEL_LOCK_DIR="$d" SKARBEL_REGISTRY_DIR="$d/registry" SKARBEL_CLOCK_STEP=40

fail() { echo "FAILED: $*"; echo "---- out.txt"; cat out.txt 2>/dev/null; exit 1; }
has() { LC_ALL=C grep -q -e "$1" "${2:-out.txt}" || fail "no line with: $1 (${2:-out.txt})"; }
hasnt() { ! LC_ALL=C grep -q -e "$1" "${2:-out.txt}" || fail "a line with: $1 (${2:-out.txt})"; }
# The lines holding the given texts, in this order (each one the first that holds it).
in_order() {
    last=0
    for text in "$@"; do
        n=$(grep -n -F -e "$text" out.txt | head -1 | cut -d: -f1)
        [ -n "$n" ] || fail "no line with: $text"
        [ "$n" -gt "$last" ] || fail "\"$text\" (line $n) is not after line $last"
        last=$n
    done
}

case $case_name in
readme_run)
    # The README's run: the main menu shows, "Leave" is chosen, all goes down.
    SKARBEL_KEYSCRIPT=keyscripts/leave.txt "$program" -log=run.log -log -nosound -nonetwork -ZNOSOUND -ZNOMUSIC \
        -LOGMSG -LOGFILES -TESTMODE >out.txt 2>&1 || fail "exit code $?"
    has '^Logfile "Messages"' LOG_MSG.LOG
    has '^Logfile "opened files"' LOG_FILES.LOG
    has 'Header=string:zOptions v0.1' scripts/OPTIONS.TVX
    has 'MENU_ACTION_STRING=string:LEAVE_GAME' scripts/OPTIONS.TVX
    hasnt gameTestmode scripts/OPTIONS.TVX
    has 'C: Glide Init ok.' LOG_MSG.LOG
    has "lensflare-script 'lensflare.txt' (4 fx)" LOG_MSG.LOG
    has "Reading archive 'lightPresets.tvx'" LOG_MSG.LOG
    hasnt 'Texture not found' LOG_MSG.LOG
    head -1 out.txt | grep -q -F '* Skarbel PL.64b *' || fail "the banner is not the first line"
    # The hall behind the main menu is a session of its own, ended with the menu.
    in_order '* Skarbel PL.64b *' 'B: (zCConfig) loading' 'C: Glide Init ok.' '*** Kroster-Init ... Done !' \
        'C: Menu system v 0.02b' 'U: Loading world: HALLS.TVX (intro.dat)' '(GameExitHook) done' \
        'menuselection "exit"' '*** Kroster-ShutDown ...' 'C: Shutting down glide ...'
    [ "$(grep -c -F '(GameExitHook) done' out.txt)" = 2 ] || fail "the exit hook did not run for the menu's session and the engine"
    ;;
nomenu)
    # With NOMENU a game starts unshown; Escape in the game ends the main loop.
    printf '20 ESCAPE down\n21 ESCAPE up\n' >esc.txt
    SKARBEL_KEYSCRIPT=esc.txt "$program" -nosound -nonetwork -ZNOSOUND -NOMENU >out.txt 2>&1 || fail "exit code $?"
    in_order 'menuselection "New Game"' 'U: Loading world:  ()' 'C: (CGameManager) Leaving game ...' \
        '(GameExitHook) done' '*** Kroster-ShutDown ...'
    [ "$(grep -c -F '(GameExitHook) done' out.txt)" = 2 ] || fail "the exit hook did not run for the session and the engine"
    hasnt 'Loading Gfx : SKARBEL_BACKDROP.TGA'
    ;;
fontconvert)
    # FONTCONVERT converts the picture into FONT_0.fon beside it and shows no
    # menu; a name with nothing after its dot is refused like one without.
    cp fonts/font_0.tga scripts/FONT_0.TGA
    "$program" -nosound -nonetwork -FONTCONVERT:FONT_0.TGA >out.txt 2>&1 || fail "exit code $?"
    find . -iname 'FONT_0.fon' -newer scripts/FONT_0.TGA | grep -q . || fail "no FONT_0.fon written"
    hasnt 'Loading Gfx : SKARBEL_BACKDROP.TGA'
    hasnt menuselection
    "$program" -nosound -nonetwork -FONTCONVERT:ARIAL. >out.txt 2>&1
    has 'U:FONTCONV:Ung.ltiger Dateiname ARIAL\.$'
    ;;
minspec)
    # MINSPEC on this machine passes; the start goes on to the menu.
    SKARBEL_CLOCK_STEP= SKARBEL_KEYSCRIPT=keyscripts/leave.txt "$program" -nosound -nonetwork -MINSPEC >out.txt 2>&1 \
        || fail "exit code $?"
    hasnt 'does not meet the required specifications'
    has 'menuselection "exit"'
    ;;
sound)
    # Without ZNOSOUND the sound system opens the sample library's output (its
    # null device without a display) and closes it when the engine goes down.
    SKARBEL_KEYSCRIPT=keyscripts/leave.txt "$program" -nosound -nonetwork -ZNOMUSIC >out.txt 2>&1 || fail "exit code $?"
    in_order 'C: *** Miles Sound System implementation v 0.03d' 'C: success :' '*** Kroster-Init ... Done !' \
        'menuselection "exit"' '*** Kroster-ShutDown ...'
    ;;
music)
    # Without ZNOMUSIC the music system reads the music script and the main
    # menu plays its theme (headless, so nothing is heard); a fresh options
    # file gains both volumes.
    SKARBEL_KEYSCRIPT=keyscripts/leave.txt "$program" -nosound -nonetwork -ZNOSOUND >out.txt 2>&1 || fail "exit code $?"
    in_order 'MUSIC\MUSIC_THEMES.D' '*** Kroster-Init ... Done !' 'menuselection "exit"' '*** Kroster-ShutDown ...'
    hasnt 'zMusic_DM'
    has 'ZOPT_SND_MUSIC_VOL_FLOAT=float:0.75' scripts/OPTIONS.TVX
    has 'ZOPT_SND_SFX_VOL_FLOAT=float:1\.' scripts/OPTIONS.TVX
    ;;
intro_record)
    # With ZCSREC the Ctrl keys record the camera that flies behind the main
    # menu: four presses of Ctrl+2 add four of its poses to the intro's nine
    # keys, Ctrl+4 saves the path over the intro's flight, Ctrl+6 loads it
    # back and Ctrl+4 saves the loaded path again; then "Leave".
    printf '%s\n' '20 CTRL down' '30 31 down' '31 31 up' '40 31 down' '41 31 up' '50 31 down' '51 31 up' \
        '60 31 down' '61 31 up' '70 33 down' '71 33 up' '80 35 down' '81 35 up' '90 33 down' '91 33 up' \
        '100 CTRL up' '130 UP down' '131 UP up' '140 ENTER down' '141 ENTER up' >keys.txt
    SKARBEL_KEYSCRIPT=keys.txt "$program" -nosound -nonetwork -ZNOSOUND -ZNOMUSIC -ZCSREC >out.txt 2>&1 ||
        fail "exit code $?"
    path=$(find cutscenes -iname introcutscene.cs)
    has '^NumKeys=int:13$' "$path"
    [ "$(grep '^key\(9\|1[0-2]\)=vec3:' "$path" | cut -d: -f2 | sort -u | wc -l)" = 4 ] ||
        fail "the four recorded keys are not four poses"
    has '^time12=float:6.$' "$path"
    hasnt 'Cutscene does not exist'
    hasnt 'oCCutsceneRecorder: '
    hasnt 'Fault:'
    ;;
road)
    # The typical road on the project's own content: New game in the hall,
    # Escape, Leave; no fault on the way.
    SKARBEL_KEYSCRIPT=keyscripts/road.txt "$program" -nosound -nonetwork -ZNOSOUND -ZNOMUSIC -TESTMODE \
        -PARSE:GAME.SRC -3D:HALLS.TVX >out.txt 2>&1 || fail "exit code $?"
    head -1 out.txt | grep -q -F '* Skarbel PL.64b *' || fail "the banner is not the first line"
    in_order '* Skarbel PL.64b *' '*** Kroster-Init ... Done !' 'menuselection "New Game" HALLS.TVX' \
        'U: Loading world: HALLS.TVX (GAME.SRC)' 'U:GAM: Initializing the players NPC (PC_HERO)' \
        'U:GAM: Creating players NPC-vob' 'D: WORLD: Saving World: "SAVEGAME0.TVX"' \
        'D: WORLD: Loading WorldFile.. SAVEGAME0.TVX' 'menuselection "exit"' '*** Kroster-ShutDown ...'
    has '^saveGame 1' worlds/SAVEGAME0.TVX
    # The two vob-tree dumps, before the save and after the load, are the
    # same but for the camera's vob, which the load makes anew.
    grep -h 'D:   *- ' out.txt | sed 's/^[^D]*//' >dumps.txt
    total=$(wc -l <dumps.txt)
    [ "$total" -gt 10 ] && [ $((total % 2)) = 0 ] || fail "no two vob-tree dumps ($total lines)"
    head -n $((total / 2)) dumps.txt | grep -v 'AI: zCAICamera' >before.txt
    tail -n $((total / 2)) dumps.txt | grep -v 'AI: zCAICamera' >after.txt
    cmp -s before.txt after.txt || { diff before.txt after.txt; fail "the vob trees before the save and after the load differ"; }
    grep -q 'START_PLAYER' before.txt || fail "the dump lacks the level's vobs"
    hasnt 'Fault:'
    hasnt 'Fatal:'
    hasnt 'have errors'
    ;;
talk_wirt)
    # Talking to Wirt in the hall through the keys (keyscripts/talk.txt):
    # the level places him before the player's start. The sound goes to the
    # sample library's wave back end, whose clock is the stepped one, so each
    # line lasts its wave's length in frames and the keys meet the same step
    # of the talk on any machine: the welcome, the player's line and Wirt's
    # answer in turn, the talk about the smith, then Wirt asks and Up, Ctrl
    # give the yes line. The welcome (from the action key at frame 150, 6 s)
    # and the yes line (Ctrl at frame 2056, 82.24 s) are found in the wave
    # as long as their own waves, within a frame, and like them. F12 kept
    # two pictures.
    SKARBEL_SAMPLE_OUTPUT=wave:heard.wav SKARBEL_KEYSCRIPT=keyscripts/talk.txt "$program" -nosound -nonetwork \
        -ZNOMUSIC -TESTMODE -PARSE:GAME.SRC -3D:HALLS.TVX >out.txt 2>&1 || fail "exit code $?"
    in_order 'menuselection "New Game" HALLS.TVX' 'U:GAM: Creating players NPC-vob' \
        'Loading Sound GER_I1_301_1.WAV' 'Dumping screen to MORVEK0.TGA' 'Loading Sound GER_I1_301_2.WAV' \
        'Loading Sound GER_I1_301_8.WAV' 'Loading Sound GER_I2_301_1.WAV' 'Loading Sound GER_WIRT_KEY_ASK.WAV' \
        'U:NPC: Wirt asks' 'Dumping screen to MORVEK1.TGA' 'Loading Sound GER_WIRT_KEY_YES.WAV' 'menuselection "exit"'
    [ "$(grep -o 'Loading Sound GER_[A-Z0-9_]*\.WAV' out.txt | head -n 1)" = 'Loading Sound GER_I1_301_1.WAV' ] ||
        fail "the welcome was not the first line"
    [ -f MORVEK0.TGA ] && [ -f MORVEK1.TGA ] || fail "no pictures of the talk"
    "$wave_check" heard.wav sound/speech/GER_I1_301_1.WAV 5.5 21.5 40 >check.txt || fail "the welcome: $(cat check.txt)"
    has 'start 6\.0[0-9]* s' check.txt
    "$wave_check" heard.wav sound/speech/GER_WIRT_KEY_YES.WAV 82 99 40 >check.txt || fail "the yes line: $(cat check.txt)"
    has 'start 82\.[23][0-9]* s' check.txt
    hasnt 'Fault:'
    ;;
chest)
    # The chest left of the player's start through the keys
    # (keyscripts/chest.txt): a turn brings it into the focus, the action key
    # opens it, TAB, Left and Ctrl+Right move an item over, Escape closes its
    # page and the player lets go: the chest shuts. F12 kept two pictures.
    SKARBEL_KEYSCRIPT=keyscripts/chest.txt "$program" -nosound -nonetwork -ZNOSOUND -ZNOMUSIC -TESTMODE \
        -PARSE:GAME.SRC -3D:HALLS.TVX >out.txt 2>&1 || fail "exit code $?"
    in_order 'menuselection "New Game" HALLS.TVX' 'U:MI:Interaction on.' 'U:MI:Start NpcAni T_CHESTSMALL_S0_2_S1' \
        'U:MI:Kiste offen.' 'Dumping screen to MORVEK0.TGA' 'Dumping screen to MORVEK1.TGA' 'U:MI:Kiste geschlossen.' \
        'U:MI:Interaction off.' 'menuselection "exit"'
    [ -f MORVEK0.TGA ] && [ -f MORVEK1.TGA ] || fail "no pictures of the chest"
    hasnt 'Fault:'
    ;;
road_again)
    # "New game" in the in-game menu (two down from "Resume") replaces the
    # running game with a new one; Escape, "Leave".
    printf '40 ENTER down\n41 ENTER up\n164 ESCAPE down\n165 ESCAPE up\n228 DOWN down\n229 DOWN up\n252 DOWN down\n253 DOWN up\n276 ENTER down\n277 ENTER up\n400 ESCAPE down\n401 ESCAPE up\n464 UP down\n465 UP up\n488 ENTER down\n489 ENTER up\n' >again.txt
    SKARBEL_KEYSCRIPT=again.txt "$program" -nosound -nonetwork -ZNOSOUND -ZNOMUSIC -TESTMODE \
        -PARSE:GAME.SRC -3D:HALLS.TVX >out.txt 2>&1 || fail "exit code $?"
    in_order 'menuselection "New Game" HALLS.TVX' 'U:GAM: Creating players NPC-vob' 'menuselection "exit"' \
        '*** Kroster-ShutDown ...'
    [ "$(grep -c 'menuselection "New Game" HALLS.TVX' out.txt)" = 2 ] || fail "not two new games"
    [ "$(grep -c 'U:GAM: Creating players NPC-vob' out.txt)" = 2 ] || fail "not two players"
    hasnt 'Fault:'
    ;;
road_noworld)
    # Without the level the world's report comes, the player stands in an
    # empty world and the road still ends cleanly.
    rm worlds/HALLS.TVX
    SKARBEL_KEYSCRIPT=keyscripts/road.txt "$program" -nosound -nonetwork -ZNOSOUND -ZNOMUSIC -TESTMODE \
        -PARSE:GAME.SRC -3D:HALLS.TVX >out.txt 2>&1 || fail "exit code $?"
    in_order 'U: Loading world: HALLS.TVX (GAME.SRC)' 'U:GAM: Creating players NPC-vob' 'menuselection "exit"' \
        '*** Kroster-ShutDown ...'
    has 'could not open world file "HALLS.TVX"'
    ;;
road_badscripts)
    # A syntax error in the game scripts is the parser's report; the road goes on.
    printf 'func void BROKEN ( { ;\n' >>scripts/GAME/GAME_WORLD.D
    SKARBEL_KEYSCRIPT=keyscripts/road.txt "$program" -nosound -nonetwork -ZNOSOUND -ZNOMUSIC -TESTMODE \
        -PARSE:GAME.SRC -3D:HALLS.TVX >out.txt 2>&1 || fail "exit code $?"
    has 'have errors'
    in_order 'U: Loading world: HALLS.TVX (GAME.SRC)' 'menuselection "exit"' '*** Kroster-ShutDown ...'
    ;;
*)
    fail "unknown case $case_name"
    ;;
esac
exit 0
