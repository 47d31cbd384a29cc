"""The project's own humanoid, as numbers: proportions, bone lengths, poses,
gait and timing. tools/modelgen/humanoid.py turns it into exports, scripts
and textures. Engine axes throughout: x to the figure's right, y up, z
forward; centimetres; the feet stand at y = 0 and the head ends at 180.
"""

NAME = "FIGURE"
FPS = 25

# Bones, parents first: name, parent, joint position in the bind pose. Every
# bind rotation is the identity, so a pose is a rotation per bone.
def _sides(rows):
    out = []
    for side, sx in (("L", -1), ("R", 1)):
        for name, parent, (x, y, z) in rows:
            par = parent if parent.startswith("BIP01") else "BIP01 %s %s" % (side, parent)
            out.append(("BIP01 %s %s" % (side, name), par, (sx * x, y, z)))
    return out


CENTRE = ["BIP01", "BIP01 PELVIS", "BIP01 SPINE", "BIP01 CHEST", "BIP01 NECK", "BIP01 HEAD"]
BONES = [
    ("BIP01", None, (0, 95, 0)),
    ("BIP01 PELVIS", "BIP01", (0, 95, 0)),
    ("BIP01 SPINE", "BIP01 PELVIS", (0, 105, -1)),
    ("BIP01 CHEST", "BIP01 SPINE", (0, 125, -1)),
    ("BIP01 NECK", "BIP01 CHEST", (0, 148, -1)),
    ("BIP01 HEAD", "BIP01 NECK", (0, 156, 0)),
] + _sides([
    ("SHOULDER", "BIP01 CHEST", (4, 144, -1)),
    ("ARM", "SHOULDER", (18, 144, -1)),
    ("FOREARM", "ARM", (18, 116, -1)),
    ("HAND", "FOREARM", (18, 91, -1)),
]) + _sides([
    ("LEG", "BIP01 PELVIS", (9, 92, 0)),
    ("SHIN", "LEG", (9, 50, 0)),
    ("FOOT", "SHIN", (9, 8, 0)),
    ("TOE", "FOOT", (9, 2, 13)),
]) + [("BIP01 FOOTSTEPS", "BIP01", (0, 0, 0))]

# Where each bone ends (the far point of its segment, for the skin weights).
BONE_ENDS = {"BIP01 HEAD": (0, 180, 0), "HAND": (18, 74, -1), "TOE": (9, 1, 20)}

# Attachment points: helper objects without tracks.
SLOTS = [
    ("ZS_RIGHTHAND", "BIP01 R HAND", (18, 84, 2)),
    ("ZS_LEFTHAND", "BIP01 L HAND", (-18, 84, 2)),
    ("ZS_SWORD", "BIP01 PELVIS", (-15, 94, 3)),
    ("ZS_LONGSWORD", "BIP01 CHEST", (0, 132, -12)),
    ("ZS_BOW", "BIP01 CHEST", (0, 130, -12)),
    ("ZS_CROSSBOW", "BIP01 CHEST", (0, 128, -12)),
    ("ZS_SHIELD", "BIP01 L FOREARM", (-22, 105, -1)),
    ("ZS_HELMET", "BIP01 HEAD", (0, 168, 0)),
]

# The body: tubes of elliptic rings (height, centre x, centre z, radius x,
# radius z) along the chain, and boxes (min, max) for hands and feet; each
# part lists the bones its vertices may follow.
TORSO = {"sides": 10, "rings": [(86, 0, 0, 14, 9), (97, 0, 0, 16, 10), (108, 0, 0, 14, 9), (125, 0, -1, 16, 10),
                                (140, 0, -1, 18, 10), (148, 0, -1, 9, 7), (157, 0, 0, 5, 5)],
         "bones": ["BIP01 PELVIS", "BIP01 SPINE", "BIP01 CHEST", "BIP01 NECK", "BIP01 L SHOULDER", "BIP01 R SHOULDER",
                   "BIP01 L LEG", "BIP01 R LEG"]}
LIMBS = [  # side-less; x is mirrored for the left side
    {"sides": 8, "rings": [(92, 9, 0, 8, 8.5), (71, 9, 0, 7, 7), (50, 9, 0, 5.5, 5.5)], "bones": ["LEG", "SHIN", "BIP01 PELVIS"]},
    {"sides": 8, "rings": [(50, 9, 0, 5.5, 5.5), (30, 9, 0, 5, 5), (10, 9, 0, 4, 4)], "bones": ["SHIN", "LEG", "FOOT"]},
    {"sides": 8, "rings": [(146, 18, -1, 6, 6), (131, 18, -1, 5, 5), (116, 18, -1, 4.5, 4.5)], "bones": ["ARM", "FOREARM", "SHOULDER"]},
    {"sides": 8, "rings": [(116, 18, -1, 4.5, 4.5), (104, 18, -1, 4, 4), (92, 18, -1, 3.3, 3.3)], "bones": ["FOREARM", "ARM", "HAND"]},
]
BOXES = [
    {"min": (4.5, 0, -6), "max": (13.5, 10, 20), "bones": ["FOOT", "TOE", "SHIN"], "arm": False},
    {"min": (15.5, 74, -5), "max": (20.5, 93, 3), "bones": ["HAND", "FOREARM"], "arm": True},
]
# The second body of the mesh library: a stouter build on the same bones.
STOUT = 1.18

