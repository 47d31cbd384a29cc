"""humanoid: builds the project's own figure from tools/modelgen/figure.py.

build() returns {path below the data folder: bytes}: the hierarchy export
with its soft-skinned body and head, two body exports for the mesh library,
the animation exports by group, the model script, the morph script with its
reference and face exports, and the body and head textures.

Poses are solved into one rotation per bone (inverse kinematics for planted
feet), interpolated as quaternions and written as scene-space samples: every
animated bone gets a position and a rotation track, the exporter's layout.
"""
import math
import struct

import figure as F
import modelgen as G

# ----------------------------------------------------------------------------
#  Vectors, matrices (3 x 3, rows) and quaternions (x, y, z, w)
# ----------------------------------------------------------------------------


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def unit(a):
    n = length(a)
    return mul(a, 1.0 / n) if n > 1e-9 else (0.0, 0.0, 0.0)


def lerp(a, b, t):
    return a + (b - a) * t


def mmul(a, b):
    return tuple(tuple(sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)) for r in range(3))


def mvec(m, v):
    return tuple(m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2] for r in range(3))


def transpose(m):
    return tuple(tuple(m[c][r] for c in range(3)) for r in range(3))


IDENTITY = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))


def rotation(axis, degrees):
    """The engine's rotation about a unit axis (right-hand rule on its axes)."""
    x, y, z = axis
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    t = 1 - c
    return ((c + t * x * x, t * x * y - s * z, t * x * z + s * y),
            (t * x * y + s * z, c + t * y * y, t * y * z - s * x),
            (t * x * z - s * y, t * y * z + s * x, c + t * z * z))


def euler(pitch=0.0, yaw=0.0, roll=0.0):
    return mmul(rotation((0, 1, 0), yaw), mmul(rotation((1, 0, 0), pitch), rotation((0, 0, 1), roll)))


def basis(down, forward):
    """Rows: a bone's down axis, its forward axis orthogonalised, their cross."""
    d = unit(down)
    f = unit(sub(forward, mul(d, dot(forward, d))))
    return (d, f, cross(d, f))


def turn_between(b0, b1):
    """The rotation that carries basis b0 onto basis b1 (both as rows)."""
    return mmul(transpose(b1), b0)


def quat(m):
    tr = m[0][0] + m[1][1] + m[2][2]
    if tr > 0:
        s = math.sqrt(tr + 1.0) * 2
        q = ((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25 * s)
    elif m[0][0] > m[1][1] and m[0][0] > m[2][2]:
        s = math.sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2
        q = (0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s)
    elif m[1][1] > m[2][2]:
        s = math.sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2
        q = ((m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s)
    else:
        s = math.sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2
        q = ((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s)
    return q if q[3] >= 0 else tuple(-c for c in q)


def qmat(q):
    x, y, z, w = q
    return ((1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)),
            (2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)),
            (2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)))


def slerp(a, b, t):
    d = sum(p * q for p, q in zip(a, b))
    if d < 0:
        b, d = tuple(-c for c in b), -d
    if d > 0.9995:
        r = tuple(lerp(p, q, t) for p, q in zip(a, b))
    else:
        th = math.acos(d)
        sa, sb = math.sin((1 - t) * th) / math.sin(th), math.sin(t * th) / math.sin(th)
        r = tuple(p * sa + q * sb for p, q in zip(a, b))
    n = math.sqrt(sum(c * c for c in r))
    return tuple(c / n for c in r)


def axis_angle(m):
    x, y, z, w = quat(m)
    s = math.sqrt(max(0.0, 1 - w * w))
    if s < 1e-6:
        return (0.0, 0.0, 0.0), 0.0
    return (x / s, y / s, z / s), 2 * math.acos(max(-1.0, min(1.0, w)))


def smooth(t):
    return t * t * (3 - 2 * t)


def to_file(v):
    """Engine axes (x, y, z) to the export's axes, which the reader turns back."""
    return (-v[0], -v[2], v[1])


# ----------------------------------------------------------------------------
#  The skeleton
# ----------------------------------------------------------------------------
BIND = {n: tuple(float(c) for c in p) for n, _, p in F.BONES}
PARENT = {n: p for n, p, _ in F.BONES}
ORDER = [n for n, _, _ in F.BONES if n != "BIP01 FOOTSTEPS"]
ANIMATED = [n for n in ORDER if not n.endswith(" TOE")]
SIDE_X = {"L": -1, "R": 1}
THIGH = length(sub(BIND["BIP01 L SHIN"], BIND["BIP01 L LEG"]))
CALF = length(sub(BIND["BIP01 L FOOT"], BIND["BIP01 L SHIN"]))
ROOT_Y = BIND["BIP01"][1]


def sided(name, side):
    return name if name.startswith("BIP01") else "BIP01 %s %s" % (side, name)


def mirrored(p, side):
    return (SIDE_X[side] * abs(p[0]) if p[0] else 0.0, p[1], p[2])


def bone_end(name):
    for key, end in F.BONE_ENDS.items():
        if name == key or name.endswith(" " + key):
            return mirrored(end, name.split()[1]) if not key.startswith("BIP01") else end
    children = [c for c in ORDER if PARENT[c] == name]
    return BIND[children[0]] if children else BIND[name]


# ----------------------------------------------------------------------------
#  Poses: from the description's key pose to a rotation per bone
# ----------------------------------------------------------------------------
DEFAULT_POSE = {"x": 0, "y": 0, "z": 0, "yaw": 0, "pitch": 0, "roll": 0, "dy": 1, "lean": 0, "twist": 0,
                "head": (0, 0), "arms": F.ARMS_EASE, "feet": {"L": (-9, 8, 0), "R": (9, 8, 0)}}


class Frame:
    """A solved pose: root position, pelvis drop and a local rotation per bone."""

    def __init__(self, root, dy, rots):
        self.root, self.dy, self.rots = root, dy, rots

    def world(self):
        out = {}
        for name in ORDER:
            par = PARENT[name]
            rot = self.rots.get(name, (0.0, 0.0, 0.0, 1.0))
            if par is None:
                out[name] = (qmat(rot), self.root)
                continue
            pr, pp = out[par]
            offset = sub(BIND[name], BIND[par])
            if name == "BIP01 PELVIS":
                offset = add(offset, (0, -self.dy, 0))
            out[name] = (mmul(pr, qmat(rot)), add(pp, mvec(pr, offset)))
        return out


def mix(a, b, t):
    return Frame(tuple(lerp(p, q, t) for p, q in zip(a.root, b.root)), lerp(a.dy, b.dy, t),
                 {n: slerp(a.rots[n], b.rots[n], t) for n in a.rots})


def pose(**over):
    p = dict(DEFAULT_POSE)
    p.update(over)
    if "legs" in over:
        p.pop("feet", None)
    return p


def named(name, **over):
    p = dict(F.POSES[name])
    p.update(over)
    return pose(**p)


def solve(p, foot_pitch=None):
    root_rot = euler(p["pitch"], p["yaw"], p["roll"])
    rots = {"BIP01": root_rot, "BIP01 PELVIS": IDENTITY}
    half = (p["lean"] * 0.5, p["twist"] * 0.5)
    rots["BIP01 SPINE"] = rots["BIP01 CHEST"] = euler(half[0], half[1])
    rots["BIP01 NECK"] = rots["BIP01 HEAD"] = euler(p["head"][0] * 0.5, p["head"][1] * 0.5)
    for side, sx in SIDE_X.items():
        fwd, out, twist, elbow, wrist = p["arms"][side]
        rots[sided("SHOULDER", side)] = IDENTITY
        rots[sided("ARM", side)] = mmul(rotation((1, 0, 0), -fwd), mmul(rotation((0, 0, 1), sx * out),
                                                                      rotation((0, 1, 0), sx * twist)))
        rots[sided("FOREARM", side)] = rotation((1, 0, 0), -elbow)
        rots[sided("HAND", side)] = rotation((1, 0, 0), -wrist)
        if "legs" in p:
            lf, lo, knee, ankle = p["legs"][side]
            rots[sided("LEG", side)] = mmul(rotation((1, 0, 0), -lf), rotation((0, 0, 1), sx * lo))
            rots[sided("SHIN", side)] = rotation((1, 0, 0), knee)
            rots[sided("FOOT", side)] = rotation((1, 0, 0), -ankle)
    root = (p["x"], ROOT_Y + p["y"], p["z"])
    frame = Frame(root, p["dy"], {n: quat(m) for n, m in rots.items()})
    if "feet" in p:
        place_feet(frame, p, root_rot, foot_pitch or {})
    return frame


def place_feet(frame, p, root_rot, foot_pitch):
    """Two-bone inverse kinematics: each ankle on its target (relative to the
    root on the floor plane, turned with the root's yaw), the knee forward."""
    for side in ("L", "R"):
        for name in ("LEG", "SHIN", "FOOT"):
            frame.rots[sided(name, side)] = (0.0, 0.0, 0.0, 1.0)
    world = frame.world()
    yaw = rotation((0, 1, 0), p["yaw"])
    pelvis_rot = world["BIP01 PELVIS"][0]
    for side in ("L", "R"):
        leg, shin, foot = (sided(n, side) for n in ("LEG", "SHIN", "FOOT"))
        hip = world[leg][1]
        tx, ty, tz = p["feet"][side]
        off = mvec(yaw, (tx, 0, tz))
        target = (frame.root[0] + off[0], ty, frame.root[2] + off[2])
        d = sub(target, hip)
        dist = length(d)
        if dist > THIGH + CALF - 0.01:
            raise ValueError("foot out of reach: %s %.2f" % (side, dist))
        a = (THIGH * THIGH - CALF * CALF + dist * dist) / (2 * dist)
        h = math.sqrt(max(0.0, THIGH * THIGH - a * a))
        hint = mvec(pelvis_rot, (0, 0, 1))
        bend = unit(sub(hint, mul(unit(d), dot(hint, unit(d)))))
        knee = add(add(hip, mul(unit(d), a)), mul(bend, h))
        b0 = basis((0, -1, 0), (0, 0, 1))
        thigh_w = turn_between(b0, basis(sub(knee, hip), hint))
        calf_w = turn_between(b0, basis(sub(target, knee), hint))
        foot_w = mmul(yaw, rotation((1, 0, 0), -foot_pitch.get(side, 0.0)))
        frame.rots[leg] = quat(mmul(transpose(pelvis_rot), thigh_w))
        frame.rots[shin] = quat(mmul(transpose(thigh_w), calf_w))
        frame.rots[foot] = quat(mmul(transpose(calf_w), foot_w))


