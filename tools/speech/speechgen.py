#!/usr/bin/env python3
"""Writes the game's spoken lines: waves, the cutscene library per language and the list.

    speechgen.py [--check] [--lines DIR] [DATA_DIR]

Reads lines_<LANG>.txt beside this file (or in DIR) (rows "UNIT|VOICE|TEXT", Windows-1252,
'#' starts a comment) and writes into DATA_DIR (the project's data/ by default):

    sound/speech/<LANG>_<UNIT>.WAV   the line spoken by espeak-ng (22050 Hz, mono, 16 bit)
    cutscenes/MINILIB_<LANG>.CSS     per row a block "Role (UNIT);" with one AI_PLAYSND
                                     command: STRING (text), STRING (<LANG>_<UNIT>.WAV)
    sound/speech/SPEECH.LST          the espeak-ng version and each row's hash

--check writes nothing: the libraries and the list must be what the rows give;
with the same espeak-ng version every wave must also come out byte for byte as
it is, with another version (or none) the waves only have to exist and be of
the right form. Running it again gives the same bytes.
"""

import hashlib
import os
import re
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
LANGUAGES = ("GER", "ENG")
# Per NPC voice number: the espeak-ng voice, its pitch and its speed (words a minute).
VOICES = {
    "GER": {1: ("de+m1", 40, 150), 2: ("de+m3", 55, 140), 3: ("de+m7", 30, 135)},
    "ENG": {1: ("en+m1", 40, 150), 2: ("en+m3", 55, 140), 3: ("en+m7", 30, 135)},
}
# Characters that would cut a line of the cutscene text form short.
REFUSED = '()"{}'
RATE, CHANNELS, WIDTH = 22050, 1, 2
# The silence espeak-ng leaves before and after a line is cut: a wave lasts
# as long as it is heard. Samples quieter than this count as silence.
QUIET = 64


class RowError(Exception):
    pass


def read_rows(lang, lines_dir):
    """The rows of one language: (unit, voice, text as Windows-1252 bytes)."""
    path = os.path.join(lines_dir, "lines_%s.txt" % lang)
    rows, seen = [], set()
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise RowError("%s: %s" % (path, e.strerror))
    for number, raw in enumerate(data.split(b"\n"), 1):
        line = raw.rstrip(b"\r")
        if not line.strip() or line.startswith(b"#"):
            continue
        where = "%s:%d" % (os.path.basename(path), number)
        parts = line.split(b"|", 2)
        if len(parts) != 3:
            raise RowError("%s: not UNIT|VOICE|TEXT" % where)
        unit = parts[0].decode("cp1252")
        text = parts[2]
        if not re.fullmatch(r"[A-Z0-9_]+", unit):
            raise RowError("%s: unit %r is not upper-case letters, digits and _" % (where, unit))
        if unit in seen:
            raise RowError("%s: unit %s repeated" % (where, unit))
        seen.add(unit)
        try:
            voice = int(parts[1])
        except ValueError:
            voice = None
        if voice not in VOICES[lang]:
            raise RowError("%s: unknown voice %r" % (where, parts[1].decode("cp1252", "replace")))
        try:
            decoded = text.decode("cp1252")
        except UnicodeDecodeError:
            raise RowError("%s: text is not Windows-1252" % where)
        bad = [c for c in REFUSED if c in decoded]
        if bad:
            raise RowError("%s: text holds %s" % (where, " ".join(repr(c) for c in bad)))
        if not decoded.strip():
            raise RowError("%s: empty text" % where)
        rows.append((unit, voice, text))
    return rows


def row_hash(lang, unit, voice, text):
    name, pitch, speed = VOICES[lang][voice]
    key = b"|".join([lang.encode(), unit.encode(), name.encode(), b"%d" % pitch, b"%d" % speed, text])
    return hashlib.sha256(key).hexdigest()


def wave_name(lang, unit):
    return "%s_%s.WAV" % (lang, unit)


def library(lang, rows):
    out = []
    for unit, _voice, text in rows:
        out += [b"zCCSBlock ()", b"{", b"Role (" + unit.encode() + b");", b"zCCSAtomicBlock (AI_PLAYSND)", b"{",
                b"STRING (" + text + b");", b"STRING (" + wave_name(lang, unit).encode() + b");", b"}", b"}"]
    return b"".join(line + b"\r\n" for line in out)