# The head: an ellipsoid of latitude rings around the head bone, the face to
# the front; the face's vertex groups as (ring, column) with column 0 in front.
HEAD = {"centre": (0, 167.5, 1), "radius": (9, 12.5, 10), "rings": 8, "sides": 10,
        "eyes": [(3, 1), (3, 9)], "brows": [(2, 1), (2, 9)], "mouth": [(5, 0), (5, 1), (5, 9)],
        "jaw": [(6, 0), (6, 1), (6, 9), (7, 0), (7, 1), (7, 9)]}

# The face's frames after the neutral one (offsets in cm, engine axes).
FACE = [
    ("TALK", "D", 4, 1, 0.1, -1, 0.1, 8),
    ("BLINK", "", 3, 2, 0.02, 0, 0.02, 25),
    ("SMILE", "", 2, 1, 0.3, -1, 0.3, 10),
    ("FROWN", "", 2, 1, 0.3, -1, 0.3, 10),
    # The attitudes' faces (hostile, angry, neutral, friendly) and a tired one.
    ("S_HOSTILE", "", 2, 1, 0.3, -1, 0.3, 10),
    ("S_ANGRY", "", 2, 1, 0.3, -1, 0.3, 10),
    ("S_NEUTRAL", "", 1, 1, 0.3, -1, 0.3, 0),
    ("S_FRIENDLY", "", 2, 1, 0.3, -1, 0.3, 10),
    ("S_WEARY", "", 2, 1, 0.5, -1, 0.5, 6),
    ("WIDE", "R", 1, 1, 0, -1, 0, 0),
]
# Face animations that play the frames of another: the talking face while a
# line is spoken.
FACE_ALIASES = [("V_TALK", "TALK")]

# Status overlays: for each, the animations it plays instead of the base's
# (target ani, ani of the base whose frames it takes).
OVERLAYS = {
    "WOUNDED": [("S_RUN", "S_SNEAK"), ("S_RUNL", "S_WALKL")],
    "MAD": [("S_RUN", "S_SNEAK"), ("S_RUNL", "S_SNEAKL")],
    "DRUNKEN": [("S_RUNL", "S_WALKWL"), ("S_WALKL", "S_WALKWL")],
}

# Textures, 64 x 64, three variants each: colours (r, g, b).
BODY_VARIANTS = [
    {"tunic": (150, 60, 40), "belt": (60, 40, 20), "legs": (70, 80, 110), "boots": (50, 35, 25), "skin": (215, 170, 130)},
    {"tunic": (60, 110, 60), "belt": (90, 60, 30), "legs": (110, 90, 60), "boots": (40, 30, 20), "skin": (190, 140, 100)},
    {"tunic": (70, 70, 140), "belt": (150, 120, 40), "legs": (50, 50, 50), "boots": (80, 50, 30), "skin": (160, 110, 80)},
]
HEAD_VARIANTS = [
    {"skin": (215, 170, 130), "hair": (90, 60, 30), "eyes": (40, 70, 120), "lips": (170, 90, 80)},
    {"skin": (190, 140, 100), "hair": (30, 25, 20), "eyes": (60, 50, 30), "lips": (150, 80, 70)},
    {"skin": (160, 110, 80), "hair": (200, 170, 100), "eyes": (50, 100, 60), "lips": (130, 70, 60)},
]

# Gaits: speed (cm/s), frames a stride, share of a stride a foot stands,
# pelvis drop and bob, swing height, arm swing, lean.
GAITS = {
    "WALK": {"speed": 150, "frames": 20, "stance": 0.5, "drop": 8, "bob": 1.5, "lift": 10, "arms": 18, "lean": 3},
    "RUN": {"speed": 350, "frames": 18, "stance": 0.28, "drop": 12, "bob": 2, "lift": 26, "arms": 35, "lean": 10},
    "SNEAK": {"speed": 80, "frames": 24, "stance": 0.55, "drop": 18, "bob": 1, "lift": 8, "arms": 8, "lean": 18},
    "WALKW": {"speed": 110, "frames": 24, "stance": 0.5, "drop": 8, "bob": 1, "lift": 16, "arms": 25, "lean": 6},
}