def breathe(p, n):
    """A stand: the key pose with a slow breath in the chest and arms."""
    out = []
    for f in range(n):
        s = math.sin(2 * math.pi * f / n)
        q = dict(p)
        q["lean"] = p["lean"] + 1.5 * s
        q["arms"] = {k: (a[0] + s, a[1] + 0.5 * s, a[2], a[3] + 2 * s, a[4]) for k, a in p["arms"].items()}
        out.append(solve(q))
    return out


def keys(points, n):
    """n frames through key frames [(share of the ani, Frame)], eased."""
    out = []
    for f in range(n):
        t = f / (n - 1) if n > 1 else 0.0
        for (t0, a), (t1, b) in zip(points, points[1:]):
            if t <= t1 or (t1, b) == points[-1]:
                out.append(mix(a, b, smooth(max(0.0, min(1.0, (t - t0) / (t1 - t0 or 1))))))
                break
    return out


def moved(frame, dx=0.0, dy=0.0, dz=0.0):
    return Frame(add(frame.root, (dx, dy, dz)), frame.dy, frame.rots)


def gait(g, name):
    """A looping stride: planted feet slide back under the moving root, swung
    feet arc forward; contact frames are where each foot lands."""
    n, v, s = g["frames"], g["speed"], g["stance"]
    period = n / F.FPS
    half = v * s * period / 2
    frames, contacts = [], []
    for f in range(n):
        t = f / F.FPS
        feet, pitch = {}, {}
        for side, offset in (("L", 0.0), ("R", 0.5)):
            phase = (f / n - offset) % 1.0
            if phase < s:
                z, y = half - v * phase * period, 8.0
                if abs(phase) < 1e-9:
                    contacts.append((f, side))
            else:
                u = (phase - s) / (1 - s)
                z, y = lerp(-half, half, smooth(u)), 8.0 + g["lift"] * math.sin(math.pi * u)
                pitch[side] = 15 * math.sin(math.pi * u)
            feet[side] = (SIDE_X[side] * 9.0, y, z)
        c = math.cos(2 * math.pi * f / n)
        arm = g["arms"]
        p = pose(z=v * t, dy=g["drop"] + g["bob"] * math.cos(4 * math.pi * f / n), lean=g["lean"], twist=5 * c,
                 arms={"L": (-arm * c, 8, 0, 20 + arm * 0.6, 0), "R": (arm * c, 8, 0, 20 + arm * 0.6, 0)}, feet=feet)
        frames.append(solve(p, pitch))
    return frames, contacts


# ----------------------------------------------------------------------------
#  The animation table: own motions in group files, aliases and the comb
# ----------------------------------------------------------------------------
class Ani:
    def __init__(self, name, kind, layer, next_ani, flags, group=None, frames=None, target=None, direction="F",
                 events=(), spd=None, blend=(0.1, 0.1)):
        self.name, self.kind, self.layer, self.next = name, kind, layer, next_ani
        self.flags, self.group, self.frames, self.target = flags, group, frames, target
        self.direction, self.events, self.spd, self.blend = direction, list(events), spd, blend
        self.first = 0
        self.only = None                                        # a creature's own row: its name


class Table:
    def __init__(self):
        self.anis = []
        self.names = set()
        self.mob_names = set()                                  # the rows of using objects

    def own(self, name, group, frames, flags, layer=1, next_ani=None, events=(), spd=None, blend=(0.1, 0.1)):
        self._add(Ani(name, "ani", layer, self._next(name, next_ani), flags, group, frames, events=events, spd=spd,
                      blend=blend))

    def alias(self, name, target, flags, layer=1, next_ani=None, direction="F"):
        # A transition that plays a stand's frames is no stand: flagged idle,
        # a model far from the camera would never play it to its end.
        if name.startswith("T_"):
            flags = flags.replace("I", "")
        self._add(Ani(name, "alias", layer, self._next(name, next_ani), flags, target=target, direction=direction))

    def _add(self, ani):
        if ani.name in self.names:
            raise ValueError("twice: " + ani.name)
        self.names.add(ani.name)
        self.anis.append(ani)

    @staticmethod
    def _next(name, given):
        if given is not None:
            return given
        if name.startswith("S_"):
            return name
        if "_2_" in name:
            to = name.split("_2_")[1]
            return "S_RUN" if to == "STAND" else "S_" + to
        return "S_RUN"


def step_events(first, contacts):
    return ["*eventSFXGrnd (%d \"STEP\")" % (first + f) for f, _ in contacts]


def landing_events(frame):
    return ["*eventSFXGrnd (%d \"STEP\")" % frame,
            "*eventPFX (%d 1 \"PFX_DUST\" \"BIP01 L FOOT\")" % frame,
            "*eventPFX (%d 2 \"PFX_DUST\" \"BIP01 R FOOT\")" % frame]


def build_table():
    t = Table()
    fr = F.FRAMES
    stand = solve(pose())

    # Stands: the key pose breathing, played slowly.
    def own_stand(name, group, p):
        t.own(name, group, breathe(p, fr["stand"]), "MI", spd=F.STAND_FPS)

    stands = {"": named("STAND"), "SNEAK": named("SNEAK"), "FIST": named("FIST"), "1H": named("1H")}
    own_stand("S_RUN", "move", stands[""])
    own_stand("S_SNEAK", "move", stands["SNEAK"])
    own_stand("S_FISTRUN", "fight", stands["FIST"])
    own_stand("S_1HRUN", "fight", stands["1H"])
    for w in F.MAGIC_MODES:
        own_stand("S_%sRUN" % w, "fight", named(w))

    # Cycles, their starts and stops, sidesteps and turns.
    cycles = {}
    for word in ("RUN", "WALK", "SNEAK", "WALKW"):
        frames, contacts = gait(F.GAITS[word], word)
        cycles[word] = frames
        t.own("S_%sL" % word, "move", frames, "M", events=[(f, "STEP") for f, _ in contacts])
    v = {w: F.GAITS[w]["speed"] / F.FPS for w in F.GAITS}
    for word, still in (("RUN", stand), ("WALK", stand), ("SNEAK", solve(stands["SNEAK"]))):
        n = fr["start"]
        first = cycles[word][0]
        go = [mix(still, moved(first, 0, 0, -first.root[2]), smooth(f / (n - 1))) for f in range(n)]
        go = [moved(g, 0, 0, v[word] * f * f / (2 * (n - 1))) for f, g in enumerate(go)]
        t.own("T_%s_2_%sL" % (word, word), "move", go, "M")
        halt = [mix(moved(first, 0, 0, -first.root[2]), still, smooth(f / (n - 1))) for f in range(n)]
        halt = [moved(h, 0, 0, v[word] * (f - f * f / (2 * (n - 1)))) for f, h in enumerate(halt)]
        t.own("T_%sL_2_%s" % (word, word), "move", halt, "M", events=[(0, "STEP")])
    for side, sign in (("L", -1), ("R", 1)):
        n = fr["turn"]
        turn = []
        for f in range(n):
            lift = 6 * math.sin(math.pi * 2 * f / (n - 1)) if f < n - 1 else 0
            feet = {"L": (-9, 8 + max(0, lift), 0), "R": (9, 8 + max(0, -lift), 0)}
            turn.append(solve(pose(yaw=sign * F.TURN_DEGREES * f / (n - 1), feet=feet)))
        t.own("T_RUNTURN" + side, "move", turn, "R", layer=20, next_ani="")
        n = fr["strafe"]
        strafe = []
        for f in range(n):
            u = f / (n - 1)
            lead, trail = sign * (9 + F.STRAFE_DISTANCE * smooth(min(1, u * 1.6))), \
                sign * (-9 + F.STRAFE_DISTANCE * smooth(max(0, u * 1.6 - 0.6)))
            x = sign * F.STRAFE_DISTANCE * u
            lead_y = 8 + 6 * math.sin(math.pi * min(1, u * 1.6))
            trail_y = 8 + 6 * math.sin(math.pi * max(0, min(1, u * 1.6 - 0.6)))
            feet = {"R": (lead - x, lead_y, 0), "L": (trail - x, trail_y, 0)} if sign > 0 else \
                {"L": (lead - x, lead_y, 0), "R": (trail - x, trail_y, 0)}
            strafe.append(solve(pose(x=x, dy=4, feet=feet)))
        t.own("T_RUNSTRAFE" + side, "move", strafe, "M", layer=20, next_ani="")
    sneak_to = keys([(0, stand), (1, solve(stands["SNEAK"]))], fr["mode"])
    t.own("T_RUN_2_SNEAK", "move", sneak_to, "M")

    # Weapon modes 0, 1 and 3 share the motions: the other stems are aliases.
    for w in ("", "FIST", "1H") + F.MAGIC_MODES:
        weapon_stems(t, w)

    # Water: the wading stride and its fourteen rows, and the switches into it.
    for word in ("RUN", "WALK", "SNEAK"):
        t.alias("T_%sL_2_WALKWL" % word, "S_WALKWL", "M", next_ani="S_WALKWL")
        t.alias("T_%sL_2_WALKWBL" % word, "S_WALKWL", "M", next_ani="S_WALKWBL", direction="R")
    t.alias("T_WALKWL_2_RUNL", "S_WALKWL", "M", next_ani="S_RUNL")
    t.alias("T_WALKWBL_2_RUNBL", "S_WALKWL", "M", next_ani="S_RUNBL", direction="R")
    for name, target, direction in (("T_WALK_2_WALKWL", "T_WALK_2_WALKL", "F"), ("T_WALKWL_2_WALK", "T_WALKL_2_WALK", "F"),
                                    ("T_WALKWL_2_WALKWR", "S_WALKWL", "F"), ("T_WALKWR_2_WALKWL", "S_WALKWL", "F"),
                                    ("S_WALKWR", "S_WALKWL", "F"), ("T_WALKWR_2_WALK", "T_WALKL_2_WALK", "F"),
                                    ("T_WALK_2_WALKWBL", "T_WALKL_2_WALK", "R"), ("T_WALKWBL_2_WALK", "T_WALK_2_WALKL", "R"),
                                    ("S_WALKWBL", "S_WALKWL", "R"), ("T_WALKWBL_2_WALKWBR", "S_WALKWL", "R"),
                                    ("T_WALKWBR_2_WALKWBL", "S_WALKWL", "R"), ("S_WALKWBR", "S_WALKWL", "R"),
                                    ("T_WALKWBR_2_WALK", "T_WALK_2_WALKL", "R")):
        t.alias(name, target, "M", next_ani="S_WALK" if name.endswith("_2_WALK") else None, direction=direction)
    for name, target in (("T_WALKWTURNL", "T_RUNTURNL"), ("T_WALKWTURNR", "T_RUNTURNR")):
        t.alias(name, target, "R", 20, "")
    for name, target in (("T_WALKWSTRAFEL", "T_RUNSTRAFEL"), ("T_WALKWSTRAFER", "T_RUNSTRAFER")):
        t.alias(name, target, "M", 20, "")

    jumps_falls(t, stand)
    swim(t, cycles)
    fight(t, stand, stands)
    magic(t, stand, stands)
    items_and_death(t, stand)
    look(t)
    moods(t, stand)
    item_commands(t, stand)
    ranged(t, stand)
    critters(t)
    mob_uses(t, stand)
    return t


