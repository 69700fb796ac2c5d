#!/usr/bin/env python3
"""The committed tables through the real program.

    check_binary.py PATH-OF-HALVETOR [--write-one-way]

1. Loading: every source position of each table, fed through the program,
   comes out as the table's record says (the no-equivalent mark as the
   substitute, set to "??" through HALVMISSDEF).
2. Examples: those that the generator checks too (tools/tablegen/examples.txt),
   each converted through the program.
3. Round trips: every character that has an equivalent in one direction comes
   back through the reverse table, except the reviewed one-way characters of
   one_way.txt; the list is kept honest both ways.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import tablelib as tl
from halvetor_support.program import clean_environment, command

sys.path.append(tl.TOOLS)
from tablegen.examples import EXAMPLES_FILE, read_examples  # noqa: E402

ONE_WAY = os.path.join(tl.HERE, "one_way.txt")
MISS = b"??"

def run(binary, src, tgt, data):
    env = clean_environment(HALVMISSDEF=MISS.decode())
    p = subprocess.run(command(binary, [tl.WORD[src], "-", tl.WORD[tgt], "-"]), input=data,
                       capture_output=True, env=env, timeout=60)
    if p.returncode != 0:
        raise RuntimeError("%s %s -> %s: status %d: %s"
                           % (binary, src, tgt, p.returncode, p.stderr.decode(errors="replace")))
    return p.stdout


def pairs(out):
    """The two-byte units of a run's output whose input was codes and one LF."""
    if not out.endswith(b"\r\n"):
        raise RuntimeError("output does not end with CR LF")
    body = out[:-2]
    return [body[i:i + 2] for i in range(0, len(body), 2)]


def check_loading(binary):
    fails, passed = [], 0
    for name in tl.TABLES:
        src, tgt = tl.codings_of(name)
        codes = tl.grid(src)
        got = pairs(run(binary, src, tgt, b"".join(codes) + b"\n"))
        want = [MISS if r[0] == 0x20 else r[:2] for r in tl.records(tl.read_table(name))]
        if len(got) != len(want):
            fails.append("%s: %d codes out, %d expected" % (name, len(got), len(want)))
            continue
        bad = [(c, g, w) for c, g, w in zip(codes, got, want) if g != w]
        for c, g, w in bad[:5]:
            fails.append("%s: %s came out %s, the table says %s" % (name, c.hex(), g.hex(), w.hex()))
        passed += not bad
    return fails, passed


def check_examples(binary):
    fails = []
    examples = read_examples()
    for name, sch, want in examples:
        src, tgt = tl.codings_of(name)
        code = tl.code_of(src, sch)
        if code is None:
            fails.append("example %s is no %s character" % (sch, tl.NAMES[src]))
            continue
        got = pairs(run(binary, src, tgt, code + b"\n"))[0]
        want_code = MISS if want is None else tl.code_of(tgt, want)
        if got != want_code:
            shown = "no equivalent" if got == MISS else (tl.char_of(tgt, got) or got.hex())
            fails.append("%s -> %s: %s gave %s, expected %s"
                         % (tl.NAMES[src], tl.NAMES[tgt], sch, shown, want or "no equivalent"))
    return fails, len(examples) - len(fails)


def round_trips(binary):
    """{(table, source code hex): line} of the characters that do not come back."""
    one_way = {}
    for name in tl.TABLES:
        src, tgt = tl.codings_of(name)
        chars = [c for c in tl.grid(src) if tl.char_of(src, c) is not None]
        there = pairs(run(binary, src, tgt, b"".join(chars) + b"\n"))
        kept = [(c, t) for c, t in zip(chars, there) if t != MISS]
        back = pairs(run(binary, tgt, src, b"".join(t for _, t in kept) + b"\n"))
        for (c, t), b in zip(kept, back):
            if b != c:
                bch = "(none)" if b == MISS else tl.char_of(src, b)
                one_way[(name, c.hex().upper())] = "%s\t%s\t%s\t%s\t%s" % (
                    name, c.hex().upper(), tl.char_of(src, c), tl.char_of(tgt, t), bch)
    return one_way