# Key poses. A pose names what differs from standing at ease: root offset
# (x, y, z) and turn (yaw, pitch, roll in degrees), pelvis drop "dy", spine
# "lean" and chest "twist", head (pitch, yaw), arms {side: (forward, out,
# twist, elbow, wrist)}, and either feet {side: ankle (x, y, z) relative to
# the root} or legs {side: (forward, out, knee, ankle)}.
ARMS_EASE = {"L": (0, 6, 0, 10, 0), "R": (0, 6, 0, 10, 0)}
POSES = {
    "STAND": {},
    "SNEAK": {"dy": 18, "lean": 18, "arms": {"L": (20, 12, 0, 40, 0), "R": (20, 12, 0, 40, 0)},
              "feet": {"L": (-11, 8, 4), "R": (11, 8, -4)}},
    "FIST": {"dy": 3, "lean": 4, "arms": {"L": (45, 10, 20, 110, 0), "R": (40, 10, -20, 115, 0)},
             "feet": {"L": (-12, 8, 10), "R": (12, 8, -10)}},
    "1H": {"dy": 2, "lean": 2, "arms": {"L": (5, 12, 0, 20, 0), "R": (30, 8, 0, 50, 20)},
           "feet": {"L": (-11, 8, 6), "R": (11, 8, -6)}},
    "FISTAIM": {"dy": 6, "lean": 8, "twist": -10, "arms": {"L": (60, 8, 20, 120, 0), "R": (50, 8, -20, 125, 0)},
                "feet": {"L": (-13, 8, 14), "R": (13, 8, -12)}},
    "1HSAIM": {"dy": 6, "lean": 6, "twist": -12, "arms": {"L": (15, 20, 0, 30, 0), "R": (55, 5, 0, 60, 35)},
               "feet": {"L": (-12, 8, 14), "R": (12, 8, -12)}},
    "DEFEND": {"dy": 8, "lean": 10, "head": (10, 0), "arms": {"L": (80, 0, 40, 140, 0), "R": (75, 0, -40, 140, 0)},
               "feet": {"L": (-13, 8, 10), "R": (13, 8, -14)}},
    "IAIM": {"dy": 2, "lean": 6, "arms": {"L": (10, 8, 0, 30, 0), "R": (40, 4, 0, 70, 0)}},
    "IDROP": {"dy": 30, "lean": 40, "arms": {"L": (20, 8, 0, 30, 0), "R": (70, 4, 0, 10, 0)},
              "feet": {"L": (-11, 8, 8), "R": (11, 8, -8)}},
    "IGET": {"dy": 40, "lean": 50, "arms": {"L": (20, 8, 0, 30, 0), "R": (80, 4, 0, 5, 0)},
             "feet": {"L": (-11, 8, 10), "R": (11, 8, -10)}},
    "ITHROW": {"twist": -25, "arms": {"L": (40, 10, 0, 20, 0), "R": (160, 10, 0, 60, 0)}},
    "JUMPSTAND": {"dy": 14, "lean": 16, "arms": {"L": (-25, 10, 0, 20, 0), "R": (-25, 10, 0, 20, 0)}},
    "JUMP": {"y": 30, "lean": 10, "arms": {"L": (60, 20, 0, 30, 0), "R": (60, 20, 0, 30, 0)},
             "legs": {"L": (50, 5, 70, 0), "R": (10, 5, 40, 0)}},
    "JUMPUP": {"y": 40, "arms": {"L": (170, 10, 0, 10, 0), "R": (170, 10, 0, 10, 0)},
               "legs": {"L": (0, 3, 10, 0), "R": (0, 3, 10, 0)}},
    "JUMPUPLOW": {"y": 25, "z": 20, "lean": 30, "arms": {"L": (80, 10, 0, 60, 0), "R": (80, 10, 0, 60, 0)},
                  "legs": {"L": (70, 5, 90, 0), "R": (40, 5, 60, 0)}},
    "JUMPUPMID": {"y": 60, "z": 15, "lean": 20, "arms": {"L": (120, 10, 0, 80, 0), "R": (120, 10, 0, 80, 0)},
                  "legs": {"L": (60, 5, 100, 0), "R": (20, 5, 70, 0)}},
    "HANG": {"y": 40, "arms": {"L": (175, 8, 0, 5, 0), "R": (175, 8, 0, 5, 0)},
             "legs": {"L": (5, 2, 8, 0), "R": (2, 2, 5, 0)}},
    "FALL": {"lean": 15, "head": (-10, 0), "arms": {"L": (90, 60, 0, 30, 0), "R": (90, 60, 0, 30, 0)},
             "legs": {"L": (40, 10, 60, 0), "R": (10, 10, 30, 0)}},
    "FALLB": {"lean": -20, "head": (20, 0), "arms": {"L": (40, 70, 0, 20, 0), "R": (40, 70, 0, 20, 0)},
              "legs": {"L": (30, 10, 50, 0), "R": (50, 10, 40, 0)}},
    "FALLDN": {"arms": {"L": (30, 50, 0, 30, 0), "R": (30, 50, 0, 30, 0)}, "legs": {"L": (20, 6, 35, 0), "R": (8, 6, 20, 0)}},
    "FALLEN": {"y": -82, "pitch": 88, "head": (-30, 20), "arms": {"L": (20, 40, 0, 30, 0), "R": (150, 20, 0, 40, 0)},
               "legs": {"L": (5, 8, 10, 0), "R": (20, 10, 30, 0)}},
    "FALLENB": {"y": -84, "pitch": -88, "head": (20, -20), "arms": {"L": (10, 50, 0, 20, 0), "R": (20, 40, 0, 40, 0)},
                "legs": {"L": (10, 8, 20, 0), "R": (30, 8, 40, 0)}},
    "DEAD": {"y": -84, "pitch": 90, "roll": 8, "head": (-20, 40), "arms": {"L": (10, 30, 0, 10, 0), "R": (170, 10, 0, 20, 0)},
             "legs": {"L": (0, 6, 5, 0), "R": (25, 10, 40, 0)}},
    "DEADB": {"y": -86, "pitch": -90, "roll": -6, "head": (10, -50), "arms": {"L": (30, 70, 0, 30, 0), "R": (20, 60, 0, 50, 0)},
              "legs": {"L": (5, 10, 5, 0), "R": (10, 14, 15, 0)}},
    "SWIM": {"y": -40, "pitch": 20, "head": (-15, 0), "arms": {"L": (60, 40, 0, 40, 0), "R": (60, 40, 0, 40, 0)},
             "legs": {"L": (20, 10, 40, 0), "R": (15, 10, 35, 0)}},
    "SWIMF": {"y": -40, "pitch": 80, "head": (-60, 0), "arms": {"L": (150, 20, 0, 20, 0), "R": (40, 20, 0, 20, 0)},
              "legs": {"L": (10, 5, 10, 0), "R": (-10, 5, 10, 0)}},
    "DIVE": {"y": -80, "pitch": 60, "head": (-30, 0), "arms": {"L": (90, 40, 0, 30, 0), "R": (90, 40, 0, 30, 0)},
             "legs": {"L": (20, 8, 30, 0), "R": (10, 8, 20, 0)}},
    "DIVEF": {"y": -80, "pitch": 90, "head": (-50, 0), "arms": {"L": (170, 10, 0, 5, 0), "R": (170, 10, 0, 5, 0)},
              "legs": {"L": (5, 3, 5, 0), "R": (-5, 3, 5, 0)}},
    "DROWNED": {"y": -60, "pitch": 10, "head": (40, 0), "arms": {"L": (30, 60, 0, 50, 0), "R": (20, 70, 0, 40, 0)},
                "legs": {"L": (30, 10, 50, 0), "R": (10, 10, 30, 0)}},
    "STUMBLE": {"lean": 35, "z": 25, "dy": 10, "head": (20, 0), "arms": {"L": (60, 40, 0, 30, 0), "R": (50, 50, 0, 20, 0)},
                "feet": {"L": (-12, 8, 28), "R": (12, 8, -8)}},
    "STUMBLEB": {"lean": -20, "z": -25, "dy": 10, "head": (-20, 0), "arms": {"L": (30, 60, 0, 30, 0), "R": (40, 60, 0, 20, 0)},
                 "feet": {"L": (-12, 8, -28), "R": (12, 8, 8)}},
    "OOPS": {"lean": -8, "head": (-15, 0), "arms": {"L": (30, 50, 0, 60, 0), "R": (25, 55, 0, 50, 0)}},
    "LOOK": {},
    # The moods an NPC shows when told to play an animation without a name.
    "NEUTRAL": {"head": (8, 0), "arms": {"L": (25, 25, 0, 70, 0), "R": (25, 25, 0, 70, 0)}},
    "ANNOYED": {"lean": -4, "head": (-10, 25), "arms": {"L": (55, -5, 30, 130, 0), "R": (55, -5, -30, 130, 0)}},
}

