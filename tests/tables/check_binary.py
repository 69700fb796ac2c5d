#!/usr/bin/env python3
"""The committed tables through the real program.

    check_binary.py PATH-OF-HALVETOR [--write-one-way]

1. Loading: every source position of each table, fed through the program,
   comes out as the table's record says (the no-equivalent mark as the
   substitute, set to "??" through HALVMISSDEF).
2. Examples: a table of characters per direction.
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

ONE_WAY = os.path.join(tl.HERE, "one_way.txt")
MISS = b"??"

# (source coding, target coding, source character, expected character or None)
EXAMPLES = [
    # simplified -> traditional: of several candidates the most used in real words
    (tl.GB, tl.BIG5, "国", "國"), (tl.GB, tl.BIG5, "发", "發"), (tl.GB, tl.BIG5, "后", "後"),
    (tl.GB, tl.BIG5, "干", "幹"), (tl.GB, tl.BIG5, "里", "裡"), (tl.GB, tl.BIG5, "面", "面"),
    (tl.GB, tl.BIG5, "叶", "葉"), (tl.GB, tl.BIG5, "为", "為"), (tl.GB, tl.BIG5, "钟", "鐘"),
    (tl.GB, tl.BIG5, "栗", "栗"), (tl.GB, tl.BIG5, "岩", "岩"), (tl.GB, tl.BIG5, "凄", "淒"),
    (tl.GB, tl.BIG5, "签", "簽"), (tl.GB, tl.BIG5, "咸", "鹹"), (tl.GB, tl.BIG5, "借", "借"),
    (tl.GB, tl.JIS, "钟", "鐘"), (tl.GB, tl.JIS, "栗", "栗"), (tl.GB, tl.JIS, "岩", "岩"),
    (tl.BIG5, tl.GB, "瞭", "了"), (tl.BIG5, tl.GB, "藉", "借"), (tl.BIG5, tl.GB, "畫", "画"),
    (tl.JIS, tl.GB, "藉", "藉"), (tl.JIS, tl.GB, "覆", "覆"), (tl.JIS, tl.BIG5, "弁", "辯"),
    (tl.GB, tl.BIG5, "人", "人"), (tl.GB, tl.BIG5, "台", "臺"),
    # traditional -> simplified
    (tl.BIG5, tl.GB, "國", "国"), (tl.BIG5, tl.GB, "參", "参"), (tl.BIG5, tl.GB, "發", "发"),
    (tl.BIG5, tl.GB, "髮", "发"), (tl.BIG5, tl.GB, "後", "后"), (tl.BIG5, tl.GB, "妳", "你"),
    (tl.BIG5, tl.GB, "裡", "里"), (tl.BIG5, tl.GB, "著", "着"), (tl.BIG5, tl.GB, "碁", "棋"),
    # Japanese forms
    (tl.JIS, tl.GB, "東", "东"), (tl.JIS, tl.GB, "鉄", "铁"), (tl.JIS, tl.GB, "桜", "樱"),
    (tl.JIS, tl.GB, "国", "国"), (tl.JIS, tl.GB, "学", "学"), (tl.JIS, tl.GB, "叶", "叶"),
    (tl.JIS, tl.GB, "込", None), (tl.JIS, tl.GB, "姉", "姊"), (tl.JIS, tl.GB, "喩", "喻"),
    (tl.JIS, tl.GB, "芸", "艺"), (tl.JIS, tl.GB, "浜", "滨"),
    (tl.JIS, tl.BIG5, "国", "國"), (tl.JIS, tl.BIG5, "鉄", "鐵"), (tl.JIS, tl.BIG5, "桜", "櫻"),
    (tl.JIS, tl.BIG5, "込", None), (tl.JIS, tl.BIG5, "叶", None), (tl.JIS, tl.BIG5, "姉", "姊"),
    (tl.JIS, tl.BIG5, "頬", "頰"), (tl.JIS, tl.BIG5, "遥", "遙"), (tl.JIS, tl.BIG5, "学", "學"),
    (tl.GB, tl.JIS, "学", "学"), (tl.GB, tl.JIS, "国", "国"), (tl.GB, tl.JIS, "铁", "鉄"),
    (tl.GB, tl.JIS, "樱", "桜"), (tl.GB, tl.JIS, "东", "東"), (tl.GB, tl.JIS, "姊", "姉"),
    (tl.GB, tl.JIS, "喻", "喩"), (tl.GB, tl.JIS, "办", "弁"),
    (tl.BIG5, tl.JIS, "學", "学"), (tl.BIG5, tl.JIS, "國", "国"), (tl.BIG5, tl.JIS, "參", "参"),
    (tl.BIG5, tl.JIS, "鯰", "鯰"), (tl.BIG5, tl.JIS, "頰", "頬"), (tl.BIG5, tl.JIS, "鐵", "鉄"),
    # a partner's own forms, one-sense simplified forms, merged senses refused
    (tl.GB, tl.JIS, "颊", "頬"), (tl.GB, tl.JIS, "渎", "涜"), (tl.GB, tl.JIS, "帮", "幇"),
    (tl.GB, tl.JIS, "仿", "倣"), (tl.BIG5, tl.JIS, "仿", "倣"), (tl.GB, tl.BIG5, "叁", "參"),
    (tl.GB, tl.JIS, "叁", "参"),
    (tl.GB, tl.JIS, "颓", "頽"), (tl.GB, tl.BIG5, "幺", "么"), (tl.GB, tl.BIG5, "鹚", "鶿"),
    (tl.GB, tl.BIG5, "浜", None), (tl.BIG5, tl.GB, "伝", "传"), (tl.BIG5, tl.GB, "薴", None),
    (tl.BIG5, tl.JIS, "罈", "壜"), (tl.BIG5, tl.JIS, "俠", "侠"), (tl.BIG5, tl.JIS, "羡", "羨"),
    (tl.BIG5, tl.JIS, "錶", None), (tl.BIG5, tl.JIS, "宁", None), (tl.JIS, tl.BIG5, "壜", "罈"),
    (tl.JIS, tl.BIG5, "遡", "溯"), (tl.JIS, tl.BIG5, "欅", "櫸"), (tl.JIS, tl.GB, "鉱", "矿"),
    # punctuation, symbols, kana, Greek, Cyrillic, box drawing
    (tl.GB, tl.BIG5, "。", "。"), (tl.GB, tl.BIG5, "・", "·"), (tl.GB, tl.BIG5, "―", "—"),
    (tl.GB, tl.BIG5, "─", "─"), (tl.BIG5, tl.GB, "─", "─"), (tl.GB, tl.JIS, "─", "─"),
    (tl.GB, tl.BIG5, "～", "～"), (tl.GB, tl.BIG5, "α", "α"), (tl.GB, tl.BIG5, "Ω", "Ω"),
    (tl.GB, tl.BIG5, "ぁ", "ぁ"), (tl.GB, tl.BIG5, "ア", "ア"), (tl.GB, tl.BIG5, "Ж", None), (tl.GB, tl.BIG5, "ж", "ж"), (tl.GB, tl.BIG5, "吲", None),
    (tl.GB, tl.JIS, "Ж", "Ж"), (tl.GB, tl.JIS, "‖", "‖"), (tl.GB, tl.JIS, "≈", "≒"),
    (tl.JIS, tl.GB, "ー", "―"), (tl.JIS, tl.BIG5, "ー", "—"), (tl.JIS, tl.BIG5, "―", "—"),
    (tl.JIS, tl.GB, "〜", "～"), (tl.JIS, tl.BIG5, "〜", "～"), (tl.JIS, tl.GB, "・", "・"),
    (tl.JIS, tl.BIG5, "・", "·"), (tl.JIS, tl.BIG5, "ぁ", "ぁ"), (tl.JIS, tl.BIG5, "ア", "ア"),
    (tl.JIS, tl.GB, "¢", "￠"), (tl.JIS, tl.BIG5, "≒", "≒"), (tl.JIS, tl.GB, "≒", "≈"),
    (tl.JIS, tl.BIG5, "−", "－"), (tl.JIS, tl.GB, "−", "－"), (tl.JIS, tl.GB, "‖", "‖"),
    (tl.BIG5, tl.GB, "‧", "・"), (tl.BIG5, tl.GB, "≦", "≤"), (tl.BIG5, tl.JIS, "≦", "≦"),
    (tl.BIG5, tl.GB, "£", "￡"), (tl.BIG5, tl.JIS, "—", "―"), (tl.BIG5, tl.GB, "—", "―"),
    (tl.BIG5, tl.JIS, "ㄅ", None), (tl.BIG5, tl.JIS, "ж", "ж"),
]

# Rows of examples, character for character: (source, target, sources, targets).
EXAMPLE_ROWS = [
    # Big5's small and vertical presentation forms: the ordinary full-width form
    (tl.BIG5, tl.GB, "﹐﹑﹒﹔﹕﹖﹗﹙﹚﹛﹜﹝﹞﹟﹠﹡﹢﹣﹤﹥﹦﹩﹪﹫",
     "，、．；：？！（）｛｝〔〕＃＆＊＋－＜＞＝＄％＠"),
    (tl.BIG5, tl.JIS, "﹐﹑﹒﹔﹕﹖﹗﹙﹚﹛﹜﹝﹞﹟﹠﹡﹢﹣﹤﹥﹦﹩﹪﹫",
     "，、．；：？！（）｛｝〔〕＃＆＊＋−＜＞＝＄％＠"),
    (tl.BIG5, tl.GB, "︰︱︵︶︷︸︹︺︻︼︽︾︿﹀﹁﹂﹃﹄", "：―（）｛｝〔〕【】《》〈〉「」『』"),
    (tl.BIG5, tl.JIS, "︰︱︵︶︷︸︹︺︻︼︽︾︿﹀﹁﹂﹃﹄", "：―（）｛｝〔〕【】《》〈〉「」『』"),
    # name and title marks: no stand-in
    (tl.BIG5, tl.GB, "︳︴﹏﹉﹍", [None] * 5), (tl.BIG5, tl.JIS, "︳︴﹏﹉﹍", [None] * 5),
    # brackets and the hyphen the target lacks; ＾ and the kana iteration marks stay out
    (tl.GB, tl.BIG5, "［］＾", ["〔", "〕", None]), (tl.JIS, tl.BIG5, "［］＾‐", ["〔", "〕", None, "－"]),
    (tl.JIS, tl.GB, "‐ゝゞヽヾ", ["－", None, None, None, None]),
    # heavy box-drawing lines: the light line with the same arms
    (tl.GB, tl.BIG5, "━┃┏┓┗┛┣┫┳┻╋┠┯┨┷┿┝┰┥┸╂┍┞╃╊", "─│┌┐└┘├┤┬┴┼├┬┤┴┼├┬┤┴┼┌├┼┼"),
    (tl.JIS, tl.BIG5, "━┃┏┓┛┗┣┳┫┻╋┠┯┨┷┿┝┰┥┸╂", "─│┌┐┘└├┬┤┴┼├┬┤┴┼├┬┤┴┼"),
    (tl.GB, tl.JIS, "┍┎┑┒┕┖┙┚┞┟┡┢┦┧┩┪┭┮┱┲┵┶┹┺┽┾╀╁╃╄╅╆╇╈╉╊",
     "┌┌┐┐└└┘┘├├├├┤┤┤┤┬┬┬┬┴┴┴┴┼┼┼┼┼┼┼┼┼┼┼┼"),
    (tl.GB, tl.JIS, "━┏┠╋", "━┏┠╋"), (tl.JIS, tl.GB, "━┏┠╋", "━┏┠╋"),
]
EXAMPLE_ROWS += [
    # variants whose ordinary form the target has
    (tl.BIG5, tl.GB, "牠姪砲玆舖瞇銲搾鎗毬蹧", "它侄炮兹铺眯焊榨枪球糟"),
    (tl.JIS, tl.GB, "姫砲駄疎菓雰", "姬炮驮疏果氛"), (tl.JIS, tl.BIG5, "姫駄疎菓", "姬馱疏果"),
    (tl.GB, tl.JIS, "沉碳榨", "沈炭搾"), (tl.BIG5, tl.JIS, "沉碳搾蹧", "沈炭搾糟"),
    # Japanese forms that Chinese text writes otherwise
    (tl.JIS, tl.BIG5, "証伝予豊沈雰", "證傳預豐沉氛"), (tl.JIS, tl.GB, "証伝予豊沈", "证传预丰沉"),
    (tl.BIG5, tl.GB, "沈予", "沈予"),
    # look-alike symbols the target lacks
    (tl.GB, tl.BIG5, "∶〖〗", "：【】"), (tl.GB, tl.JIS, "∶〖〗", "：【】"),
    (tl.BIG5, tl.GB, "〝〞", "“”"), (tl.BIG5, tl.JIS, "〝〞", "“”"),
    (tl.JIS, tl.GB, "◯", "○"), (tl.JIS, tl.BIG5, "◯", "○"),
    # dashed lines the solid ones; double lines the heavy ones; arcs the corners
    (tl.GB, tl.BIG5, "┄┅┆┇┈┉┊┋", "──││──││"),
    (tl.GB, tl.JIS, "┄┅┆┇┈┉┊┋", "─━│┃─━│┃"),
    (tl.BIG5, tl.GB, "═║╔╗╚╝╠╣╦╩╬╒╓╕╖╘╙╛╜╞╟╡╢╤╥╧╨╪╫╭╮╰╯",
     "━┃┏┓┗┛┣┫┳┻╋┍┎┑┒┕┖┙┚┝┠┥┨┯┰┷┸┿╂┌┐└┘"),
    (tl.BIG5, tl.JIS, "═║╔╗╚╝╠╣╦╩╬╞╟╡╢╤╥╧╨╪╫╒╭",
     "━┃┏┓┗┛┣┫┳┻╋┝┠┥┨┯┰┷┸┿╂┌┌"),
]
for _src, _tgt, _chars, _wants in EXAMPLE_ROWS:
    assert len(_chars) == len(_wants), _chars
    EXAMPLES += [(_src, _tgt, c, w) for c, w in zip(_chars, _wants)]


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
    for src, tgt, sch, want in EXAMPLES:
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
    return fails, len(EXAMPLES) - len(fails)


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
#  - duplicate codes of one character (Big5 A2CC and A451 十).
# The round-trip test fails when a character is missing here or listed but
# no longer one-way; regenerate the list with
#   python3 tests/tables/check_binary.py PATH-OF-HALVETOR --write-one-way
# and review the difference before committing it.
"""


# How to renew the hand-kept list that a failing check found stale.
RENEW = {
    check_examples: "where the new entry is meant, change its line of EXAMPLES in "
                    "tests/tables/check_binary.py",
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
