"""mobs: the usable objects' models (chests, a lever, a wheel, a door, beds,
chairs, a bench and an idol) as exports and model scripts.

Every object is a few blocks on a bone chain: the root bone "BIP01" holds the
body, each moving part hangs on a bone of its own turning about its hinge.
"ZS_POS" helpers mark where a character stands to use it (facing the object
along +z unless turned). Each script has the object's rest "S_S0", its used
state "S_S1" and both transitions; chests add their lock animations. Engine
axes throughout (x right, y up, z forward; centimetres); the object's front
looks along -z, towards whoever uses it.

build() returns {path below the data folder: bytes}.
"""
import math

import humanoid as H
import modelgen as G

# Colours of the blocks.
WOOD = ("MOB_WOOD", (0.55, 0.36, 0.18))
DARK = ("MOB_DARKWOOD", (0.35, 0.22, 0.1))
IRON = ("MOB_IRON", (0.45, 0.45, 0.5))
STONE = ("MOB_STONE", (0.5, 0.5, 0.47))
CLOTH = ("MOB_CLOTH", (0.6, 0.15, 0.12))
GOLD = ("MOB_GOLD", (0.8, 0.65, 0.2))


def chest(width, height, depth, stand):
    w, d = width / 2.0, depth / 2.0
    return {
        "parts": [
            ("BIP01", None, (0, 0, 0), [((-w, 0, -d), (w, height, d), WOOD),
                                        ((-w - 1, height * 0.3, -d - 1), (w + 1, height * 0.4, d + 1), IRON)]),
            # The lid turns up about its back edge.
            ("BIP01 LID", "BIP01", (0, height, d), [((-w - 1, height, -d - 1), (w + 1, height + 12, d + 1), DARK),
                                                    ((-4, height - 6, -d - 2), (4, height + 6, -d), IRON)]),
        ],
        "positions": [("ZS_POS0", (0, 0, -d - stand), 0)],
        "states": [{}, {"BIP01 LID": ((1, 0, 0), 105)}],
        # Lock animations: the lid shakes in its closed place.
        "extra": [("T_S0_LOCK", [{}, {"BIP01 LID": ((1, 0, 0), 3)}, {}]),
                  ("T_S0_UNLOCK", [{}, {"BIP01 LID": ((1, 0, 0), 6)}, {}]),
                  ("T_S0_TRY", [{}, {"BIP01 LID": ((1, 0, 0), 2)}, {}, {"BIP01 LID": ((1, 0, 0), 2)}, {}])],
    }


def bed(length, height, width, posts):
    l, w = length / 2.0, width / 2.0
    blocks = [((-l, 0, -w), (l, height, w), WOOD), ((-l + 4, height, -w + 4), (l - 4, height + 8, w - 4), CLOTH),
              ((-l, 0, -w), (-l + 8, height + 30, w), DARK)]
    if posts:
        blocks += [((-l, 0, -w), (-l + 6, height + 80, -w + 6), DARK), ((-l, 0, w - 6), (-l + 6, height + 80, w), DARK)]
    return {
        # The blanket folds back on waking.
        "parts": [("BIP01", None, (0, 0, 0), blocks),
                  ("BIP01 BLANKET", "BIP01", (l - 4, height + 8, 0),
                   [((-l * 0.2, height + 8, -w + 2), (l - 4, height + 11, w - 2), CLOTH)])],
        "positions": [("ZS_POS0", (-l * 0.3, 0, -w - 40), 0), ("ZS_POS1", (l * 0.3, 0, -w - 40), 0)],
        "states": [{}, {"BIP01 BLANKET": ((0, 0, 1), 20)}],
    }