# Attacks: wind-up and strike poses of each fight word, and the hit frame's
# share of the ani.
STRIKES = {
    "FIST": [
        {"twist": 20, "arms": {"L": (60, 8, 20, 120, 0), "R": (40, 10, -20, 140, 0)}},
        {"twist": -25, "z": 15, "arms": {"L": (50, 8, 20, 130, 0), "R": (95, 0, 0, 10, 0)}},
        {"twist": 25, "z": 15, "arms": {"L": (95, 0, 0, 10, 0), "R": (40, 10, -20, 140, 0)}},
        {"twist": -30, "z": 20, "lean": 15, "arms": {"L": (40, 8, 20, 130, 0), "R": (130, 0, 0, 40, 0)}},
    ],
    "1HS": [
        {"twist": 30, "arms": {"L": (20, 20, 0, 40, 0), "R": (150, 30, 0, 100, 40)}},
        {"twist": -30, "z": 20, "lean": 15, "arms": {"L": (10, 25, 0, 30, 0), "R": (70, -10, 0, 20, 10)}},
        {"twist": -35, "z": 20, "arms": {"L": (15, 25, 0, 30, 0), "R": (90, 60, 0, 10, 0)}},
        {"twist": 35, "z": 25, "lean": 10, "arms": {"L": (15, 25, 0, 30, 0), "R": (90, -30, 0, 10, 0)}},
    ],
}
PARADES = {
    "L": {"twist": 25, "arms": {"L": (40, 10, 0, 60, 0), "R": (80, -30, 0, 70, 60)}},
    "M": {"lean": -5, "arms": {"L": (40, 10, 0, 60, 0), "R": (110, 0, 0, 80, 80)}},
    "S": {"twist": -25, "z": -20, "arms": {"L": (40, 10, 0, 60, 0), "R": (80, 30, 0, 70, 60)}},
}