def weapon_stems(t, w):
    """Weapon modes share the motions of modes 0, 1 and 3: a mode's walk stems
    are aliases."""
    for word in ("RUN", "WALK", "SNEAK"):
        stem = w + word
        base = {"RUN": "RUN", "WALK": "WALK", "SNEAK": "SNEAK"}[word]
        cyc, cycle_stand = "S_%sL" % base, "S_" + (w + "RUN" if w and word != "SNEAK" else
                                                 ("SNEAK" if word == "SNEAK" else "RUN"))
        names = {
            "S_%s" % stem: ("alias", cycle_stand, "MI", "F"),
            "T_%s_2_%sL" % (stem, stem): ("own", "T_%s_2_%sL" % (base, base), "M", "F"),
            "T_%sL_2_%s" % (stem, stem): ("own", "T_%sL_2_%s" % (base, base), "M", "F"),
            "S_%sL" % stem: ("own", cyc, "M", "F"),
            "T_%sL_2_%sR" % (stem, stem): ("alias", cyc, "M", "F"),
            "T_%sR_2_%sL" % (stem, stem): ("alias", cyc, "M", "F"),
            "S_%sR" % stem: ("alias", cyc, "M", "F"),
            "T_%sR_2_%s" % (stem, stem): ("alias", "T_%sL_2_%s" % (base, base), "M", "F"),
            "T_%sTURNL" % stem: ("alias", "T_RUNTURNL", "R", "F"),
            "T_%sTURNR" % stem: ("alias", "T_RUNTURNR", "R", "F"),
            "T_%sSTRAFEL" % stem: ("alias", "T_RUNSTRAFEL", "M", "F"),
            "T_%sSTRAFER" % stem: ("alias", "T_RUNSTRAFER", "M", "F"),
            "T_%s_2_%sBL" % (stem, stem): ("alias", "T_%sL_2_%s" % (base, base), "M", "R"),
            "T_%sBL_2_%s" % (stem, stem): ("alias", "T_%s_2_%sL" % (base, base), "M", "R"),
            "S_%sBL" % stem: ("alias", cyc, "M", "R"),
            "T_%sBL_2_%sBR" % (stem, stem): ("alias", cyc, "M", "R"),
            "T_%sBR_2_%sBL" % (stem, stem): ("alias", cyc, "M", "R"),
            "S_%sBR" % stem: ("alias", cyc, "M", "R"),
            "T_%sBR_2_%s" % (stem, stem): ("alias", "T_%s_2_%sL" % (base, base), "M", "R"),
        }
        for name, (kind, target, flags, direction) in names.items():
            if name in t.names:
                continue
            if kind == "own" and name == target:
                continue
            layer = 20 if "TURN" in name or "STRAFE" in name else 1
            nxt = "" if layer == 20 else None
            t.alias(name, target, flags, layer, nxt, direction)
    t.alias("T_%sJUMPB" % w, "T_JUMPB", "M") if w else None
    if w:
        t.alias("T_%sRUNL_2_JUMP" % w, "T_RUNL_2_JUMP", "M")
        t.alias("T_JUMP_2_%sRUNL" % w, "T_JUMP_2_RUNL", "M")
    t.alias("T_%sRUNR_2_JUMP" % w, "T_RUNL_2_JUMP", "M")
    t.alias("T_%sRUN_2_%sWALK" % (w, w), "S_" + (w + "RUN" if w else "RUN"), "MI", next_ani="S_%sWALK" % w)
    t.alias("T_%sWALK_2_%sRUN" % (w, w), "S_" + (w + "RUN" if w else "RUN"), "MI", next_ani="S_%sRUN" % w)
    if w:
        t.alias("T_%sRUN_2_%sSNEAK" % (w, w), "T_RUN_2_SNEAK", "M", next_ani="S_%sSNEAK" % w)
    t.alias("T_%sSNEAK_2_%sRUN" % (w, w), "T_RUN_2_SNEAK", "M", next_ani="S_%sRUN" % w, direction="R")
    for word, stem in (("RUN", w + "RUN"), ("WALK", w + "WALK"), ("SNEAK", w + "SNEAK")):
        if (w, word) != ("", "RUN"):
            t.alias("T_%s_2_IAIM" % stem, "T_RUN_2_IAIM", "M")
        t.alias("T_IAIM_2_%s" % stem, "T_RUN_2_IAIM", "M", direction="R")


# ----------------------------------------------------------------------------
#  The item commands' rows: things in hand, a carried object, the torch, the
#  potion, seats, the head trick; the bow and crossbow; the creatures' rows
# ----------------------------------------------------------------------------
def item_commands(t, stand):
    fr, fi = F.FRAMES, F.ITEM_FRAMES
    P = {k: solve(named(k)) for k in ("IAIM", "IDROP", "IGET", "ITHROW", "IHEAD", "OCARRY", "OAIM", "OGET", "ODROP",
                                        "OTHROW", "TORCH", "DRINK", "SITF", "LEAN", "FIST")}
    # Items from and back to the stand.
    t.own("T_STAND_2_IGET", "item", keys([(0, stand), (1, P["IGET"])], fr["item"] + 2), "M", next_ani="S_IGET")
    t.alias("T_IGET_2_STAND", "T_STAND_2_IGET", "M", direction="R")
    t.alias("T_STAND_2_IAIM", "T_RUN_2_IAIM", "M")
    t.alias("T_IAIM_2_STAND", "T_RUN_2_IAIM", "M", direction="R")
    for word in ("IDROP", "ITHROW"):
        t.own("T_%s_2_STAND" % word, "item", keys([(0, P[word]), (1, stand)], fr["item"]), "M")
    # A head taken up between the hands and set on the own head.
    t.own("T_IGET_2_IHEAD", "item", keys([(0, P["IGET"]), (0.5, P["IAIM"]), (1, P["IHEAD"])], fi["head"]), "M")
    t.own("S_IHEAD", "item", breathe(named("IHEAD"), fr["dropped"]), "MI")
    t.own("T_IHEAD_2_FISTRUN", "item", keys([(0, P["IHEAD"]), (1, P["FIST"])], fi["head"]), "M")
    # A carried object: taken up, held, walked with, put down or thrown.
    n = fi["object"]
    t.own("T_STAND_2_OGET", "item", keys([(0, stand), (1, P["OGET"])], n), "M")
    t.own("S_OGET", "item", breathe(named("OGET"), fr["dropped"]), "MI")
    t.own("T_OGET_2_OSTAND", "item", keys([(0, P["OGET"]), (1, P["OCARRY"])], n), "M")
    t.own("S_OSTAND", "item", breathe(named("OCARRY"), fr["stand"]), "MI", spd=F.STAND_FPS)
    t.own("T_OSTAND_2_OAIM", "item", keys([(0, P["OCARRY"]), (1, P["OAIM"])], n), "M")
    t.alias("T_OAIM_2_OSTAND", "T_OSTAND_2_OAIM", "M", direction="R")
    t.own("S_OAIM", "item", breathe(named("OAIM"), fr["dropped"]), "MI")
    for word in ("ODROP", "OTHROW"):
        t.own("T_OAIM_2_" + word, "item", keys([(0, P["OAIM"]), (1, P[word])], n), "M")
        t.own("S_" + word, "item", breathe(named(word), fr["dropped"]), "MI")
        t.alias("T_%s_2_OAIM" % word, "T_OAIM_2_" + word, "M", direction="R")
        t.own("T_%s_2_STAND" % word, "item", keys([(0, P[word]), (1, stand)], n), "M")
    for side, direction in (("", "F"), ("B", "R")):
        l, r = "S_OWALK%sL" % side, "S_OWALK%sR" % side
        t.alias("T_OSTAND_2_OWALK%sL" % side, "T_WALK_2_WALKL", "M", next_ani=l, direction=direction)
        t.alias(l, "S_WALKL", "M", direction=direction)
        t.alias("T_OWALK%sL_2_OSTAND" % side, "T_WALKL_2_WALK", "M", next_ani="S_OSTAND", direction=direction)
        t.alias("T_OWALK%sL_2_OWALK%sR" % (side, side), "S_WALKL", "M", next_ani=r, direction=direction)
        t.alias("T_OWALK%sR_2_OWALK%sL" % (side, side), "S_WALKL", "M", next_ani=l, direction=direction)
        t.alias(r, "S_WALKL", "M", direction=direction)
        t.alias("T_OWALK%sR_2_OSTAND" % side, "T_WALKL_2_WALK", "M", next_ani="S_OSTAND", direction=direction)
    for side in ("L", "R"):
        t.alias("T_OTURN" + side, "T_RUNTURN" + side, "R", 20, "")
        t.alias("T_OSTRAFE" + side, "T_RUNSTRAFE" + side, "M", 20, "")
    # The torch: the left arm alone, over whatever the rest of the body does.
    t.own("T_STAND_2_TORCH", "torch", keys([(0, stand), (1, P["TORCH"])], fi["torch"]), "M", layer=10)
    t.own("S_TORCH", "torch", breathe(named("TORCH"), fr["stand"]), "MI", layer=10, spd=F.STAND_FPS)
    t.alias("T_TORCH_2_STAND", "T_STAND_2_TORCH", "M", layer=10, next_ani="", direction="R")
    # The potion: to the mouth, held while it is drunk, back down.
    t.own("T_DRINKPOTION", "item", keys([(0, stand), (0.25, P["DRINK"]), (0.75, P["DRINK"]), (1, stand)], fi["drink"]),
          "M", next_ani="S_RUN")
    # Seats and walls.
    for word in ("SITF", "LEAN"):
        t.own("T_STAND_2_" + word, "item", keys([(0, stand), (1, P[word])], fi["seat"]), "M")
        t.own("S_" + word, "item", breathe(named(word), fr["stand"]), "MI", spd=F.STAND_FPS)
        t.alias("T_%s_2_STAND" % word, "T_STAND_2_" + word, "M", direction="R")


