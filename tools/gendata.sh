#!/usr/bin/env bash
# Regenerates the project's generated data from a built tree:
# tools/gendata.sh BUILD_DIR [DATA_DIR]. datagen draws the fonts, pictures,
# sounds, meshes and the level's source; the world tool compiles the level
# into its lit form; the script image tool compiles the main menu's scripts
# (INTRO.DAT); speechgen speaks the game's lines with espeak-ng and writes the
# cutscene libraries that play them; campath writes the intro's camera
# flight. Running it again gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(cd "${1:-build}" && pwd)
data=$(cd "${2:-data}" && pwd)
"$dir/tools/datagen/datagen" "$data" >/dev/null
# The level must be closed: polygons open onto the outside fail the run.
compiled=$(cd "$data/worlds" && "$dir/tools/worldtool/worldtool" compile HALLS_SRC.TVX HALLS.TVX --date 2026-01-01)
if printf '%s\n' "$compiled" | grep 'leaks:' >&2; then exit 1; fi
(cd "$data" && "$dir/tools/scriptimage/scriptimage" INTRO.SRC >/dev/null)
python3 tools/speech/speechgen.py "$data"
(cd "$data/cutscenes" && "$dir/tools/campath/campath" introcutscene.cs)
