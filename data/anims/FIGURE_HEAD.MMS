MorphMesh ("FIGURE_HEAD")
{
	morphRef ("FIGURE_HEAD.ASC")
	morphAni ("TALK" 1 0.1 -1 0.1 "D" "FIGURE_FACE.ASC" 1 4 SPD:8)
	morphAni ("BLINK" 2 0.02 0 0.02 "" "FIGURE_FACE.ASC" 5 7 SPD:25)
	morphAni ("SMILE" 1 0.3 -1 0.3 "" "FIGURE_FACE.ASC" 8 9 SPD:10)
	morphAni ("FROWN" 1 0.3 -1 0.3 "" "FIGURE_FACE.ASC" 10 11 SPD:10)
	morphAni ("S_HOSTILE" 1 0.3 -1 0.3 "" "FIGURE_FACE.ASC" 12 13 SPD:10)
	morphAni ("S_ANGRY" 1 0.3 -1 0.3 "" "FIGURE_FACE.ASC" 14 15 SPD:10)
	morphAni ("S_NEUTRAL" 1 0.3 -1 0.3 "" "FIGURE_FACE.ASC" 16 16)
	morphAni ("S_FRIENDLY" 1 0.3 -1 0.3 "" "FIGURE_FACE.ASC" 17 18 SPD:10)
	morphAni ("S_WEARY" 1 0.5 -1 0.5 "" "FIGURE_FACE.ASC" 19 20 SPD:6)
	morphAni ("WIDE" 1 0 -1 0 "R" "FIGURE_FACE.ASC" 21 21)
}