def ranged(t, stand):
    """The bow and crossbow modes: drawn from their slot into the hand that
    holds them (the missile put on at the end, taken off when put away), the
    walk stems, the aim, the shot and the reload that puts the next missile on."""
    fr, fi = F.FRAMES, F.ITEM_FRAMES
    for w in F.RANGED_MODES:
        slot, hand, missile = F.RANGED[w]
        held, aim, shot = solve(named(w)), solve(named(w + "AIM")), solve(named(w + "SHOOT"))
        t.own("S_%sRUN" % w, "item", breathe(named(w), fr["stand"]), "MI", spd=F.STAND_FPS)
        n, mid = fr["draw"], fr["draw"] // 2
        reach = solve(pose(twist=-20 if hand == "ZS_LEFTHAND" else 20, arms={"L": (-20, 20, 0, 90, 0), "R": (-20, 20, 0, 90, 0)}))
        t.own("T_RUN_2_" + w, "item", keys([(0, stand), (0.5, reach), (1, held)], n), "M",
              events=["*eventTag (%%d \"DEF_SWAPMESH\" \"%s\" \"%s\")|%d" % (slot, hand, mid),
                      "*eventTag (%%d \"DEF_PLACE_%s\")|%d" % (missile, n - 1)])
        t.own("T_%s_2_RUN" % w, "item", keys([(0, held), (0.5, reach), (1, stand)], n), "M",
              events=["*eventTag (%%d \"DEF_REMOVE_%s\")|%d" % (missile, 1),
                      "*eventTag (%%d \"DEF_SWAPMESH\" \"%s\" \"%s\")|%d" % (hand, slot, mid)])
        t.alias("S_" + w, "S_%sRUN" % w, "MI")
        t.alias("T_%s_2_%sRUN" % (w, w), "S_%sRUN" % w, "MI")
        t.alias("T_%sRUN_2_%s" % (w, w), "S_%sRUN" % w, "MI")
        weapon_stems(t, w)
        t.own("T_%sWALK_2_%sAIM" % (w, w), "item", keys([(0, held), (1, aim)], fr["aimto"]), "M")
        t.alias("T_%sWALKL_2_%sAIM" % (w, w), "T_%sWALK_2_%sAIM" % (w, w), "M")
        t.alias("T_%sWALKR_2_%sAIM" % (w, w), "T_%sWALK_2_%sAIM" % (w, w), "M")
        t.own("S_%sAIM" % w, "item", breathe(named(w + "AIM"), fr["stand"]), "MI", spd=F.STAND_FPS)
        t.alias("T_%sAIM_2_%sWALK" % (w, w), "T_%sWALK_2_%sAIM" % (w, w), "M", direction="R")
        t.own("T_%sAIM_2_%sSHOOT" % (w, w), "item", keys([(0, aim), (1, shot)], fi["shoot"]), "M")
        t.own("S_%sSHOOT" % w, "item", breathe(named(w + "SHOOT"), fr["dropped"]), "MI")
        n = fi["reload"]
        t.own("T_%sRELOAD" % w, "item", keys([(0, shot), (0.4, held), (1, aim)], n), "M", next_ani="S_%sAIM" % w,
              events=["*eventTag (%%d \"DEF_PLACE_%s\")|%d" % (missile, n // 2)])
        # The talent levels and the talented stem play the same.
        for level in ("1", "2", "3"):
            t.alias("T_%sRELOAD%s" % (w, level), "T_%sRELOAD" % w, "M", next_ani="S_%sAIM" % w)
        t.alias("T_%sTAIM_2_%sTSHOOT" % (w, w), "T_%sAIM_2_%sSHOOT" % (w, w), "M", next_ani="S_%sTSHOOT" % w)
        t.alias("S_%sTSHOOT" % w, "S_%sSHOOT" % w, "MI")
        for level in ("", "1", "2", "3"):
            t.alias("T_%sTRELOAD%s" % (w, level), "T_%sRELOAD" % w, "M", next_ani="S_%sAIM" % w)


def critters(t):
    """The creatures' own rows: each a sequence of key poses spread over its
    frames, a single pose breathing."""
    for name, c in F.CRITTERS.items():
        for row, poses, n, nxt in c["rows"]:
            if len(poses) == 1:
                frames = breathe(named(poses[0]), n)
            else:
                frames = keys([(k / (len(poses) - 1), solve(named(p))) for k, p in enumerate(poses)], n)
            t.own(row, "creature", frames, "MI" if row.startswith("S_") else "M", next_ani=nxt)
            t.anis[-1].only = name
            t.names.discard(row)                                # another creature may have it too


def jumps_falls(t, stand):
    fr = F.FRAMES
    P = {k: solve(named(k)) for k in ("JUMPSTAND", "JUMP", "JUMPUP", "JUMPUPLOW", "JUMPUPMID", "HANG", "FALL", "FALLB",
                                      "FALLDN", "FALLEN", "FALLENB", "STUMBLE", "STUMBLEB", "OOPS")}
    run0 = moved(gait(F.GAITS["RUN"], "RUN")[0][0], 0, 0, 0)
    run_v = F.GAITS["RUN"]["speed"] / F.FPS

    def travel(frames, dz):
        n = len(frames)
        return [moved(f, 0, 0, dz * i / (n - 1)) for i, f in enumerate(frames)]

    t.own("T_STAND_2_JUMPSTAND", "jump", keys([(0, stand), (1, P["JUMPSTAND"])], 6), "M")
    t.own("S_JUMPSTAND", "jump", breathe(named("JUMPSTAND"), 2), "MI")
    t.alias("T_JUMPSTAND_2_STAND", "T_STAND_2_JUMPSTAND", "M", direction="R")
    t.own("T_JUMPSTAND_2_JUMP", "jump", travel(keys([(0, P["JUMPSTAND"]), (1, P["JUMP"])], fr["jump"]), 40), "M")
    t.own("S_JUMP", "jump", keys([(0, P["JUMP"]), (0.5, moved(P["JUMP"], 0, 0, 0)), (1, P["JUMP"])], fr["fly"]), "MF")
    land = keys([(0, P["JUMP"]), (0.4, P["JUMPSTAND"]), (1, stand)], fr["land"])
    t.own("T_JUMP_2_STAND", "jump", travel(land, 30), "M", events=[(3, "LAND")])
    t.own("T_JUMPSTAND_2_JUMPUP", "jump", keys([(0, P["JUMPSTAND"]), (1, P["JUMPUP"])], fr["jump"]), "M")
    t.own("S_JUMPUP", "jump", breathe(named("JUMPUP"), 6), "MF")
    t.own("T_JUMPUP_2_FALLDN", "jump", keys([(0, P["JUMPUP"]), (1, P["FALLDN"])], 6), "MF")
    t.own("T_JUMP_2_FALLDN", "jump", keys([(0, P["JUMP"]), (1, P["FALLDN"])], 6), "MF")
    for word, rise in (("LOW", 55), ("MID", 110)):
        up = P["JUMPUP" + word]
        t.own("T_JUMPSTAND_2_JUMPUP" + word, "jump", keys([(0, P["JUMPSTAND"]), (1, up)], 6), "M")
        climb = [mix(up, moved(up, 0, 8, 4), 0.5 - 0.5 * math.cos(2 * math.pi * f / 8)) for f in range(8)]
        t.own("S_JUMPUP" + word, "jump", climb, "M")
        top = moved(stand, 0, rise, 30)
        t.own("T_JUMPUP%s_2_STAND" % word, "jump", keys([(0, up), (0.6, moved(P["JUMPSTAND"], 0, rise, 25)), (1, top)],
                                                        fr["climb"]), "M", events=[(fr["climb"] - 1, "STEP")])
    t.own("S_HANG", "jump", breathe(named("HANG"), fr["hang"]), "MI")
    t.own("T_JUMPUP_2_HANG", "jump", keys([(0, P["JUMPUP"]), (1, P["HANG"])], 6), "M")
    t.alias("T_STAND_2_HANG", "T_JUMPUP_2_HANG", "M")
    t.alias("T_SWIM_2_HANG", "T_JUMPUP_2_HANG", "M")
    t.own("T_HANG_2_STAND", "jump", keys([(0, P["HANG"]), (0.5, moved(P["JUMPUPMID"], 0, 60, 10)),
                                          (1, moved(stand, 0, 100, 30))], fr["climb"]), "M")
    t.own("T_HANG_2_FALLDN", "jump", keys([(0, P["HANG"]), (1, P["FALLDN"])], 6), "MF")
    t.own("T_RUNL_2_JUMP", "jump", [moved(f, 0, 0, run_v * i) for i, f in
                                    enumerate(keys([(0, run0), (1, P["JUMP"])], 6))], "M")
    t.own("T_JUMP_2_RUNL", "jump", [moved(f, 0, 0, run_v * i) for i, f in
                                    enumerate(keys([(0, P["JUMP"]), (1, run0)], 6))], "M", events=[(2, "LAND")])
    back = keys([(0, stand), (0.25, P["JUMPSTAND"]), (0.5, moved(P["JUMPUP"], 0, -20, -30)),
                 (0.8, moved(P["JUMPSTAND"], 0, 0, -60)), (1, moved(stand, 0, 0, -60))], 10)
    t.own("T_JUMPB", "jump", back, "M", events=[(8, "LAND")])

    t.own("S_FALLDN", "fall", keys([(0, P["FALLDN"]), (0.5, solve(named("FALLDN", head=(-10, 0)))), (1, P["FALLDN"])],
                                   fr["fall"]), "MF")
    t.own("S_FALL", "fall", keys([(0, P["FALL"]), (0.5, solve(named("FALL", head=(-25, 0)))), (1, P["FALL"])],
                                 fr["fall"]), "MF")
    t.own("S_FALLB", "fall", keys([(0, P["FALLB"]), (0.5, solve(named("FALLB", head=(30, 0)))), (1, P["FALLB"])],
                                  fr["fall"]), "MF")
    t.own("T_FALLDN_2_STAND", "fall", keys([(0, P["FALLDN"]), (0.3, P["JUMPSTAND"]), (1, stand)], fr["land"]), "M",
          events=[(2, "LAND")])
    t.own("T_FALLDN_2_FALL", "fall", keys([(0, P["FALLDN"]), (1, P["FALL"])], 6), "MF")
    t.own("T_FALLDN_2_FALLB", "fall", keys([(0, P["FALLDN"]), (1, P["FALLB"])], 6), "MF")
    t.own("T_FALL_2_FALLEN", "fall", keys([(0, P["FALL"]), (1, P["FALLEN"])], 6), "M", events=[(4, "LAND")])
    t.own("T_FALLB_2_FALLENB", "fall", keys([(0, P["FALLB"]), (1, P["FALLENB"])], 6), "M", events=[(4, "LAND")])
    t.own("S_FALLEN", "fall", breathe(named("FALLEN"), 2), "MI")
    t.own("S_FALLENB", "fall", breathe(named("FALLENB"), 2), "MI")
    kneel = solve(named("JUMPSTAND", dy=30, lean=30))
    t.own("T_FALLEN_2_STAND", "fall", keys([(0, P["FALLEN"]), (0.5, kneel), (1, stand)], fr["rise"]), "M")
    t.own("T_FALLENB_2_STAND", "fall", keys([(0, P["FALLENB"]), (0.5, kneel), (1, stand)], fr["rise"]), "M")
    dive = solve(named("DIVE"))
    t.own("T_FALLDN_2_DIVE", "fall", keys([(0, P["FALLDN"]), (1, dive)], 6), "M")
    t.alias("T_FALL_2_DIVE", "T_FALLDN_2_DIVE", "M")
    t.alias("T_FALLB_2_DIVE", "T_FALLDN_2_DIVE", "M")
    for name, key in (("T_STUMBLE", "STUMBLE"), ("T_STUMBLEB", "STUMBLEB"), ("T_OOPS", "OOPS")):
        t.own(name, "fall", keys([(0, stand), (0.4, P[key]), (1, stand)], fr["stumble"]), "M")


def swim(t, cycles):
    fr = F.FRAMES
    P = {k: solve(named(k)) for k in ("SWIM", "SWIMF", "DIVE", "DIVEF", "DROWNED")}

    def stroke(key, n, speed, amp):
        out = []
        for f in range(n):
            s, c = math.sin(2 * math.pi * f / n), math.cos(2 * math.pi * f / n)
            base = F.POSES[key]
            arms = {k: (a[0] + amp * s, a[1] + amp * 0.5 * c, a[2], a[3], a[4]) for k, a in base["arms"].items()}
            legs = {"L": (base["legs"]["L"][0] + 15 * s, base["legs"]["L"][1], base["legs"]["L"][2] + 10 * c, 0),
                    "R": (base["legs"]["R"][0] - 15 * s, base["legs"]["R"][1], base["legs"]["R"][2] - 10 * c, 0)}
            out.append(solve(named(key, arms=arms, legs=legs, z=speed * f / F.FPS)))
        return out

    t.own("S_SWIM", "swim", stroke("SWIM", fr["swim"], 0, 20), "MI")
    t.own("S_SWIMF", "swim", stroke("SWIMF", fr["swim"], 100, 40), "M")
    t.alias("S_SWIMB", "S_SWIMF", "M", direction="R")
    wade = cycles["WALKW"][0]
    t.own("T_WALKWL_2_SWIMF", "swim", keys([(0, moved(wade, 0, 0, -wade.root[2])), (1, P["SWIMF"])], fr["swimto"]), "M")
    t.alias("T_SWIMF_2_WALKWL", "T_WALKWL_2_SWIMF", "M", direction="R")
    t.alias("T_WALKWBL_2_SWIMB", "T_WALKWL_2_SWIMF", "M")
    t.alias("T_SWIMB_2_WALKWBL", "T_WALKWL_2_SWIMF", "M", direction="R")
    t.own("T_SWIMF_2_SWIM", "swim", keys([(0, P["SWIMF"]), (1, P["SWIM"])], 6), "M")
    t.alias("T_SWIM_2_SWIMF", "T_SWIMF_2_SWIM", "M", direction="R")
    t.alias("T_SWIM_2_SWIMB", "T_SWIMF_2_SWIM", "M", direction="R")
    t.alias("T_SWIMB_2_SWIM", "T_SWIMF_2_SWIM", "M")
    t.own("T_SWIM_2_DIVE", "swim", keys([(0, P["SWIM"]), (1, P["DIVE"])], fr["swimto"]), "M")
    t.own("S_DIVE", "swim", stroke("DIVE", fr["swim"], 0, 15), "MI")
    t.own("T_DIVE_2_DIVEF", "swim", keys([(0, P["DIVE"]), (1, P["DIVEF"])], 6), "M")
    t.own("S_DIVEF", "swim", stroke("DIVEF", fr["swim"], 80, 30), "M")
    t.alias("T_DIVEF_2_DIVE", "T_DIVE_2_DIVEF", "M", direction="R")
    t.own("T_DIVEF_2_SWIM", "swim", keys([(0, P["DIVEF"]), (1, moved(P["SWIM"], 0, 0, 40))], fr["swimto"]), "M")
    t.own("T_DIVE_2_DROWNED", "swim", keys([(0, P["DIVE"]), (1, P["DROWNED"])], 12), "M")
    t.own("S_DROWNED", "swim", breathe(named("DROWNED"), fr["stand"]), "MI")
    for side, sign in (("L", -1), ("R", 1)):
        n = fr["turn"]
        turn = [solve(named("SWIM", yaw=sign * F.TURN_DEGREES * f / (n - 1))) for f in range(n)]
        t.own("T_SWIMTURN" + side, "swim", turn, "R", layer=20, next_ani="")
        t.alias("T_DIVETURN" + side, "T_SWIMTURN" + side, "R", 20, "")


def fight(t, stand, stands):
    fr = F.FRAMES
    reach = solve(pose(twist=20, arms={"L": (5, 12, 0, 20, 0), "R": (25, -45, 0, 70, 0)}))
    fist, onehand = solve(stands["FIST"]), solve(stands["1H"])
    t.own("T_RUN_2_FIST", "fight", keys([(0, stand), (1, fist)], fr["mode"]), "M")
    t.alias("T_FIST_2_RUN", "T_RUN_2_FIST", "M", direction="R")
    grab = fr["draw"] // 2
    t.own("T_RUN_2_1H", "fight", keys([(0, stand), (0.5, reach), (1, onehand)], fr["draw"]), "M",
          events=["*eventSwapMesh (%%d \"ZS_SWORD\" \"ZS_RIGHTHAND\")|%d" % grab])
    t.own("T_1H_2_RUN", "fight", keys([(0, onehand), (0.5, reach), (1, stand)], fr["draw"]), "M",
          events=["*eventSwapMesh (%%d \"ZS_RIGHTHAND\" \"ZS_SWORD\")|%d" % grab])
    for w in ("FIST", "1H"):
        t.alias("S_" + w, "S_%sRUN" % w, "MI")
        t.alias("T_%s_2_%sRUN" % (w, w), "S_%sRUN" % w, "MI")
        t.alias("T_%sRUN_2_%s" % (w, w), "S_%sRUN" % w, "MI")

    for w, word, limb in (("FIST", "FIST", ("BIP01 R HAND", "BIP01 L HAND")), ("1H", "1HS", ("ZS_RIGHTHAND",) * 2)):
        aim = solve(named(word + "AIM"))
        walk = solve(stands[w])
        t.own("T_%sWALK_2_%sAIM" % (w, word), "fight", keys([(0, walk), (1, aim)], fr["aimto"]), "M")
        t.alias("T_%sWALKL_2_%sAIM" % (w, word), "T_%sWALK_2_%sAIM" % (w, word), "M")
        t.alias("T_%sWALKR_2_%sAIM" % (w, word), "T_%sWALK_2_%sAIM" % (w, word), "M")
        t.own("S_%sAIM" % word, "fight", breathe(named(word + "AIM"), fr["stand"]), "MI", spd=F.STAND_FPS)
        t.alias("T_%sAIM_2_%sWALK" % (word, w), "T_%sWALK_2_%sAIM" % (w, word), "M", direction="R")
        wind, *hits = [solve(pose(**{**F.POSES[word + "AIM"], **s})) for s in F.STRIKES[word]]
        for k in (1, 2, 3):
            hit = hits[k - 1]
            n = fr["attack"]
            opt = n // 2 + 1
            # The hit's definition sits on the first frame: the one step the
            # controller runs at the start fires it, and the blow then waits
            # for the frame it names.
            ev = ["*eventTag (%%d \"DEF_OPT_FRAME\" \"%d\")|0" % opt,
                  "*eventTag (%%d \"DEF_HIT_LIMB\" \"%s\")|0" % limb[(k + 1) % 2]]
            t.own("T_%sAT%d" % (word, k), "fight", keys([(0, aim), (0.3, wind), (0.6, hit), (1, hit)], n), "M",
                  next_ani="S_%sAT%dEND" % (word, k), events=ev)
            t.alias("T_%sAT%dSTEP" % (word, k), "T_%sAT%d" % (word, k), "M", next_ani="S_%sAT%dEND" % (word, k))
            end = [Frame(hit.root, hit.dy, hit.rots)] * fr["end"]
            t.own("S_%sAT%dEND" % (word, k), "fight", end, "MI")
            t.own("T_%sAT%dBACK" % (word, k), "fight", keys([(0, hit), (1, Frame(hit.root, aim.dy, aim.rots))], fr["back"]),
                  "M", next_ani="S_%sAIM" % word)
        for side, strike, hand in (("L", hits[1], limb[1]), ("R", hits[2], limb[0])):
            n = fr["side"]
            opt = n // 2 + 1
            ev = ["*eventTag (%%d \"DEF_OPT_FRAME\" \"%d\")|0" % opt,
                  "*eventTag (%%d \"DEF_HIT_LIMB\" \"%s\")|0" % hand]
            t.own("T_%sATTACK%s" % (word, side), "fight",
                  keys([(0, aim), (0.3, wind), (0.6, strike), (1, Frame(strike.root, aim.dy, aim.rots))], n), "M",
                  next_ani="S_%sAIM" % word, events=ev)
        defend = solve(named("DEFEND"))
        t.own("T_%sAIM_2_%sDEFEND" % (word, word), "fight", keys([(0, aim), (1, defend)], fr["defend"]), "M")
        t.own("S_%sDEFEND" % word, "fight", breathe(named("DEFEND"), fr["stand"]), "MI", spd=F.STAND_FPS)
        t.alias("T_%sDEFEND_2_%sAIM" % (word, word), "T_%sAIM_2_%sDEFEND" % (word, word), "M", direction="R")
        for side, p in F.PARADES.items():
            n = fr["parade"]
            par = solve(pose(**{**F.POSES[word + "AIM"], **p}))
            t.own("T_%sPARADE%s" % (word, side), "fight", keys([(0, aim), (0.4, par), (1, aim)], n), "M",
                  next_ani="S_%sAIM" % word, events=["*eventTag (%%d \"DEF_OPT_FRAME\" \"%d\")|%d" % (n // 2, n // 2)])
        if word == "1HS":
            for stem in ("ATTACKL", "ATTACKR", "AT1BACK", "AT2BACK", "AT3BACK", "AT1", "AT2", "AT3", "AT1STEP",
                         "AT2STEP", "AT3STEP", "PARADEL", "PARADEM", "PARADES"):
                own = "T_1HS" + stem
                target = own if not stem.endswith("STEP") else own[:-4]
                nxt = next(a.next for a in t.anis if a.name == own)
                t.alias("T_1HST" + stem, target, "M", next_ani=nxt.replace("1HSAT", "1HSTAT"))
            for k in (1, 2, 3):
                t.alias("S_1HSTAT%dEND" % k, "S_1HSAT%dEND" % k, "MI")


def magic(t, stand, stands):
    """The magic and psi modes: drawing them, switching to them from the fists,
    the one hand and each other in weapon selection, and the casts the spells
    play."""
    fr, mf = F.FRAMES, F.MAGIC_FRAMES
    for w in F.MAGIC_MODES:
        t.own("T_RUN_2_" + w, "fight", keys([(0, stand), (1, solve(named(w)))], fr["mode"]), "M")
        t.alias("T_%s_2_RUN" % w, "T_RUN_2_" + w, "M", direction="R")
        for other in ("FIST", "1H") + tuple(m for m in F.MAGIC_MODES if m < w):
            held = solve(stands[other]) if other in stands else solve(named(other))
            t.own("T_%s_2_%s" % (other, w), "fight", keys([(0, held), (1, solve(named(w)))], fr["mode"]), "M")
            t.alias("T_%s_2_%s" % (w, other), "T_%s_2_%s" % (other, w), "M", next_ani="S_" + other, direction="R")
        t.alias("S_" + w, "S_%sRUN" % w, "MI")
        t.alias("T_%s_2_%sRUN" % (w, w), "S_%sRUN" % w, "MI")
        t.alias("T_%sRUN_2_%s" % (w, w), "S_%sRUN" % w, "MI")
    for mode, start, held, end, name in F.CASTS:
        walk, cast = solve(named(mode)), solve(named(name))
        t.own(start, "fight", keys([(0, walk), (1, cast)], mf["cast"]), "M", next_ani=held)
        t.own(held, "fight", breathe(named(name), fr["stand"]), "MI", spd=F.STAND_FPS)
        if end:
            t.alias(end, start, "M", next_ani="S_%sWALK" % mode, direction="R")
    # The fireball: from the gathering hands into the throw, held, and back.
    gather, throw, walk = solve(named("FBCAST")), solve(named("FBSHOOT")), solve(named("MAG"))
    t.own("T_FBCAST_2_FBSHOOT", "fight", keys([(0, gather), (1, throw)], F.MAGIC_FRAMES["shoot"]), "M")
    t.own("S_FBSHOOT", "fight", breathe(named("FBSHOOT"), fr["dropped"]), "MI")
    t.own("T_FBSHOOT_2_MAGWALK", "fight", keys([(0, throw), (1, walk)], mf["cast"]), "M", next_ani="S_MAGWALK")
    # The body a control spell holds: hunched, swaying.
    t.own("S_COVICTIM", "fight", breathe(named("COVICTIM"), fr["stand"]), "MI", spd=F.STAND_FPS)


def items_and_death(t, stand):
    fr = F.FRAMES
    P = {k: solve(named(k)) for k in ("IAIM", "IDROP", "IGET", "ITHROW", "DEAD", "DEADB")}
    t.own("S_IAIM", "fight", breathe(named("IAIM"), fr["stand"]), "MI", spd=F.STAND_FPS)
    t.own("T_RUN_2_IAIM", "fight", keys([(0, stand), (1, P["IAIM"])], fr["item"]), "M")
    for word, n in (("IDROP", fr["item"]), ("IGET", fr["item"] + 2), ("ITHROW", fr["item"])):
        t.own("T_IAIM_2_" + word, "fight", keys([(0, P["IAIM"]), (1, P[word])], n), "M")
        t.own("S_" + word, "fight", breathe(named(word), fr["dropped"]), "MI")
        t.alias("T_%s_2_IAIM" % word, "T_IAIM_2_" + word, "M", direction="R")
    for word in ("DEAD", "DEADB"):
        n = fr["death"]
        t.own("T_" + word, "fall", keys([(0, stand), (0.3, solve(named("STUMBLEB" if word == "DEADB" else "STUMBLE"))),
                                         (1, P[word])], n), "M", next_ani="S_" + word, events=[(n - 4, "LAND")])
        t.own("S_" + word, "fall", breathe(named(word), fr["lie"]), "MI")


def look(t):
    """S_LOOK: nine single-frame head turns, a three by three grid, combined."""
    for k in range(1, 10):
        row, col = (k - 1) // 3, (k - 1) % 3
        t.own("S_LOOK%d" % k, "look", [solve(pose(head=((row - 1) * 40, (col - 1) * 60)))], ".", layer=30)
    t.anis.append(Ani("S_LOOK", "comb", 30, "S_LOOK", ".", target="S_LOOK"))
    t.names.add("S_LOOK")


def moods(t, stand):
    """S_NEUTRAL and S_ANNOYED: a gesture held a while, played once, then the stand."""
    n = F.FRAMES["mood"]
    for word in ("NEUTRAL", "ANNOYED"):
        p = solve(named(word))
        t.own("S_" + word, "look", keys([(0, stand), (0.3, p), (0.7, p), (1, stand)], n), "M", next_ani="S_RUN",
              spd=F.MOOD_FPS)


def mob_uses(t, stand):
    """Using objects: stepping in to state 0, each state held, the change from
    0 to 1 and back, leaving from 0; chests' lock, unlock and try. A scheme
    without poses of its own plays another's motions. Its own group file
    (FIGURE_MOB.ASC) leaves the other groups' frames where they were."""
    fr = F.MOB_FRAMES

    def add(kind, name, *args, **kw):
        (t.own if kind == "own" else t.alias)(name, *args, **kw)
        t.mob_names.add(name)

    for scheme, poses, locks in F.MOB_SCHEMES:
        s = "_" + scheme + "_"
        names = {k: k.replace("_X_", s) for k in ("T_X_STAND_2_S0", "S_X_S0", "S_X_S1", "T_X_S0_2_S1", "T_X_S1_2_S0",
                                                  "T_X_S0_2_STAND", "T_X_S0_LOCK", "T_X_S0_UNLOCK", "T_X_S0_TRY")}
        if isinstance(poses, str):
            # The motions of another scheme, under this scheme's names.
            other = "_" + poses + "_"
            for k, name in names.items():
                if locks or "LOCK" not in k and "TRY" not in k:
                    target = next(a for a in t.anis if a.name == k.replace("_X_", other))
                    add("alias", name, target.target or target.name, target.flags, next_ani=target.next.replace(other, s),
                        direction=target.direction)
            continue
        p0, p1 = solve(named(poses[0])), solve(named(poses[1]))
        add("own", names["T_X_STAND_2_S0"], "mob", keys([(0, stand), (1, p0)], fr["in"]), ".", next_ani=names["S_X_S0"])
        add("own", names["S_X_S0"], "mob", breathe(named(poses[0]), F.FRAMES["stand"]), ".", spd=F.STAND_FPS)
        add("own", names["S_X_S1"], "mob", breathe(named(poses[1]), F.FRAMES["stand"]), ".", spd=F.STAND_FPS)
        add("own", names["T_X_S0_2_S1"], "mob", keys([(0, p0), (1, p1)], fr["change"]), ".", next_ani=names["S_X_S1"])
        add("alias", names["T_X_S1_2_S0"], names["T_X_S0_2_S1"], ".", next_ani=names["S_X_S0"], direction="R")
        add("alias", names["T_X_S0_2_STAND"], names["T_X_STAND_2_S0"], ".", next_ani="S_RUN", direction="R")
        if locks:
            at = solve(named("CHESTLOCK"))
            n = fr["lock"]
            add("own", names["T_X_S0_LOCK"], "mob", keys([(0, p0), (0.5, at), (1, p0)], n), ".", next_ani=names["S_X_S0"])
            add("alias", names["T_X_S0_UNLOCK"], names["T_X_S0_LOCK"], ".", next_ani=names["S_X_S0"], direction="R")
            add("own", names["T_X_S0_TRY"], "mob", keys([(0, p0), (0.3, at), (0.6, p0), (0.8, at), (1, p0)], n + 4), ".",
                next_ani=names["S_X_S0"])


# ----------------------------------------------------------------------------
#  Writing the exports
# ----------------------------------------------------------------------------
def short(v, places):
    """A sample number in its shortest form: no trailing zeros, no minus zero."""
    text = ("%%.%df" % places) % v
    text = text.rstrip("0").rstrip(".") if "." in text else text
    return "0" if text in ("-0", "") else text


def bone_node(name, tracks="", kind="*GEOMOBJECT"):
    text = G.node(name, PARENT.get(name), pos=to_file(BIND[name]), body=tracks)
    return text.replace("*GEOMOBJECT", kind, 1)


def slot_node(name, parent, pos):
    return G.node(name, parent, pos=to_file(pos)).replace("*GEOMOBJECT", "*HELPEROBJECT", 1)


def track(name, worlds):
    s = "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"%s\"\n\t\t*CONTROL_POS_TRACK {\n" % name
    for f, (_, p) in enumerate(worlds):
        x, y, z = to_file(p)
        s += "\t\t\t*CONTROL_POS_SAMPLE %d\t%s\t%s\t%s\n" % (f * 160, short(x, 1), short(y, 1), short(z, 1))
    s += "\t\t}\n\t\t*CONTROL_ROT_TRACK {\n"
    for f, (m, _) in enumerate(worlds):
        axis, angle = axis_angle(m)
        s += "\t\t\t*CONTROL_ROT_SAMPLE %d\t%s\t%s\n" % (f * 160, "\t".join(short(c, 3) for c in to_file(axis)),
                                                           short(angle, 4))
    return s + "\t\t}\n\t}\n"


def group_export(frames, bones):
    worlds = [fr.world() for fr in frames]
    s = G.header(0, len(frames) - 1, 104)
    for name in ORDER:
        body = track(name, [w[name] for w in worlds]) if name in bones else ""
        s += bone_node(name, body)
    return s + bone_node("BIP01 FOOTSTEPS")


def skeleton_nodes(extra_slots=()):
    s = "".join(bone_node(n) for n in ORDER)
    s += bone_node("BIP01 FOOTSTEPS")
    return s + "".join(slot_node(*slot) for slot in list(F.SLOTS) + list(extra_slots))


# ----------------------------------------------------------------------------
#  Meshes: the soft-skinned body and the head
# ----------------------------------------------------------------------------
def orient(verts, faces, centre_of):
    """Corners in the exporter's order: counter-clockwise seen from outside in
    the file's own (right-handed) axes."""
    out = []
    for a, b, c, m in faces:
        pa, pb, pc = (to_file(verts[i]) for i in (a, b, c))
        n = cross(sub(pb, pa), sub(pc, pa))
        mid = mul(add(add(pa, pb), pc), 1 / 3)
        out.append((a, b, c, m) if dot(n, sub(mid, to_file(centre_of(a)))) >= 0 else (a, c, b, m))
    return out


class MeshBuilder:
    def __init__(self):
        self.verts, self.faces, self.tverts, self.tfaces, self.bones, self.centres = [], [], [], [], [], []

    def tube(self, rings, sides, bones, u0, u1, scale=1.0):
        base, tbase = len(self.verts), len(self.tverts)
        for y, cx, cz, rx, rz in rings:
            for k in range(sides):
                a = 2 * math.pi * k / sides
                self.verts.append((cx + rx * scale * math.sin(a), y, cz + rz * scale * math.cos(a)))
                self.bones.append(bones)
                self.centres.append((cx, y, cz))
            for k in range(sides + 1):
                self.tverts.append((u0 + (u1 - u0) * k / sides, y / 180.0, 0))
        for r in range(len(rings) - 1):
            for k in range(sides):
                a, b = base + r * sides + k, base + r * sides + (k + 1) % sides
                c, d = a + sides, b + sides
                ta, tb = tbase + r * (sides + 1) + k, tbase + r * (sides + 1) + k + 1
                tc, td = ta + sides + 1, tb + sides + 1
                self.faces += [(a, b, d, 0), (a, d, c, 0)]
                self.tfaces += [(ta, tb, td), (ta, td, tc)]
        return base

    def cap(self, first, sides, centre, bones, uv):
        mid = len(self.verts)
        self.verts.append(centre)
        self.bones.append(bones)
        self.centres.append(add(centre, (0, 5, 0)))
        t = len(self.tverts)
        self.tverts.append(uv)
        for k in range(sides):
            self.faces.append((first + k, first + (k + 1) % sides, mid, 0))
            self.tfaces.append((t, t, t))

    def box(self, lo, hi, bones, u):
        base = len(self.verts)
        for dx in (0, 1):
            for dy in (0, 1):
                for dz in (0, 1):
                    self.verts.append((hi[0] if dx else lo[0], hi[1] if dy else lo[1], hi[2] if dz else lo[2]))
                    self.bones.append(bones)
                    self.centres.append(mul(add(lo, hi), 0.5))
        t = len(self.tverts)
        self.tverts += [(u, lo[1] / 180.0, 0), (u, hi[1] / 180.0, 0)]
        for q in ((0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)):
            self.faces += [(base + q[0], base + q[1], base + q[2], 0), (base + q[0], base + q[2], base + q[3], 0)]
            tv = [t + (i >> 1 & 1) for i in q]
            self.tfaces += [(tv[0], tv[1], tv[2]), (tv[0], tv[2], tv[3])]

    def oriented(self):
        return orient(self.verts, self.faces, lambda i: self.centres[i])


def segment_distance(p, a, b):
    ab = sub(b, a)
    t = max(0.0, min(1.0, dot(sub(p, a), ab) / max(dot(ab, ab), 1e-9)))
    return length(sub(p, add(a, mul(ab, t))))


def skin_links(p, bones):
    """At most three links, by distance to the bones' segments; the weights are
    rounded to four places and add up to one."""
    w = sorted(((1.0 / max(segment_distance(p, BIND[b], bone_end(b)), 0.5) ** 4, b) for b in bones), reverse=True)[:3]
    total = sum(x for x, _ in w)
    w = [(x / total, b) for x, b in w]
    w = [(x, b) for x, b in w if x >= 0.03] or w[:1]
    total = sum(x for x, _ in w)
    rounded = [[round(x / total, 4), b] for x, b in w]
    rounded[0][0] = round(1.0 - sum(x for x, _ in rounded[1:]), 4)
    return [(b, x) for x, b in rounded]


def body_mesh(scale=1.0):
    mb = MeshBuilder()
    first = mb.tube(F.TORSO["rings"], F.TORSO["sides"], F.TORSO["bones"], 0.0, 0.5, scale)
    mb.cap(first, F.TORSO["sides"], (0, F.TORSO["rings"][0][0] - 3, 0), F.TORSO["bones"], (0.25, 0.45, 0))
    for side in ("L", "R"):
        for limb in F.LIMBS:
            rings = [(y, SIDE_X[side] * x, z, rx, rz) for y, x, z, rx, rz in limb["rings"]]
            arm = limb["rings"][0][0] > 100
            mb.tube(rings, limb["sides"], [sided(b, side) for b in limb["bones"]], 0.5 if arm else 0.0,
                    1.0 if arm else 0.5, scale if not arm else 1 + (scale - 1) * 0.6)
        for box in F.BOXES:
            lo, hi = (mirrored(box["min"], side), mirrored(box["max"], side))
            lo, hi = tuple(min(a, b) for a, b in zip(lo, hi)), tuple(max(a, b) for a, b in zip(lo, hi))
            mb.box(lo, hi, [sided(b, side) for b in box["bones"]], 0.75 if box["arm"] else 0.25)
    links = [skin_links(p, bones) for p, bones in zip(mb.verts, mb.bones)]
    return mb, links


def body_export(scale=1.0, head=True, extra_slots=()):
    mb, links = body_mesh(scale)
    s = G.header(0, 0, 104)
    mats = [("FIGURE_BODY", (0.8, 0.6, 0.5), "FIGURE_BODY_V0.TGA")]
    if head:
        mats.append(("FIGURE_KOPF", (0.8, 0.6, 0.5), "FIGURE_KOPF_V0.TGA"))
    s += G.materials(mats)
    s += skeleton_nodes(extra_slots)
    if head:
        hv, hf, htv, htf = head_mesh()
        s += G.node("ZM_HEAD", "BIP01 HEAD", pos=to_file(BIND["BIP01 HEAD"]), ref=1,
                    body=G.mesh([to_file(v) for v in hv], hf, htv, htf))
    s += G.node("ZM_BODY", "BIP01", pos=(0, 0, 0), ref=0,
                body=G.mesh([to_file(v) for v in mb.verts], mb.oriented(), mb.tverts, mb.tfaces,
                            opening="\t*MESH_SOFTSKIN {\n"))
    return s + G.softskin_verts("ZM_BODY", links)


def head_grid(shape=None):
    """The head's vertices: the top pole, the latitude rings (column 0 in
    front), the bottom pole; shape(ring, column) adds an offset."""
    h = F.HEAD
    (cx, cy, cz), (rx, ry, rz), rings, sides = h["centre"], h["radius"], h["rings"], h["sides"]
    verts = [(cx, cy + ry, cz)]
    for r in range(rings):
        phi = math.pi * (r + 1) / (rings + 1)
        for k in range(sides):
            th = 2 * math.pi * k / sides
            p = (cx + rx * math.sin(phi) * math.sin(th), cy + ry * math.cos(phi), cz + rz * math.sin(phi) * math.cos(th))
            verts.append(add(p, shape(r, k) if shape else (0, 0, 0)))
    verts.append((cx, cy - ry, cz))
    return verts


def head_mesh(shape=None):
    h = F.HEAD
    rings, sides = h["rings"], h["sides"]
    verts = head_grid(shape)
    last = len(verts) - 1
    faces, tverts, tfaces = [], [], []
    tverts = [(k / sides, 1.0 - r / (rings + 1), 0) for r in range(rings + 2) for k in range(sides + 1)]

    def vid(r, k):
        return 1 + r * sides + k % sides

    def tid(r, k):
        return r * (sides + 1) + k

    for k in range(sides):
        faces.append((0, vid(0, k), vid(0, k + 1), 0))
        tfaces.append((tid(0, k), tid(1, k), tid(1, k + 1)))
        faces.append((last, vid(rings - 1, k + 1), vid(rings - 1, k), 0))
        tfaces.append((tid(rings + 1, k), tid(rings, k + 1), tid(rings, k)))
    for r in range(rings - 1):
        for k in range(sides):
            a, b, c, d = vid(r, k), vid(r, k + 1), vid(r + 1, k), vid(r + 1, k + 1)
            faces += [(a, c, d, 0), (a, d, b, 0)]
            ta, tb, tc, td = tid(r + 1, k), tid(r + 1, k + 1), tid(r + 2, k), tid(r + 2, k + 1)
            tfaces += [(ta, tc, td), (ta, td, tb)]
    centre = F.HEAD["centre"]
    return verts, orient(verts, faces, lambda i: centre), tverts, tfaces


# ----------------------------------------------------------------------------
#  The face: reference, frames and the morph script
# ----------------------------------------------------------------------------
def face_shape(name, step, steps):
    h = F.HEAD
    t = (step + 1) / steps
    groups = {g: set(h[g]) for g in ("eyes", "brows", "mouth", "jaw")}

    def shape(r, k):
        side = 1 if 0 < k <= h["sides"] // 2 else -1
        if name == "TALK":
            amount = (0.6, 1.4, 0.9, 1.8)[step]
            if (r, k) == (5, 0):
                return (0, -0.4 * amount, 0.2)
            if (r, k) in groups["mouth"]:
                return (-side * 0.3 * (step % 2), -0.2 * amount, 0)
            if (r, k) in groups["jaw"]:
                return (0, -0.9 * amount, -0.2 * amount)
        if name == "BLINK" and (r, k) in groups["eyes"]:
            return (0, -1.2 * (1 - abs(2 * t - 1.3)), -0.6)
        if name == "SMILE":
            if (r, k) in groups["mouth"] and k:
                return (side * 0.8 * t, 0.9 * t, -0.3 * t)
        if name == "FROWN":
            if (r, k) in groups["brows"]:
                return (-side * 0.4 * t, -0.8 * t, 0.2 * t)
            if (r, k) in groups["mouth"] and k:
                return (0, -0.7 * t, 0)
        if name in ("S_HOSTILE", "S_ANGRY"):
            strength = 1.0 if name == "S_HOSTILE" else 0.5
            if (r, k) in groups["brows"]:
                return (-side * 0.5 * t * strength, -1.0 * t * strength, 0.3 * t * strength)
            if (r, k) in groups["mouth"]:
                return (side * 0.3 * t * strength if k else 0, -0.6 * t * strength, 0.2 * t * strength)
        if name == "S_FRIENDLY":
            if (r, k) in groups["mouth"] and k:
                return (side * 0.5 * t, 0.6 * t, -0.2 * t)
            if (r, k) in groups["brows"]:
                return (0, 0.4 * t, 0)
        if name == "S_WEARY":
            if (r, k) in groups["eyes"]:
                return (0, -0.7 * t, -0.3 * t)
            if (r, k) in groups["jaw"]:
                return (0, -0.3 * t, 0)
        return (0, 0, 0)
    return shape


def wide_shape(r, k):
    """The reference shape WIDE: a broader jaw and cheeks, a lower crown."""
    h = F.HEAD
    phi = math.pi * (r + 1) / (h["rings"] + 1)
    th = 2 * math.pi * k / h["sides"]
    spread = 1.2 * math.sin(phi) * max(0.0, -math.cos(phi) + 0.3)
    return (spread * math.sin(th), -0.5 * max(0.0, math.cos(phi)), 0.3 * spread * math.cos(th))


def face_frames():
    frames = [None]
    for name, _, count, *_ in F.FACE:
        for step in range(count):
            frames.append(wide_shape if name == "WIDE" else face_shape(name, step, count))
    return frames


def head_export(frames):
    head_pos = to_file(BIND["BIP01 HEAD"])
    s = G.header(0, len(frames) - 1, 104)
    s += G.materials([("FIGURE_KOPF", (0.8, 0.6, 0.5), "FIGURE_KOPF_V0.TGA")])
    meshes = [head_mesh(f) for f in frames]
    if len(frames) == 1:
        v, fc, tv, tf = meshes[0]
        return s + G.node("ZM_HEAD", None, pos=head_pos, ref=0, body=G.mesh([to_file(p) for p in v], fc, tv, tf))
    # Only the positions of a frame count; the first and the reference shape
    # carry the texture mapping as well.
    body = "\t*MESH_ANIMATION {\n" + "".join(
        G.mesh([to_file(p) for p in v], fc, *((tv, tf) if i in (0, len(meshes) - 1) else ((), ())),
               opening="\t\t*MESH {\n", ind="\t\t") for i, (v, fc, tv, tf) in enumerate(meshes))
    return s + G.node("ZM_HEAD", None, pos=head_pos, ref=0, body=body + "\t}\n")


def morph_script():
    s = "MorphMesh (\"%s_HEAD\")\n{\n\tmorphRef (\"%s_HEAD.ASC\")\n" % (F.NAME, F.NAME)
    frame = 1
    rows = []
    for name, flags, count, layer, blend_in, hold, blend_out, spd in F.FACE:
        rows.append((name, flags, layer, blend_in, hold, blend_out, spd, frame, frame + count - 1))
        frame += count
    by_name = {r[0]: r for r in rows}
    rows += [(alias,) + by_name[target][1:] for alias, target in F.FACE_ALIASES]
    for name, flags, layer, blend_in, hold, blend_out, spd, first, last in rows:
        s += "\tmorphAni (\"%s\" %d %s %s %s \"%s\" \"%s_FACE.ASC\" %d %d%s)\n" % (
            name, layer, blend_in, hold, blend_out, flags, F.NAME, first, last, " SPD:%d" % spd if spd else "")
    return s + "}\n"


# ----------------------------------------------------------------------------
#  The model script
# ----------------------------------------------------------------------------
GROUP_FILES = {g: "%s_%s.ASC" % (F.NAME, g.upper())
               for g in ("move", "jump", "fall", "swim", "fight", "look", "item", "torch", "creature", "mob")}
# The bones a group's export moves (every animated bone when not named).
GROUP_BONES = {"look": ["BIP01 NECK", "BIP01 HEAD"],
               "torch": ["BIP01 L SHOULDER", "BIP01 L ARM", "BIP01 L FOREARM", "BIP01 L HAND"]}


def event_line(ani, e):
    if isinstance(e, str):
        text, frame = e.rsplit("|", 1)
        return text % (ani.first + int(frame))
    frame, kind = e
    if kind == "STEP":
        return "*eventSFXGrnd (%d \"STEP\")" % (ani.first + frame)
    return "\n\t\t\t".join(landing_events(ani.first + frame))


def model_script(table, only=None):
    s = "Model (\"%s\")\n{\n\tmeshAndTree (\"%s.ASC\")\n\taniEnum\n\t{\n" % (F.NAME, F.NAME)
    s += "\t\tmodelTag (\"DEF_HIT_LIMB\" \"BIP01 R HAND\" \"BIP01 L HAND\")\n"
    for a in table.anis:
        if a.only is not None and a.only != only:
            continue
        bi, bo = a.blend
        if a.kind == "ani":
            spd = " SPD:%d" % a.spd if a.spd else ""
            s += "\t\tani (\"%s\" %d \"%s\" %.1f %.1f %s \"%s\" F %d %d%s)\n" % (
                a.name, a.layer, a.next, bi, bo, a.flags, GROUP_FILES[a.group], a.first, a.first + len(a.frames) - 1,
                spd)
            if a.events:
                s += "\t\t{\n" + "".join("\t\t\t%s\n" % event_line(a, e) for e in a.events) + "\t\t}\n"
        elif a.kind == "alias":
            s += "\t\taniAlias (\"%s\" %d \"%s\" %.1f %.1f %s \"%s\" %s)\n" % (
                a.name, a.layer, a.next, bi, bo, a.flags, a.target, a.direction)
        else:
            s += "\t\taniComb (\"%s\" %d \"%s\" 0.3 0.3 %s \"%s\" 9)\n" % (a.name, a.layer, a.next, a.flags, a.target)
    return s + "\t}\n}\n"


def creature_script(table, name):
    """A creature's model script: the figure's tree and the anis of weapon
    modes 0 and 1, an alias only when what it plays is kept too."""
    kept = {a.name for a in table.anis
            if a.only is None and not any(w in a.name for w in F.CREATURE_SKIPS)} - table.mob_names
    anis = [a for a in table.anis if (a.name in kept and a.only is None and (a.kind != "alias" or a.target in kept))
            or a.only == name]
    sub = Table()
    sub.anis, sub.names = anis, {a.name for a in anis}
    text = model_script(sub, name)
    text = text.replace("Model (\"%s\")" % F.NAME, "Model (\"%s\")" % name, 1)
    if F.CRITTERS.get(name, {}).get("slots"):                   # its own tree: the figure's with more slots
        text = text.replace("meshAndTree (\"%s.ASC\")" % F.NAME, "meshAndTree (\"%s.ASC\")" % name, 1)
    return text


def overlay_script(table, name, swaps):
    """An overlay model script: each target ani plays the frames of a base ani."""
    anis = {a.name: a for a in table.anis if a.kind == "ani"}
    s = "Model (\"%s_%s\")\n{\n\tmeshAndTree (\"%s.ASC\" DONT_USE_MESH)\n\taniEnum\n\t{\n" % (F.NAME, name, F.NAME)
    for target, source in swaps:
        a = anis[source]
        bi, bo = a.blend
        spd = " SPD:%d" % a.spd if a.spd else ""
        s += "\t\tani (\"%s\" %d \"%s\" %.1f %.1f %s \"%s\" F %d %d%s)\n" % (
            target, a.layer, anis[target].next, bi, bo, a.flags, GROUP_FILES[a.group], a.first,
            a.first + len(a.frames) - 1, spd)
    return s + "\t}\n}\n"


# ----------------------------------------------------------------------------
#  Textures: 64 x 64 true-colour pictures, top row first
# ----------------------------------------------------------------------------
def tga(width, height, pixel):
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20)
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x / width, y / height)
            rows += bytes((max(0, min(255, int(b))), max(0, min(255, int(g))), max(0, min(255, int(r)))))
    return head + bytes(rows)


def shade(c, k):
    return tuple(v * k for v in c)


def body_texture(c):
    def pixel(u, vy):
        h = (1.0 - vy) * 180.0                                    # height on the figure
        grain = 0.92 + 0.08 * math.sin(u * 40 + h * 0.7)
        if u >= 0.5:                                              # the arms' half
            col = c["skin"] if h < 96 else c["tunic"]
            if 118 < h < 122:
                col = shade(c["tunic"], 0.7)
        elif h < 24:
            col = c["boots"]
        elif h < 92:
            col = c["legs"]
        elif h < 99:
            col = c["belt"] if not (0.2 < u < 0.3) else (200, 180, 90)
        elif h < 149:
            col = c["tunic"]
            if abs(h - 138) < 1.5:
                col = shade(c["tunic"], 0.75)
        else:
            col = c["skin"]
        return shade(col, grain)
    return pixel


def head_texture(c):
    def pixel(u, vy):
        lat = vy * 9.0                                            # ring position, 0 at the crown
        face = abs(u - 0.5) * 10.0                                # columns from the front
        if lat < 3.0 or (face > 2.2 and lat < 5.2):
            return shade(c["hair"], 0.9 + 0.1 * math.sin(u * 60))
        if 3.6 < lat < 4.3 and 0.6 < face < 1.4:
            return c["eyes"]
        if 5.6 < lat < 6.1 and face < 1.0:
            return c["lips"]
        return c["skin"]
    return pixel


# ----------------------------------------------------------------------------
#  Everything
# ----------------------------------------------------------------------------
def build():
    table = build_table()
    files = {}
    groups = {}
    for a in table.anis:
        if a.kind != "ani":
            continue
        frames = groups.setdefault(a.group, [])
        a.first = len(frames)
        frames.extend(a.frames)
    for g, frames in groups.items():
        bones = GROUP_BONES.get(g, ANIMATED)
        files["anims/" + GROUP_FILES[g]] = group_export(frames, bones)
    files["anims/%s.ASC" % F.NAME] = body_export()
    files["anims/%s_BODY0.ASC" % F.NAME] = body_export(1.0, head=False)
    files["anims/%s_BODY1.ASC" % F.NAME] = body_export(F.STOUT, head=False)
    files["anims/%s.MDS" % F.NAME] = model_script(table)
    files["anims/%s_HEAD.MMS" % F.NAME] = morph_script()
    for name in F.CREATURES:
        files["anims/%s.MDS" % name] = creature_script(table, name)
    for name, c in F.CRITTERS.items():
        files["anims/%s.MDS" % name] = creature_script(table, name)
        if c["slots"]:
            files["anims/%s.ASC" % name] = body_export(c["girth"], extra_slots=c["slots"])
    for name, swaps in F.OVERLAYS.items():
        files["anims/%s_%s.MDS" % (F.NAME, name)] = overlay_script(table, name, swaps)
    files["anims/%s_HEAD.ASC" % F.NAME] = head_export([None])
    files["anims/%s_FACE.ASC" % F.NAME] = head_export(face_frames())
    out = {k: v.encode() for k, v in files.items()}
    for i, c in enumerate(F.BODY_VARIANTS):
        out["textures/%s_BODY_V%d.TGA" % (F.NAME, i)] = tga(64, 64, body_texture(c))
    for i, c in enumerate(F.HEAD_VARIANTS):
        out["textures/%s_KOPF_V%d.TGA" % (F.NAME, i)] = tga(64, 64, head_texture(c))
    return out
