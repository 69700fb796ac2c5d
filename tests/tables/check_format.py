#!/usr/bin/env python3
"""The committed translation files have the exact record format, and the
provenance file describes them.

Each file: one three-byte record per source position in entry-number order
(8,836 for a GB 2312 or JIS EUC source, 14,758 for Big5), each the two bytes of
a target code and a line feed, or two spaces and a line feed; no 0x0D or 0x1A;
every target a character of the target coding; no target for a position that is
no character of the source coding."""

import hashlib
import json
import os
import sys

import tablelib as tl


def check_table(name):
    src, tgt = tl.codings_of(name)
    blob = tl.read_table(name)
    fails = []
    want = 14758 if src == tl.BIG5 else 8836
    if len(blob) != 3 * want:
        return ["%s: %d bytes, expected %d records of 3 bytes" % (name, len(blob), want)]
    if b"\r" in blob or b"\x1a" in blob:
        fails.append("%s: holds a byte 0x0D or 0x1A" % name)
    mapped = 0
    for n, (code, rec) in enumerate(zip(tl.grid(src), tl.records(blob)), start=1):
        where = "%s record %d (source %s)" % (name, n, code.hex().upper())
        if rec[2] != 0x0A:
            fails.append(where + ": does not end with a line feed")
        elif rec[0] == 0x20:
            if rec[1] != 0x20:
                fails.append(where + ": no-equivalent record with second byte %02X" % rec[1])
        elif rec[1] == 0x20:
            fails.append(where + ": only the first byte is a space")
        elif tl.char_of(tgt, rec[:2]) is None:
            fails.append(where + ": target %s is no %s character" % (rec[:2].hex(), tl.NAMES[tgt]))
        elif tl.char_of(src, code) is None:
            fails.append(where + ": a target for a position that is no %s character"
                         % tl.NAMES[src])
        else:
            mapped += 1
    if mapped < 5000:  # a floor against a table that lost most of its data
        fails.append("%s: only %d source characters have an equivalent" % (name, mapped))
    return fails


def check_provenance():
    with open(os.path.join(tl.DATA, "provenance.json"), encoding="utf-8") as f:
        text = f.read()
    prov = json.loads(text)
    fails = []
    if json.dumps(prov, ensure_ascii=False, indent=2, sort_keys=True) + "\n" != text:
        fails.append("provenance.json is not in its stable form (sorted keys, indent 2)")
    for name in tl.TABLES:
        t = prov["tables"].get(name)
        if t is None:
            fails.append("provenance.json: no entry for %s" % name)
            continue
        mapping = tl.mapping(name)
        src, _ = tl.codings_of(name)
        ide = sum(1 for c in mapping if tl.is_ideograph(tl.char_of(src, c)))
        got = t["with_equivalent"]
        if t["sha256"] != hashlib.sha256(tl.read_table(name)).hexdigest():
            fails.append("provenance.json: sha256 of %s does not match the file" % name)
        if (got["total"], got["ideographs"], got["other"]) != (len(mapping), ide, len(mapping) - ide):
            fails.append("provenance.json: %s counts %s, the file has %d (%d ideographs)"
                         % (name, got, len(mapping), ide))
        for key in ("unicode_identity", "source_characters", "round_trip"):
            if key not in t:
                fails.append("provenance.json: %s lacks %s" % (name, key))
    for inp in prov["inputs"]:
        path = os.path.join(tl.REPO, inp["extract"])
        if not os.path.exists(path):
            fails.append("provenance.json: input %s is not in the repository" % inp["extract"])
            continue
        with open(path, "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != inp["extract_sha256"]:
                fails.append("provenance.json: sha256 of %s does not match" % inp["extract"])
        for key in ("package", "version", "file", "sha256", "licence"):
            if not inp.get(key):
                fails.append("provenance.json: input %s lacks %s" % (inp["extract"], key))
    if not prov.get("python", {}).get("version"):
        fails.append("provenance.json: no interpreter version")
    return fails


def main():
    failures, passed = [], 0
    for name in tl.TABLES:
        f = check_table(name)
        failures += f
        passed += not f
    f = check_provenance()
    failures += f
    passed += not f
    renew = ["python3 tools/maketables.py (data/ is made from tools/extracts/), "
             "then python3 tools/maketables.py --check"] if failures else []
    return tl.finish("format", failures, passed, renew)


if __name__ == "__main__":
    sys.exit(main())