# Timing, in frames at FPS.
FRAMES = {"stand": 8, "start": 6, "stop": 6, "turn": 10, "strafe": 12, "mode": 8, "draw": 12, "attack": 9,
          "end": 2, "back": 6, "side": 9, "parade": 7, "defend": 5, "aimto": 6, "jump": 8, "fly": 8, "land": 8,
          "climb": 10, "fall": 8, "rise": 10, "death": 12, "lie": 2, "swim": 16, "swimto": 6, "item": 6,
          "dropped": 2, "hang": 6, "stumble": 8, "mood": 10}
# Playback speed of the stands: their few frames stretch over two seconds.
STAND_FPS = 4
# The moods take two seconds, then the figure stands again.
MOOD_FPS = 5
TURN_DEGREES = 90
STRAFE_DISTANCE = 60

# Magic and psi: the stands of the two modes and the casting poses the spells
# play from them (the cast animations go stand -> pose, hold the pose, and
# back).
MAGIC_MODES = ("MAG", "PSI")
MAGIC_POSES = {
    "MAG": {"dy": 2, "lean": 3, "arms": {"L": (30, 14, 10, 70, 0), "R": (30, 14, -10, 70, 0)},
            "feet": {"L": (-11, 8, 5), "R": (11, 8, -5)}},
    "PSI": {"dy": 2, "head": (6, 0), "arms": {"L": (25, 22, 0, 95, 0), "R": (25, 22, 0, 95, 0)},
            "feet": {"L": (-11, 8, 4), "R": (11, 8, -4)}},
    "LIGHTCAST": {"head": (-20, 0), "arms": {"L": (25, 14, 0, 60, 0), "R": (165, 10, 0, 15, 0)}},
    "FBCAST": {"dy": 4, "lean": 6, "twist": 15, "arms": {"L": (75, 0, 30, 90, 0), "R": (70, 0, -30, 95, 0)},
               "feet": {"L": (-12, 8, 10), "R": (12, 8, -10)}},
    "FBSHOOT": {"dy": 6, "lean": 14, "z": 6, "twist": -10, "arms": {"L": (90, 5, 0, 8, 0), "R": (90, 5, 0, 8, 0)},
                "feet": {"L": (-12, 8, 14), "R": (12, 8, -12)}},
    "MAGTRANSFORM": {"head": (-15, 0), "arms": {"L": (130, 45, 0, 20, 0), "R": (130, 45, 0, 20, 0)}},
    "MAGHEAL": {"lean": 4, "head": (15, 0), "arms": {"L": (45, -10, 30, 125, 0), "R": (45, -10, -30, 125, 0)}},
    "LIGHTNINGCAST": {"twist": -15, "arms": {"L": (10, 30, 0, 30, 0), "R": (90, 0, 0, 3, 0)},
                      "feet": {"L": (-12, 8, 10), "R": (12, 8, -10)}},
    "MAGINVISIBLE": {"dy": 8, "lean": 12, "head": (25, 0), "arms": {"L": (60, -25, 0, 110, 0), "R": (60, -25, 0, 110, 0)}},
    "FORGET": {"head": (-10, 0), "arms": {"L": (140, 30, 0, 150, 0), "R": (140, 30, 0, 150, 0)}},
    "COCAST": {"lean": 8, "head": (-5, 0), "arms": {"L": (20, 25, 0, 80, 0), "R": (85, 5, 0, 15, 0)},
               "feet": {"L": (-12, 8, 8), "R": (12, 8, -8)}},
    "COVICTIM": {"dy": 10, "lean": 22, "head": (35, 10), "arms": {"L": (5, 10, 0, 10, 0), "R": (5, 8, 0, 15, 0)},
                 "feet": {"L": (-10, 8, 3), "R": (10, 8, -3)}},
}
POSES.update(MAGIC_POSES)
# The casts: (mode, start ani, held ani, end ani, pose) as the spells name
# them; the invisibility's start keeps its spelling.
CASTS = [
    ("MAG", "T_MAGWALK_2_LIGHTCAST", "S_LIGHTCAST", "T_LIGHTCAST_2_MAGWALK", "LIGHTCAST"),
    ("MAG", "T_MAGWALK_2_FBCAST", "S_FBCAST", None, "FBCAST"),
    ("MAG", "T_MAGWALK_2_MAGTRANSFORM", "S_MAGTRANSFORM", "T_MAGTRANSFORM_2_MAGWALK", "MAGTRANSFORM"),
    ("MAG", "T_MAGWALK_2_MAGHEAL", "S_MAGHEAL", "T_MAGHEAL_2_MAGWALK", "MAGHEAL"),
    ("MAG", "T_MAGWALK_2_LIGHTNINGCAST", "S_LIGHTNINGCAST", "T_LIGHTNINGCAST_2_MAGWALK", "LIGHTNINGCAST"),
    ("MAG", "T_MAGWALK_2_MAGIINVISIBLE", "S_MAGINVISIBLE", "T_MAGINVISIBLE_2_MAGWALK", "MAGINVISIBLE"),
    ("PSI", "T_PSIWALK_2_FORGET", "S_FORGET", "T_FORGET_2_PSIWALK", "FORGET"),
    ("PSI", "T_PSIWALK_2_COCAST", "S_COCAST", "T_COCAST_2_PSIWALK", "COCAST"),
]
MAGIC_FRAMES = {"cast": 8, "shoot": 5}

