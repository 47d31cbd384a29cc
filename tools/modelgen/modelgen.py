#!/usr/bin/env python3
"""modelgen: writes 3D Studio MAX ASCII exports from a parametric description.

    modelgen.py OUT_DIR            writes every fixture into OUT_DIR; a game
                                   data folder (one holding anims/) gets the
                                   project's own figure instead (humanoid.py,
                                   described by figure.py) and the usable
                                   objects' models (mobs.py)
    modelgen.py --check OUT_DIR    fails when writing would change a byte there
    modelgen.py --sized N T FILE   one export of N bones and about T triangles
    modelgen.py --figure NAME N V A F DIR
                                   a model script NAME.MDS with its hierarchy
                                   export (N bones, a soft skin of about V
                                   vertices) and A ani exports of F frames
    modelgen.py --tracks N F FILE  an ani export of N bones and F frames

The layout is the exporter's: tab indentation, one keyword a line, the face
line with its corner letters, smoothing group and material id.
"""
import math
import os
import sys


def num(v):
    return "%.4f" % v


def vec(v):
    return "\t".join(num(c) for c in v)


def header(first=0, last=0, version=200):
    return ("*3DSMAX_ASCIIEXPORT\t%d\n*COMMENT \"modelgen\"\n*SCENE {\n\t*SCENE_FILENAME \"modelgen.max\"\n"
            "\t*SCENE_FIRSTFRAME %d\n\t*SCENE_LASTFRAME %d\n\t*SCENE_FRAMESPEED 25\n\t*SCENE_TICKSPERFRAME 192\n}\n"
            % (version, first, last))


def materials(entries):
    s = "*MATERIAL_LIST {\n\t*MATERIAL_COUNT %d\n" % len(entries)
    for i, e in enumerate(entries):
        s += "\t*MATERIAL %d {\n" % i
        if isinstance(e, list):
            s += "\t\t*MATERIAL_NAME \"Multi%d\"\n\t\t*MATERIAL_CLASS \"Multi/Sub-Object\"\n\t\t*NUMSUBMTLS %d\n" % (i, len(e))
            for k, sub in enumerate(e):
                s += "\t\t*SUBMATERIAL %d {\n" % k + material_body(sub, "\t\t\t") + "\t\t}\n"
        else:
            s += material_body(e, "\t\t")
        s += "\t}\n"
    return s + "}\n"


def material_body(m, ind):
    name, rgb, bitmap = m
    s = ind + "*MATERIAL_NAME \"%s\"\n" % name + ind + "*MATERIAL_CLASS \"Standard\"\n"
    s += ind + "*MATERIAL_DIFFUSE %s\n" % vec(rgb)
    if bitmap:
        s += ind + "*MAP_DIFFUSE {\n" + ind + "\t*MAP_NAME \"Map\"\n" + ind + "\t*BITMAP \"%s\"\n" % bitmap
        s += ind + "\t*BITMAP_FILTER Pyramidal\n" + ind + "}\n"
    return s


def mesh(verts, faces, tverts=(), tfaces=(), opening="\t*MESH {\n", ind="\t"):
    s = opening + ind + "\t*TIMEVALUE 0\n"
    s += ind + "\t*MESH_NUMVERTEX %d\n" % len(verts) + ind + "\t*MESH_NUMFACES %d\n" % len(faces)
    s += ind + "\t*MESH_VERTEX_LIST {\n"
    s += "".join("\t\t\t*MESH_VERTEX %d\t%s\n" % (i, vec(v)) for i, v in enumerate(verts))
    s += ind + "\t}\n" + ind + "\t*MESH_FACE_LIST {\n"
    for i, (a, b, c, m) in enumerate(faces):
        s += ("\t\t\t*MESH_FACE %4d:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    1\t *MESH_SMOOTHING 1 \t*MESH_MTLID %d\n"
              % (i, a, b, c, m))
    s += ind + "\t}\n"
    if tverts:
        s += ind + "\t*MESH_NUMTVERTEX %d\n" % len(tverts) + ind + "\t*MESH_TVERTLIST {\n"
        s += "".join("\t\t\t*MESH_TVERT %d\t%s\n" % (i, vec(v)) for i, v in enumerate(tverts))
        s += ind + "\t}\n" + ind + "\t*MESH_NUMTVFACES %d\n" % len(tfaces) + ind + "\t*MESH_TFACELIST {\n"
        s += "".join("\t\t\t*MESH_TFACE %d\t%d\t%d\t%d\n" % (i, a, b, c) for i, (a, b, c) in enumerate(tfaces))
        s += ind + "\t}\n"
    return s + ind + "}\n"