def espeak_version():
    try:
        out = subprocess.run(["espeak-ng", "--version"], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    m = re.search(r"text-to-speech:\s*(\S+)", out)
    return m.group(1) if m else None


def listing(version, all_rows):
    lines = ["espeak-ng %s" % version]
    for lang, rows in all_rows:
        for unit, voice, text in rows:
            lines.append("%s %s %d %s" % (lang, unit, voice, row_hash(lang, unit, voice, text)))
    return "".join(line + "\n" for line in lines).encode()


def wave_bytes(samples):
    """A plain 44-byte header and the samples: the same bytes for the same samples."""
    size = len(samples)
    header = b"RIFF" + (36 + size).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little")
    header += (1).to_bytes(2, "little") + CHANNELS.to_bytes(2, "little") + RATE.to_bytes(4, "little")
    header += (RATE * CHANNELS * WIDTH).to_bytes(4, "little") + (CHANNELS * WIDTH).to_bytes(2, "little")
    header += (8 * WIDTH).to_bytes(2, "little") + b"data" + size.to_bytes(4, "little")
    return header + samples


def trimmed(samples):
    values = [int.from_bytes(samples[i:i + 2], "little", signed=True) for i in range(0, len(samples), 2)]
    loud = [i for i, v in enumerate(values) if abs(v) >= QUIET]
    if not loud:
        return samples
    return samples[2 * loud[0]:2 * (loud[-1] + 1)]


def speak(lang, voice, text):
    name, pitch, speed = VOICES[lang][voice]
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "line.wav")
        subprocess.run(["espeak-ng", "-v", name, "-p", str(pitch), "-s", str(speed), "-w", path,
                        text.decode("cp1252")], check=True, capture_output=True)
        with wave.open(path, "rb") as w:
            if (w.getframerate(), w.getnchannels(), w.getsampwidth()) != (RATE, CHANNELS, WIDTH):
                raise RowError("espeak-ng wrote %d Hz, %d channels, %d bytes a sample" %
                               (w.getframerate(), w.getnchannels(), w.getsampwidth()))
            return wave_bytes(trimmed(w.readframes(w.getnframes())))


def wave_is_plain(path):
    try:
        with wave.open(path, "rb") as w:
            return (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (RATE, CHANNELS, WIDTH) and w.getnframes() > 0
    except (OSError, wave.Error, EOFError):
        return False


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def main(argv):
    args = [a for a in argv if a != "--check"]
    check = len(args) != len(argv)
    lines_dir = HERE
    if "--lines" in args:
        at = args.index("--lines")
        if at + 1 >= len(args):
            print("speechgen: --lines needs a folder", file=sys.stderr)
            return 2
        lines_dir = args[at + 1]
        del args[at:at + 2]
    data = os.path.abspath(args[0] if args else os.path.join(HERE, "..", "..", "data"))
    speech = os.path.join(data, "sound", "speech")
    cutscenes = os.path.join(data, "cutscenes")
    try:
        all_rows = [(lang, read_rows(lang, lines_dir)) for lang in LANGUAGES]
    except RowError as e:
        print("speechgen: %s" % e, file=sys.stderr)
        return 1
    version = espeak_version()
    lst_path = os.path.join(speech, "SPEECH.LST")

    if check:
        problems = []
        old = read_file(lst_path)
        old_version = old.split(b"\n", 1)[0].decode("ascii", "replace")[len("espeak-ng "):] if old else None
        if old is None or listing(old_version, all_rows) != old:
            problems.append("SPEECH.LST does not list the rows' texts and hashes")
        for lang, rows in all_rows:
            if read_file(os.path.join(cutscenes, "MINILIB_%s.CSS" % lang)) != library(lang, rows):
                problems.append("MINILIB_%s.CSS is not what the rows give" % lang)
            for unit, voice, text in rows:
                path = os.path.join(speech, wave_name(lang, unit))
                if version is not None and version == old_version:
                    if read_file(path) != speak(lang, voice, text):
                        problems.append("%s differs from what espeak-ng %s speaks" % (wave_name(lang, unit), version))
                elif not wave_is_plain(path):
                    problems.append("%s is missing or not %d Hz mono 16 bit" % (wave_name(lang, unit), RATE))
        if version != old_version:
            print("speechgen: espeak-ng %s here, %s in the list: texts and hashes checked, not the waves' bytes"
                  % (version or "missing", old_version))
        for p in problems:
            print("speechgen: %s" % p, file=sys.stderr)
        return 1 if problems else 0

    if version is None:
        print("speechgen: espeak-ng is not installed", file=sys.stderr)
        return 1
    os.makedirs(speech, exist_ok=True)
    os.makedirs(cutscenes, exist_ok=True)
    for lang, rows in all_rows:
        for unit, voice, text in rows:
            with open(os.path.join(speech, wave_name(lang, unit)), "wb") as f:
                f.write(speak(lang, voice, text))
        with open(os.path.join(cutscenes, "MINILIB_%s.CSS" % lang), "wb") as f:
            f.write(library(lang, rows))
    with open(lst_path, "wb") as f:
        f.write(listing(version, all_rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