# The creatures a transformation makes: model scripts on the figure's tree
# with the rows of weapon modes 0 and 1 only (no weapons, no magic).
CREATURES = ["MEATBUG", "SNAPPER", "SHADOWBEAST"]
CREATURE_SKIPS = ("1H", "MAG", "PSI", "CAST", "FBSHOOT", "FORGET", "COVICTIM", "IAIM", "IDROP", "IGET", "ITHROW")

# ---- Things in hand, carried objects, seats and the bow and crossbow -----
# Poses of the item commands: a torch raised in the left hand, a potion at
# the mouth, sitting on a seat, leaning back on a wall, a head held between
# the hands over the own head, a carried object held before the chest, and
# the bow and crossbow modes (drawn, aiming, the shot's recoil).
ITEM_POSES = {
    "TORCH": {"arms": {"L": (70, 10, 0, 80, 0), "R": (0, 6, 0, 10, 0)}},
    "DRINK": {"head": (-25, 0), "arms": {"L": (0, 6, 0, 10, 0), "R": (60, 0, -30, 150, 0)}},
    "SITF": {"y": -45, "arms": {"L": (15, 10, 0, 40, 0), "R": (15, 10, 0, 40, 0)},
             "legs": {"L": (90, 4, 90, 0), "R": (90, 4, 90, 0)}},
    "LEAN": {"dy": 6, "lean": -8, "z": -6, "head": (-5, 0), "arms": {"L": (-15, 10, 0, 20, 0), "R": (-15, 10, 0, 20, 0)},
             "feet": {"L": (-12, 8, 12), "R": (12, 8, 14)}},
    "IHEAD": {"head": (-10, 0), "arms": {"L": (170, 20, 0, 60, 0), "R": (170, 20, 0, 60, 0)}},
    "OCARRY": {"dy": 4, "lean": -4, "arms": {"L": (70, -10, 20, 90, 0), "R": (70, -10, -20, 90, 0)}},
    "OAIM": {"dy": 8, "lean": 12, "arms": {"L": (85, -10, 20, 60, 0), "R": (85, -10, -20, 60, 0)}},
    "OGET": {"dy": 40, "lean": 50, "arms": {"L": (80, -5, 0, 10, 0), "R": (80, -5, 0, 10, 0)},
             "feet": {"L": (-12, 8, 10), "R": (12, 8, -10)}},
    "ODROP": {"dy": 25, "lean": 35, "arms": {"L": (60, -5, 0, 10, 0), "R": (60, -5, 0, 10, 0)},
              "feet": {"L": (-12, 8, 8), "R": (12, 8, -8)}},
    "OTHROW": {"dy": 8, "lean": 10, "z": 10, "arms": {"L": (150, 5, 0, 10, 0), "R": (150, 5, 0, 10, 0)},
               "feet": {"L": (-12, 8, 16), "R": (12, 8, -10)}},
    "BOW": {"dy": 2, "arms": {"L": (20, 12, 0, 20, 0), "R": (10, 8, 0, 30, 0)}, "feet": {"L": (-11, 8, 5), "R": (11, 8, -5)}},
    "BOWAIM": {"dy": 4, "twist": 60, "head": (0, -55), "arms": {"L": (90, 70, 0, 0, 0), "R": (90, -60, 0, 140, 0)},
               "feet": {"L": (-13, 8, 12), "R": (13, 8, -12)}},
    "BOWSHOOT": {"dy": 4, "twist": 60, "head": (0, -55), "arms": {"L": (90, 70, 0, 0, 0), "R": (80, -20, 0, 60, 0)},
                 "feet": {"L": (-13, 8, 12), "R": (13, 8, -12)}},
    "CBOW": {"dy": 2, "arms": {"L": (35, 6, 20, 70, 0), "R": (30, 6, -20, 60, 0)}, "feet": {"L": (-11, 8, 5), "R": (11, 8, -5)}},
    "CBOWAIM": {"dy": 5, "lean": 4, "arms": {"L": (85, -15, 20, 40, 0), "R": (80, 5, -20, 90, 0)},
                "feet": {"L": (-13, 8, 12), "R": (13, 8, -12)}},
    "CBOWSHOOT": {"dy": 5, "lean": -2, "head": (-8, 0), "arms": {"L": (95, -15, 20, 40, 0), "R": (90, 5, -20, 90, 0)},
                  "feet": {"L": (-13, 8, 12), "R": (13, 8, -12)}},
}
POSES.update(ITEM_POSES)
# The ranged modes: the slot the weapon hangs in, the hand that holds it and
# the missile the animation tags put on and take off.
RANGED = {"BOW": ("ZS_BOW", "ZS_LEFTHAND", "ARROW"), "CBOW": ("ZS_CROSSBOW", "ZS_RIGHTHAND", "BOLT")}
RANGED_MODES = tuple(RANGED)
ITEM_FRAMES = {"drink": 30, "seat": 12, "torch": 8, "head": 8, "object": 8, "shoot": 4, "reload": 10}
# Rows only the items' own commands play: none of the transformation creatures has them.
CREATURE_SKIPS += ("BOW", "TORCH", "DRINK", "SITF", "LEAN", "IHEAD", "OGET", "OSTAND", "OAIM", "ODROP", "OTHROW",
                   "OWALK", "OTURN", "OSTRAFE")