def node(name, parent=None, pos=(0, 0, 0), axis=(0, 0, 0), angle=0.0, scale=(1, 1, 1), body="", ref=None, wire=None):
    s = "*GEOMOBJECT {\n\t*NODE_NAME \"%s\"\n" % name
    if parent:
        s += "\t*NODE_PARENT \"%s\"\n" % parent
    s += "\t*NODE_TM {\n\t\t*NODE_NAME \"%s\"\n" % name
    s += "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n"
    s += "\t\t*TM_ROW3 %s\n\t\t*TM_POS %s\n\t\t*TM_ROTAXIS %s\n\t\t*TM_ROTANGLE %s\n" % (vec(pos), vec(pos), vec(axis), num(angle))
    s += "\t\t*TM_SCALE %s\n\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000\n\t\t*TM_SCALEAXISANG 0.0000\n\t}\n" % vec(scale)
    if ref is not None:
        s += "\t*MATERIAL_REF %d\n" % ref
    if wire is not None:
        s += "\t*WIREFRAME_COLOR %s\n" % vec(wire)
    return s + body + "}\n"


def box(size, at=(0, 0, 0), mat=0):
    x, y, z = at
    h = size / 2.0
    verts = [(x + dx * h, y + dy * h, z + dz * h) for dx in (-1, 1) for dy in (-1, 1) for dz in (-1, 1)]
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    faces = []
    for q in quads:
        faces += [(q[0], q[1], q[2], mat), (q[0], q[2], q[3], mat)]
    tverts = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    tfaces = [(0, 1, 2), (0, 2, 3)] * 6
    return verts, faces, tverts, tfaces


def fixture_human():
    s = header(0, 40, 104)
    s += materials([("Skin", (1.0, 0.5, 0.0), "C:\\maps\\human\\skin.tga"),
                    [("Cloth", (0.2, 0.2, 0.8), "cloth.tga"), ("Leather", (0.5, 0.3, 0.1), None)]])
    s += node("Bip01", pos=(0, 0, 90))
    s += node("Bip01 Pelvis", "Bip01", pos=(0, 0, 90), axis=(0, 0, 1), angle=1.5708)
    s += node("Bip01 Spine 'FIXSUB'", "Bip01 Pelvis", pos=(0, 0, 100))
    s += node("Bip01 Head", "Bip01 Spine", pos=(0, 0, 160), body=mesh(*box(20, (0, 0, 160))))
    s += node("Bip01 Footsteps", "Bip01", pos=(0, 0, 0))
    s += node("ZM_Head", "Bip01 Head", pos=(0, 0, 160), ref=0, body=mesh(*box(20, (0, 0, 165))))
    s += node("ZM_Body", "Bip01 Pelvis", pos=(0, 0, 100), ref=1, body=mesh(*box(40, (0, 0, 110), 1)))
    s += node("ZS_RightHand", "Bip01 Spine", pos=(30, 0, 120), scale=(-2, 3, 0.5))
    s += node("Omni01", "Bip01", pos=(0, 100, 200))
    return s


def fixture_flag():
    frames = "".join(mesh(*box(5 + i), opening="\t\t*MESH {\n", ind="\t\t") for i in range(6))
    s = header(0, 5)
    s += node("ZM_Flag", pos=(0, 0, 0), wire=(0.5, 0.2, 1.0), body="\t*MESH_ANIMATION {\n" + frames + "\t}\n")
    return s


def fixture_skin():
    s = header(0, 0)
    s += materials([("Body", (0.8, 0.6, 0.5), "body.tga")])
    s += node("Bip01", pos=(0, 0, 50))
    s += node("ZS_Skin Body", "Bip01", pos=(0, 0, 50))
    s += node("ZM_Skin", "ZS_Skin Body", pos=(0, 0, 50), ref=0, body=mesh(*box(30, (0, 0, 50)), opening="\t*MESH_SOFTSKIN {\n"))
    return s + softskin_verts("ZM_SKIN", [[("Bip01", 0.75), ("ZS_Skin Body", 0.25)]] * 8)