def check_round_trips(binary):
    found = round_trips(binary)
    listed = {(r[0], r[1]): r for r in tl.read_list(ONE_WAY)}
    fails, bad_tables = [], set()
    for key in sorted(set(found) ^ set(listed)) + [
            k for k in sorted(set(found) & set(listed)) if found[k].split("\t") != listed[k]]:
        bad_tables.add(key[0])
    for key in sorted(set(found) - set(listed)):
        fails.append("round trip: %s does not come back and is not in one_way.txt: %s"
                     % (key, found[key]))
    for key in sorted(set(listed) - set(found)):
        fails.append("round trip: one_way.txt lists %s, which now comes back "
                     "or has no equivalent: remove it" % (key,))
    for key in sorted(set(found) & set(listed)):
        if found[key].split("\t") != listed[key]:
            fails.append("round trip: %s now goes %s; one_way.txt says %s"
                         % (key, found[key], "\t".join(listed[key])))
    return fails, len(tl.TABLES) - len(bad_tables)


def write_one_way(binary):
    found = round_trips(binary)
    with open(ONE_WAY, "w", encoding="utf-8", newline="\n") as f:
        f.write(HEADER)
        for key in sorted(found):
            f.write(found[key] + "\n")
    print("wrote %d lines to %s" % (len(found), ONE_WAY))


HEADER = """\
# Known one-way characters: a source character that has an equivalent in the
# target coding but that the reverse table does not bring back to itself.
# Columns: table, source code, source character, its equivalent, what the reverse
# table makes of that equivalent.  Reviewed kinds:
#  - several source forms share one target form: traditional 發 and 髮 both
#    become 发, so 髮 does not come back; GB 2312 characters that are also
#    traditional forms (後 乾 著 於) go to themselves in Big5 and come back as
#    their simplified forms; Japanese and Taiwan variants merge likewise;
#  - look-alike and stand-in symbols (‖ and ∥, the middle dots, the minus
#    forms, ー, ［ -> 〔, ‐ -> －), which the reverse table sends to the
#    target's own form;
#  - Big5's small and vertical presentation forms (﹐ ︵), which become the
#    ordinary forms (， （) that have Big5 codes of their own;
#  - box-drawing lines that the target holds only as another line of the
#    same arms: heavy lines in Big5 (and GB 2312's mixed ones in JIS EUC) as
#    light ones, GB 2312's dashed lines as solid ones, Big5's double lines as
#    heavy ones and its arcs as square corners;
#  - variants whose target lacks them and that take their ordinary form
#    (砲 -> 炮, 舖 -> 铺, 沉 -> 沈 in JIS EUC), and Japanese forms that take
#    the form Chinese text writes (証 -> 證, 予 -> 預), which has its own code;
#  - Chinese forms that JIS EUC also holds but that take the form Japanese
#    writes for them (兇 -> 凶, 劃 -> 画, 裡 -> 裏, 冰 -> 氷), and JIS EUC's
#    own old glyphs, which take their ordinary form (煕 -> 熙);
#  - duplicate codes of one character (Big5 A2CC and A451 十).
# The round-trip test fails when a character is missing here or listed but
# no longer one-way; regenerate the list with
#   python3 tests/tables/check_binary.py PATH-OF-HALVETOR --write-one-way
# and review the difference before committing it.
"""


# How to renew the hand-kept list that a failing check found stale.
RENEW = {
    check_examples: "where the new entry is meant, change its line in "
                    + os.path.relpath(EXAMPLES_FILE, tl.REPO),
    check_round_trips: "python3 tests/tables/check_binary.py {binary} --write-one-way, "
                       "then review the difference of tests/tables/one_way.txt",
}


def main(argv):
    if len(argv) < 2:
        print("usage: check_binary.py PATH-OF-HALVETOR [--write-one-way]", file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as tmp:
        # The program reads its tables from its own directory: put the committed
        # tables beside a copy of it.
        binary = os.path.join(tmp, os.path.basename(argv[1]))
        shutil.copy(argv[1], binary)
        for name in tl.TABLES:
            shutil.copy(os.path.join(tl.DATA, name), tmp)
        if "--write-one-way" in argv[2:]:
            write_one_way(binary)
            return 0
        failures, passed, renew = [], 0, []
        for check in (check_loading, check_examples, check_round_trips):
            f, p = check(binary)
            failures += f
            passed += p
            if f and check in RENEW:
                renew.append(RENEW[check].format(binary=argv[1]))
    return tl.finish("binary", failures, passed, renew)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