# Two creatures of our own for the grab, the throw and the prey: a small one
# that is grabbed, flies and lands (its rows from the figure's stands and fist
# rows plus its own), and a large one that grabs, throws and carries prey in
# its jaws. Each: the body's girth and the slots of its own tree (none: the
# figure's), its own rows as (name, pose keys, frames, next).
CRITTER_POSES = {
    "HANDSUP": {"arms": {"L": (175, 15, 0, 10, 0), "R": (175, 15, 0, 10, 0)}},
    "FLY": {"y": 20, "pitch": 70, "head": (-40, 0), "arms": {"L": (170, 30, 0, 10, 0), "R": (170, 30, 0, 10, 0)},
            "legs": {"L": (10, 10, 20, 0), "R": (-10, 10, 20, 0)}},
    "GOBGOT": {"y": -20, "pitch": 80, "roll": 10, "head": (30, 0), "arms": {"L": (20, 50, 0, 30, 0), "R": (30, 60, 0, 20, 0)},
               "legs": {"L": (20, 10, 30, 0), "R": (5, 10, 10, 0)}},
    "GTHROWARM": {"lean": 30, "dy": 20, "arms": {"L": (20, 10, 0, 30, 0), "R": (90, 0, 0, 10, 0)}},
    "GGRABBED": {"twist": 30, "arms": {"L": (30, 10, 0, 30, 0), "R": (150, 20, 0, 40, 0)}},
    "GTHROW": {"twist": -30, "lean": 12, "z": 10, "arms": {"L": (30, 10, 0, 30, 0), "R": (100, -10, 0, 5, 0)}},
    "JAWS": {"lean": 45, "dy": 25, "head": (30, 0), "arms": {"L": (60, 10, 0, 40, 0), "R": (60, 10, 0, 40, 0)}},
}
POSES.update(CRITTER_POSES)
CRITTERS = {
    "CRITTER_SMALL": {"girth": 0.8, "slots": [], "rows": [
        ("T_RUN_2_HANDSUP", ("STAND", "HANDSUP"), 8, "S_HANDSUP"),
        ("S_HANDSUP", ("HANDSUP",), 4, None),
        ("T_HANDSUP_2_FLY", ("HANDSUP", "FLY"), 6, "S_FLY"),
        ("S_FLY", ("FLY",), 4, None),
        ("T_FLY_2_RUN", ("FLY", "FALLDN", "STAND"), 10, "S_RUN"),
        ("S_GOBGOT", ("GOBGOT",), 4, None),
        ("T_GOBGOT_2_DEADB", ("GOBGOT", "DEADB"), 10, "S_DEADB"),
    ]},
    "CRITTER_BIG": {"girth": 1.35, "slots": [("ZS_JAWS", "BIP01 HEAD", (0, 164, 9))], "rows": [
        ("T_GTHROWARM", ("FIST", "GTHROWARM"), 10, "T_GTHROWGRAB_2_GGRABBED"),
        ("T_GTHROWGRAB_2_GGRABBED", ("GTHROWARM", "GGRABBED"), 10, "S_GGRABBED"),
        ("S_GGRABBED", ("GGRABBED",), 4, None),
        ("T_GGRABBED_2_GTHROW", ("GGRABBED", "GTHROW"), 6, "S_GTHROW"),
        ("S_GTHROW", ("GTHROW",), 2, None),
        ("T_GTHROW_2_STAND", ("GTHROW", "STAND"), 8, "S_RUN"),
        ("T_FISTRUN_2_GOBGOT", ("FIST", "JAWS", "JAWS", "FIST"), 40, "S_FISTRUN"),
    ]},
}
# ----------------------------------------------------------------------------
# Using objects: the poses at each object's states (0 and 1), and the schemes
# (the object model's name before its first "_") that play them. A scheme
# with a model owns its motions, the others play those of the scheme named;
# chests add their lock motions (the right hand at the lock).
# ----------------------------------------------------------------------------
MOB_POSES = {
    "CHEST0": {"dy": 22, "lean": 28, "head": (15, 0), "arms": {"L": (45, 12, 0, 30, 0), "R": (45, 12, 0, 30, 0)},
               "feet": {"L": (-12, 8, 4), "R": (12, 8, -4)}},
    "CHEST1": {"dy": 32, "lean": 45, "head": (20, 0), "arms": {"L": (75, 10, 0, 10, 0), "R": (75, 10, 0, 10, 0)},
               "feet": {"L": (-12, 8, 4), "R": (12, 8, -4)}},
    "CHESTLOCK": {"dy": 26, "lean": 34, "head": (20, 0), "arms": {"L": (40, 12, 0, 30, 0), "R": (60, 2, 0, 45, 25)},
                  "feet": {"L": (-12, 8, 4), "R": (12, 8, -4)}},
    "LEVER0": {"lean": 6, "arms": {"L": (0, 6, 0, 10, 0), "R": (80, 4, 0, 25, 0)}},
    "LEVER1": {"lean": -6, "z": -8, "arms": {"L": (0, 6, 0, 10, 0), "R": (35, 4, 0, 30, 0)}},
    "WHEEL0": {"lean": 4, "arms": {"L": (85, 6, 0, 30, 0), "R": (85, 6, 0, 30, 0)}},
    "WHEEL1": {"lean": 4, "twist": 15, "arms": {"L": (110, 10, 0, 20, 0), "R": (60, 6, 0, 35, 0)}},
    "DOOR0": {"arms": {"L": (0, 6, 0, 10, 0), "R": (60, 4, 0, 35, 0)}},
    "DOOR1": {"lean": 10, "z": 12, "arms": {"L": (10, 6, 0, 15, 0), "R": (88, 0, 0, 5, 0)}},
    "BED0": {"dy": 30, "lean": 35, "arms": {"L": (70, 10, 0, 20, 0), "R": (70, 10, 0, 20, 0)},
             "feet": {"L": (-12, 8, 0), "R": (12, 8, 0)}},
    "BED1": {"y": -50, "z": 70, "pitch": -90, "yaw": 90, "head": (10, 0), "arms": {"L": (5, 12, 0, 15, 0), "R": (5, 12, 0, 15, 0)},
             "legs": {"L": (0, 4, 5, 0), "R": (0, 4, 5, 0)}},
    "SEAT0": {"y": -47, "z": -22, "lean": 4, "arms": {"L": (35, 10, 0, 50, 0), "R": (35, 10, 0, 50, 0)},
              "legs": {"L": (88, 6, 88, 0), "R": (88, 6, 88, 0)}},
    "SEAT1": {"y": -47, "z": -22, "lean": -8, "head": (-5, 10), "arms": {"L": (20, 18, 0, 30, 0), "R": (20, 18, 0, 30, 0)},
              "legs": {"L": (80, 10, 60, 0), "R": (95, 6, 95, 0)}},
    "PRAY0": {"dy": 6, "lean": 10, "head": (25, 0), "arms": {"L": (60, -12, 0, 95, 0), "R": (60, -12, 0, 95, 0)}},
    "PRAY1": {"lean": -4, "head": (-25, 0), "arms": {"L": (150, 25, 0, 15, 0), "R": (150, 25, 0, 15, 0)}},
}
POSES.update(MOB_POSES)
# (scheme, its poses at states 0 and 1 or the scheme whose motions it plays, locks)
MOB_SCHEMES = [
    ("CHESTSMALL", ("CHEST0", "CHEST1"), True),
    ("CHESTBIG", "CHESTSMALL", True),
    ("LEVER", ("LEVER0", "LEVER1"), False),
    ("VWHEEL", ("WHEEL0", "WHEEL1"), False),
    ("DOOR", ("DOOR0", "DOOR1"), False),
    ("BEDLOW", ("BED0", "BED1"), False),
    ("BEDHIGH", "BEDLOW", False),
    ("CHAIR", ("SEAT0", "SEAT1"), False),
    ("BENCH", "CHAIR", False),
    ("IDOL", ("PRAY0", "PRAY1"), False),
]
MOB_FRAMES = {"in": 10, "change": 10, "lock": 8}