def seat(width, depth, height, back):
    w, d = width / 2.0, depth / 2.0
    blocks = [((-w, height - 5, -d), (w, height, d), WOOD)]
    for x in (-w, w - 5):
        for z in (-d, d - 5):
            blocks.append(((x, 0, z), (x + 5, height - 5, z + 5), DARK))
    if back:
        blocks.append(((-w, height, d - 5), (w, height + back, d), WOOD))
    # The seat gives a little under the sitter.
    return {
        "parts": [("BIP01", None, (0, 0, 0), blocks)],
        "positions": [("ZS_POS0", (0, 0, -d - 20), 180)],
        "states": [{}, {"BIP01": ((0, 0, 1), 0)}],
    }


MODELS = {
    "CHESTSMALL_OC": chest(80, 40, 50, 40),
    "CHESTBIG_OC": chest(120, 55, 70, 45),
    "LEVER_1_OC": {
        "parts": [("BIP01", None, (0, 0, 0), [((-15, 0, -15), (15, 20, 15), STONE)]),
                  ("BIP01 HANDLE", "BIP01", (0, 20, 0), [((-3, 20, -3), (3, 100, 3), DARK), ((-6, 92, -6), (6, 104, 6), IRON)])],
        "positions": [("ZS_POS0", (0, 0, -60), 0)],
        "states": [{"BIP01 HANDLE": ((1, 0, 0), 35)}, {"BIP01 HANDLE": ((1, 0, 0), -35)}],
    },
    "VWHEEL_1_OC": {
        "parts": [("BIP01", None, (0, 0, 0), [((-8, 0, -4), (8, 100, 12), STONE)]),
                  ("BIP01 WHEEL", "BIP01", (0, 100, -10),
                   [((-45, 96, -14), (45, 104, -6), DARK), ((-4, 55, -14), (4, 145, -6), DARK),
                    ((-45, 90, -16), (-37, 110, -4), WOOD), ((37, 90, -16), (45, 110, -4), WOOD),
                    ((-10, 137, -16), (10, 145, -4), WOOD), ((-10, 55, -16), (10, 63, -4), WOOD)])],
        "positions": [("ZS_POS0_DIST", (0, 0, -70), 0)],
        "states": [{}, {"BIP01 WHEEL": ((0, 0, 1), 90)}],
    },
    "DOOR_1_OC": {
        "parts": [("BIP01", None, (0, 0, 0), [((-60, 0, -5), (-50, 210, 5), STONE), ((50, 0, -5), (60, 210, 5), STONE),
                                              ((-60, 210, -5), (60, 220, 5), STONE)]),
                  ("BIP01 DOOR", "BIP01", (-50, 0, 0), [((-50, 0, -3), (50, 208, 3), WOOD), ((35, 95, -6), (42, 105, -3), IRON)])],
        "positions": [("ZS_POS0", (0, 0, -70), 0)],
        "states": [{}, {"BIP01 DOOR": ((0, 1, 0), -95)}],
    },
    "BEDLOW_OC": bed(200, 30, 90, False),
    "BEDHIGH_PSI": bed(200, 55, 100, True),
    "CHAIR_1_OC": seat(50, 50, 45, 55),
    "CHAIR_2_OC": seat(55, 55, 45, 70),
    "BENCH_1_OC": seat(160, 45, 45, 0),
    "IDOL_SLEEPER1_PC": {
        "parts": [("BIP01", None, (0, 0, 0), [((-40, 0, -40), (40, 30, 40), STONE), ((-20, 30, -15), (20, 160, 15), STONE)]),
                  # The offering bowl tips when prayed to.
                  ("BIP01 BOWL", "BIP01", (0, 60, -22), [((-14, 60, -36), (14, 66, -15), GOLD)])],
        "positions": [("ZS_POS0", (0, 0, -80), 0)],
        "states": [{}, {"BIP01 BOWL": ((1, 0, 0), 20)}],
    },
}
# Frames of a transition; the states hold one frame.
TRANSITION_FRAMES = 10


