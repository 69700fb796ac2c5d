"""Writing and checking the tables: the translation files' records, their
validation, the provenance file with its figures, and the comparison with the
committed data/ that --check makes."""

import filecmp
import hashlib
import json
import os
import tempfile

from .codings import BIG5, CODING_NAMES, DATA, EXTRACTS, REGENERATE, TABLES, TableError, \
    grid, is_ideograph
from .evidence import render as render_choices
from .policy import build_tables, check_required
from .sources import load_inputs, load_words, read_extract
from . import vocabulary
from .words import WORD_CHOICES, WORD_FILES, generate_words


# The reviewed list of the one-to-many choices and their evidence of use.
CHOICES = "choices.txt"


def render(src, mapping):
    out = bytearray()
    for code in grid(src):
        target = mapping.get(code)
        out += b"  \n" if target is None else bytes([target >> 8, target & 0xFF, 0x0A])
    return bytes(out)


def validate(inp, name, src, tgt, mapping, blob):
    s, t = inp.codings[src], inp.codings[tgt]
    want = 14758 if src == BIG5 else 8836
    if len(blob) != 3 * want:
        raise TableError("%s: %d bytes, expected %d records" % (name, len(blob), want))
    if b"\x0d" in blob or b"\x1a" in blob:
        raise TableError("%s: holds a byte 0x0D or 0x1A" % name)
    for i, code in enumerate(grid(src)):
        rec = blob[3 * i:3 * i + 3]
        if rec[2] != 0x0A:
            raise TableError("%s: record %d does not end with a line feed" % (name, i + 1))
        if rec[0] == 0x20:
            if rec != b"  \n":
                raise TableError("%s: record %d is a malformed no-equivalent" % (name, i + 1))
            continue
        target = (rec[0] << 8) | rec[1]
        if target not in t.readings:
            raise TableError("%s: record %d gives %04X, no character of %s"
                             % (name, i + 1, target, CODING_NAMES[tgt]))
        if code not in s.readings:
            raise TableError("%s: record %d gives a target for %04X, no character of %s"
                             % (name, i + 1, code, CODING_NAMES[src]))


def table_figures(inp, name, src, tgt, mapping):
    s, t = inp.codings[src], inp.codings[tgt]
    t_primary = {t.primary(c) for c in t.readings}
    fig = {"ideographs": 0, "other": 0}
    ident = {"ideographs": 0, "other": 0}
    total = {"ideographs": 0, "other": 0}
    for code, readings in s.readings.items():
        kind = "ideographs" if is_ideograph(readings[0]) else "other"
        total[kind] += 1
        if code in mapping:
            fig[kind] += 1
        if readings[0] in t_primary:
            ident[kind] += 1
    for d in (fig, ident, total):
        d["total"] = d["ideographs"] + d["other"]
    return {"source_characters": total, "with_equivalent": fig, "unicode_identity": ident}


def round_trip(mappings, there, back):
    fwd, rev = mappings[there], mappings[back]
    returns = sum(1 for s, t in fwd.items() if rev.get(t) == s)
    return {"with_equivalent": len(fwd), "return": returns, "one_way": len(fwd) - returns}


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        h.update(f.read())
    return h.hexdigest()


def provenance(inp, mappings, blobs, extracts=EXTRACTS):
    inputs = []
    for fn in sorted(os.listdir(extracts)):
        if not fn.endswith(".txt") or fn.startswith("LICENSE"):
            continue
        header, _ = read_extract(os.path.join(extracts, fn))
        inputs.append({
            "extract": "tools/extracts/" + fn,
            "extract_sha256": sha256_file(os.path.join(extracts, fn)),
            "package": header.get("package", ""),
            "version": header.get("version", ""),
            "file": header.get("file", ""),
            "sha256": header.get("sha256", ""),
            "licence": header.get("licence", ""),
        })
        for key in ("integrity", "made"):
            if key in header:
                inputs[-1][key] = header[key]
    python = ""
    for inp_ in inputs:
        if inp_["extract"].endswith("codes-gb.txt"):
            python = inp_["version"]
    back = {(src, tgt): name for name, src, tgt in TABLES}
    tables = {}
    for name, src, tgt in TABLES:
        entry = {
            "source": CODING_NAMES[src],
            "target": CODING_NAMES[tgt],
            "records": len(blobs[name]) // 3,
            "sha256": hashlib.sha256(blobs[name]).hexdigest(),
            "round_trip_through": back[(tgt, src)],
            "round_trip": round_trip(mappings, name, back[(tgt, src)]),
        }
        entry.update(table_figures(inp, name, src, tgt, mappings[name]))
        tables[name] = entry
    return {
        "generator": "tools/maketables.py",
        "regenerate": REGENERATE,
        "check": REGENERATE + " --check",
        "python": {
            "version": python,
            "role": "interpreter whose codecs (gb2312, gbk, big5, cp950, euc_jp, "
                    "cp932) were read into tools/extracts/codes-*.txt",
        },
        "inputs": inputs,
        "tables": tables,
    }


def generate(outdir, extracts=EXTRACTS):
    inp = load_inputs(extracts)
    mappings = build_tables(inp)
    check_required(inp, mappings)
    blobs = {}
    for name, src, tgt in TABLES:
        blob = render(src, mappings[name])
        validate(inp, name, src, tgt, mappings[name], blob)
        blobs[name] = blob
    word_files, word_choices, word_figures = generate_words(inp.for_words(), blobs,
                                                            load_words(extracts))
    prov = provenance(inp, mappings, blobs, extracts)
    prov["words"] = word_figures
    blobs.update(word_files)
    blobs[vocabulary.COMPACT], prov["vocabulary"] = vocabulary.make(extracts)
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, WORD_CHOICES), "w", encoding="utf-8", newline="\n") as f:
        f.write(word_choices)
    for name, blob in blobs.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(blob)
    with open(os.path.join(outdir, "provenance.json"), "w", encoding="utf-8", newline="\n") as f:
        json.dump(prov, f, ensure_ascii=False, indent=2, sort_keys=True)
        f.write("\n")
    with open(os.path.join(outdir, CHOICES), "w", encoding="utf-8", newline="\n") as f:
        f.write(render_choices(inp.evidence))
    return prov


def generated_names():
    """Every file that generate() writes: the check compares each of them,
    so one the generator stopped writing fails it rather than going
    unchecked."""
    return sorted([name for name, _, _ in TABLES] + [name for name, _, _, _ in WORD_FILES] +
                  ["provenance.json", CHOICES, WORD_CHOICES, vocabulary.COMPACT])


def check(datadir=DATA):
    """Regenerate into a temporary directory and compare every file written
    there, and every file that should have been, with its committed copy,
    byte for byte."""
    with tempfile.TemporaryDirectory() as tmp:
        generate(tmp)
        names = sorted(set(os.listdir(tmp)) | set(generated_names()))
        bad = [n for n in names
               if not os.path.exists(os.path.join(tmp, n))
               or not os.path.exists(os.path.join(datadir, n))
               or not filecmp.cmp(os.path.join(tmp, n), os.path.join(datadir, n), shallow=False)]
    if bad:
        print("maketables --check: FAILED: differs from the committed extracts: "
              + ", ".join(bad))
        print("regenerate with:  " + REGENERATE)
        return 1
    print("maketables --check: OK: data/ matches the committed extracts (%d files)" % len(names))
    return 0