def sized(bones, triangles):
    s = header(0, 0)
    s += materials([("Stone", (0.5, 0.5, 0.5), "stone.tga")])
    s += node("Bip01", pos=(0, 0, 0))
    per = max(1, triangles // 12 // bones)
    for b in range(1, bones):
        s += node("Bip01 Bone%d" % b, "Bip01" if b == 1 else "Bip01 Bone%d" % (b - 1), pos=(0, 0, b * 10))
    for b in range(1, bones):
        verts, faces, tverts, tfaces = [], [], [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], []
        for k in range(per):
            v, f, _, tf = box(4, (k * 5.0, 0, b * 10))
            base = len(verts)
            verts += v
            faces += [(a + base, c + base, d + base, m) for a, c, d, m in f]
            tfaces += tf
        s += node("ZM_Part%d" % b, "Bip01 Bone%d" % b, pos=(0, 0, b * 10), ref=0, body=mesh(verts, faces, tverts, tfaces))
    return s


def tm_animation(name, frames, pos_of, rot_of):
    """A transform track block: one position and one rotation sample a frame."""
    s = "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"%s\"\n\t\t*CONTROL_POS_TRACK {\n" % name
    s += "".join("\t\t\t*CONTROL_POS_SAMPLE %d\t%s\n" % (f * 160, vec(pos_of(f))) for f in range(frames))
    s += "\t\t}\n\t\t*CONTROL_ROT_TRACK {\n"
    for f in range(frames):
        axis, angle = rot_of(f)
        s += "\t\t\t*CONTROL_ROT_SAMPLE %d\t%s\t%s\n" % (f * 160, vec(axis), num(angle))
    return s + "\t\t}\n\t}\n"


def bone_name(b):
    return "Bip01" if b == 0 else "Bip01 Bone%d" % b


def bone_parent(b):
    return None if b == 0 else bone_name(b - 1)


BONE_STEP = 10.0


def skin(bones, verts):
    """A tube along the bone chain, eight vertices a ring; every vertex follows
    the bone of its ring and the ones beside it."""
    per_ring = 8
    rings = max(2, verts // per_ring)
    length = BONE_STEP * (bones - 1) if bones > 1 else BONE_STEP
    vs, faces = [], []
    for r in range(rings):
        z = length * r / (rings - 1)
        for k in range(per_ring):
            a = 2.0 * 3.141592653589793 * k / per_ring
            vs.append((round(4.0 * math.cos(a), 4), round(4.0 * math.sin(a), 4), round(z, 4)))
    for r in range(rings - 1):
        for k in range(per_ring):
            a, b = r * per_ring + k, r * per_ring + (k + 1) % per_ring
            c, d = a + per_ring, b + per_ring
            faces += [(a, b, d, 0), (a, d, c, 0)]
    links = []
    for i, v in enumerate(vs):
        t = v[2] / BONE_STEP
        b = min(bones - 1, int(t))
        f = t - b
        if bones == 1 or b == bones - 1:
            links.append([(bone_name(b), 1.0)])
        elif i % 3 == 0:
            links.append([(bone_name(b), round(1.0 - f * 0.5, 4)), (bone_name(b + 1), round(f * 0.5, 4))])
        else:
            w2 = round(f * 0.4, 4)
            w3 = 0.005 if i % 3 == 1 else 0.08
            links.append([(bone_name(b), round(1.0 - w2 - w3, 4)), (bone_name(b + 1), w2), (bone_name(max(0, b - 1)), w3)])
    return vs, faces, links


def softskin_verts(mesh_name, links):
    s = "*MESH_SOFTSKINVERTS {\n%s\n%d\n" % (mesh_name, len(links))
    for ls in links:
        s += "%d" % len(ls) + "".join("\t\"%s\"\t%s" % (n, num(w)) for n, w in ls) + "\n"
    return s + "}\n"


def figure_hierarchy(bones, verts):
    s = header(0, 0)
    s += materials([("Skin", (0.8, 0.6, 0.5), "skin.tga")])
    for b in range(bones):
        s += node(bone_name(b), bone_parent(b), pos=(0, 0, b * BONE_STEP))
    s += node("ZM_Hat", bone_name(bones - 1), pos=(0, 0, (bones - 1) * BONE_STEP), ref=0,
              body=mesh(*box(3, (0, 0, (bones - 1) * BONE_STEP + 2))))
    vs, faces, links = skin(bones, verts)
    s += node("ZM_Body", None, pos=(0, 0, 0), ref=0, body=mesh(vs, faces, opening="\t*MESH_SOFTSKIN {\n"))
    return s + softskin_verts("ZM_BODY", links)


def figure_ani(bones, frames, phase):
    s = header(0, frames - 1)
    for b in range(bones):
        def pos_of(f, b=b):
            return (0, round(f * 0.5 * phase, 4), b * BONE_STEP) if b == 0 else (0, 0, b * BONE_STEP)

        def rot_of(f, b=b):
            return ((1, 0, 0), round(0.02 * b * ((f + phase) % 7), 4))
        s += node(bone_name(b), bone_parent(b), pos=(0, 0, b * BONE_STEP),
                  body=tm_animation(bone_name(b), frames, pos_of, rot_of))
    return s


def figure(name, bones, verts, anis, frames):
    """The files of a generated model: name -> text."""
    files = {name + ".ASC": figure_hierarchy(bones, verts)}
    mds = "Model (\"%s\")\n{\n\tmeshAndTree (\"%s.ASC\")\n\taniEnum\n\t{\n" % (name, name)
    for a in range(anis):
        ani = "%s_ANI%d" % (name, a)
        files[ani + ".ASC"] = figure_ani(bones, frames, a + 1)
        mds += "\t\tani (\"S_ANI%d\" 1 \"S_ANI%d\" 0.1 0.1 M. \"%s.ASC\" F 0 %d)\n" % (a, a, ani, frames - 1)
        if a == 0:
            mds += "\t\t{\n\t\t\t*eventTag (%d \"DEF_HIT\" \"BIP01\")\n\t\t\t*eventSFX (%d \"STEP\")\n\t\t}\n" % (
                frames // 2, frames - 1)
    if anis > 1:
        mds += "\t\taniAlias (\"S_ALIAS\" 1 \"S_ANI0\" 0.1 0.1 M. \"S_ANI1\" R)\n"
    mds += "\t}\n}\n"
    files[name + ".MDS"] = mds
    return files


FIXTURES = {"human.asc": fixture_human, "flag.asc": fixture_flag, "skin.asc": fixture_skin}
for _name in figure("FIG", 5, 40, 3, 10):
    FIXTURES["fig/" + _name] = (lambda n: lambda: figure("FIG", 5, 40, 3, 10)[n])(_name)


def main(argv):
    if len(argv) == 8 and argv[1] == "--figure":
        for name, text in figure(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), int(argv[6])).items():
            with open(os.path.join(argv[7], name), "w", newline="\n") as f:
                f.write(text)
        return 0
    if len(argv) == 5 and argv[1] == "--tracks":
        with open(argv[4], "w", newline="\n") as f:
            f.write(figure_ani(int(argv[2]), int(argv[3]), 1))
        return 0
    if len(argv) == 5 and argv[1] == "--sized":
        with open(argv[4], "w", newline="\n") as f:
            f.write(sized(int(argv[2]), int(argv[3])))
        return 0
    check = len(argv) == 3 and argv[1] == "--check"
    if len(argv) != 2 and not check:
        sys.stderr.write(__doc__)
        return 2
    out = argv[-1]
    changed = []
    files = {name: make for name, make in FIXTURES.items()}
    if os.path.isdir(os.path.join(out, "anims")):
        # A game data folder gets the project's own figure (humanoid.py).
        # The usable objects' models beside it (mobs.py).
        import humanoid
        import mobs
        built = humanoid.build()
        built.update(mobs.build())
        files = {name: (lambda data=data: data) for name, data in built.items()}
    for name, make in sorted(files.items()):
        text = make()
        path = os.path.join(out, name)
        if check:
            try:
                with open(path, "rb" if isinstance(text, bytes) else "r", **({} if isinstance(text, bytes) else {"newline": ""})) as f:
                    if f.read() != text:
                        changed.append(name)
            except OSError:
                changed.append(name)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(text if isinstance(text, bytes) else text.encode())
    if changed:
        sys.stderr.write("modelgen: regenerating changes %s\n" % ", ".join(changed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