def part_mesh(blocks, materials):
    mb = H.MeshBuilder()
    ids = []
    for lo, hi, mat in blocks:
        first = len(mb.faces)
        mb.box(lo, hi, [], 0.5)
        ids += [materials.index(mat)] * (len(mb.faces) - first)
    faces = [(a, b, c, m) for (a, b, c, _), m in zip(mb.oriented(), ids)]
    tverts = [(0.5, 0.5, 0)]
    return G.mesh([H.to_file(v) for v in mb.verts], faces, tverts, [(0, 0, 0)] * len(faces))


def hierarchy(model):
    materials = []
    for _, _, _, blocks in model["parts"]:
        for _, _, mat in blocks:
            if mat not in materials:
                materials.append(mat)
    s = G.header(0, 0, 104)
    s += G.materials([[(name, rgb, None) for name, rgb in materials]])
    for bone, parent, pivot, _ in model["parts"]:
        s += G.node(bone, parent, pos=H.to_file(pivot))
    for name, at, yaw in model["positions"]:
        # The reader takes each node's scale signs through the axis
        # conversion, which turns every node's frame half round about the
        # vertical: the helper is written half a turn further, so that the
        # character placed on it faces as `yaw` says.
        turn = (yaw + 180) % 360
        s += G.node(name, "BIP01", pos=H.to_file(at), axis=(0, 0, 1) if turn else (0, 0, 0),
                    angle=round(math.radians(turn), 4)).replace("*GEOMOBJECT", "*HELPEROBJECT", 1)
    for bone, _, pivot, blocks in model["parts"]:
        s += G.node("ZM_" + bone.split(" ")[-1], bone, pos=H.to_file(pivot), ref=0, body=part_mesh(blocks, materials))
    return s


def frames_between(a, b, n):
    """n poses from state a to state b: each part's angle eased."""
    out = []
    for f in range(n):
        t = H.smooth(f / (n - 1)) if n > 1 else 0.0
        pose = {}
        for bone in set(a) | set(b):
            axis = (a.get(bone) or b.get(bone))[0]
            pose[bone] = (axis, (a.get(bone, (axis, 0))[1]) * (1 - t) + (b.get(bone, (axis, 0))[1]) * t)
        out.append(pose)
    return out


def ani_export(model, frames):
    s = G.header(0, len(frames) - 1, 104)
    for bone, parent, pivot, _ in model["parts"]:
        worlds = []
        for pose in frames:
            axis, angle = pose.get(bone, ((1, 0, 0), 0))
            worlds.append((H.rotation(axis, angle), pivot))
        s += G.node(bone, parent, pos=H.to_file(pivot), body=H.track(bone, worlds))
    return s


def model_files(name, model):
    s0, s1 = model["states"]
    anis = [("S_S0", [s0], "S_S0"), ("S_S1", [s1], "S_S1"),
            ("T_S0_2_S1", frames_between(s0, s1, TRANSITION_FRAMES), "S_S1"),
            ("T_S1_2_S0", frames_between(s1, s0, TRANSITION_FRAMES), "S_S0")]
    anis += [(ani, poses, "S_S0") for ani, poses in model.get("extra", [])]
    frames, rows = [], []
    for ani, poses, nxt in anis:
        rows.append("\t\tani (\"%s\" 1 \"%s\" 0.0 0.0 . \"%s_MOVES.ASC\" F %d %d)\n" % (
            ani, nxt, name, len(frames), len(frames) + len(poses) - 1))
        frames += poses
    mds = "Model (\"%s\")\n{\n\tmeshAndTree (\"%s.ASC\")\n\taniEnum\n\t{\n%s\t}\n}\n" % (name, name, "".join(rows))
    return {"anims/%s.ASC" % name: hierarchy(model), "anims/%s_MOVES.ASC" % name: ani_export(model, frames),
            "anims/%s.MDS" % name: mds}


def build():
    out = {}
    for name, model in MODELS.items():
        out.update({k: v.encode() for k, v in model_files(name, model).items()})
    return out
