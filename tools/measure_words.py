#!/usr/bin/env python3
"""Measure how far the conversion between GB 2312 and Big5 comes from text
that people wrote in both forms, with the translation tables alone, with the
word files matched leftmost-longest, and with the word files in the division
into the most likely words.

    python3 tools/measure_words.py                 the figures, by the models
    python3 tools/measure_words.py --program PATH  also through the program
                                                   (HALVWORDS off, then on)
    python3 tools/measure_words.py --show 30       also the 30 commonest misses
    python3 tools/measure_words.py --entry-count 1,10,100
                                                   the parse with these weights
                                                   of the word files' entries

The text is the message catalogues of installed Debian packages that carry a
simplified Chinese (zh_CN) and a traditional Chinese (zh_TW) translation of
the same messages, each made by its own translators.  A pair of translations
is taken only where it is the same text in two forms: the same length, and
each character of the traditional side the simplified one or a form of it by
the conversion dictionaries or Unihan's traditional, simplified and glyph
variants (so 文件 / 檔案, two words for "file", stays out, and so do 您 / 你
and 身份 / 身分, where the translators chose another word).  A catalogue whose two
translations name the same last translator is left out, since one may have
been converted from the other.  Nothing of this text is committed or feeds
the word files: it is read from the installed packages when the script runs.

The pairs are split in two by a hash of the message: the held-out half gives
the figures; the other half is the one a reader may look at to review the
hand lists.  Counted are the Chinese characters (ideographs) of the source
that come out unlike the human text of the other form, and the misfires: the
characters that a way with words gets wrong where the tables alone get them
right.
"""

import argparse
import collections
import gettext
import hashlib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tablegen import parse, vocabulary  # noqa: E402
from tablegen.codings import BIG5, DATA, GB, is_ideograph  # noqa: E402
from tablegen.sources import load_inputs  # noqa: E402
from tablegen.words import Table, convert, is_form  # noqa: E402

# Packages whose zh_CN and zh_TW catalogues are read.
PACKAGES = [
    "apt", "appstream", "at-spi2-common", "bash", "binutils-common", "coreutils",
    "diffutils", "dpkg", "findutils", "gettext", "gettext-base", "git", "glib-networking-common",
    "gnupg-l10n", "grep", "gsettings-desktop-schemas", "gstreamer1.0-plugins-good",
    "iso-codes", "libapt-pkg6.0", "libavahi-common-data", "libc-l10n",
    "libgdk-pixbuf2.0-common", "libglib2.0-data", "libgphoto2-port12", "libgstreamer1.0-0",
    "libgtk2.0-common", "libpam-runtime", "libsoup2.4-common", "login", "make", "man-db",
    "packagekit", "polkitd", "psmisc", "python-apt-common", "sed", "shared-mime-info",
    "software-properties-common", "sysstat", "systemd", "tar", "wget", "xdg-user-dirs",
    "xkb-data", "xz-utils",
]
CODECS = {GB: "gb2312", BIG5: "big5"}
DIRECTIONS = [("halvetgb", GB, BIG5), ("halvetbg", BIG5, GB)]


def dpkg(*args):
    done = subprocess.run(["dpkg-query"] + list(args), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    return done.stdout if done.returncode == 0 else ""


def catalogues(package):
    """[(name, zh_CN path, zh_TW path)] of an installed package."""
    files = dpkg("-L", package).split("\n")
    cn = {os.path.basename(f): f for f in files if "/zh_CN/LC_MESSAGES/" in f and f.endswith(".mo")}
    tw = {os.path.basename(f): f for f in files if "/zh_TW/LC_MESSAGES/" in f and f.endswith(".mo")}
    return [(name, cn[name], tw[name]) for name in sorted(set(cn) & set(tw))]


def read_mo(path):
    with open(path, "rb") as f:
        return gettext.GNUTranslations(f)._catalog


def last_translator(catalogue):
    for line in catalogue.get("", "").split("\n"):
        if line.startswith("Last-Translator:"):
            return line.split(":", 1)[1].split("<")[0].strip().lower()
    return ""


def form_links_of_the_dictionaries(inp):
    """{character: its other forms} by the conversion dictionaries and
    Unihan's traditional, simplified and glyph variants only: 您 and 你, 分
    and 份 are semantic variants, two words that a translator chooses
    between, and a pair of translations that differ so is left out."""
    links = {}
    for stem in ("STCharacters", "TSCharacters", "TWVariants", "TWVariantsRev"):
        for key, values in inp.cc[stem].items():
            for v in values:
                if len(key) == 1 and len(v) == 1 and key != v:
                    links.setdefault(key, set()).add(v)
                    links.setdefault(v, set()).add(key)
    for field in ("kTraditionalVariant", "kSimplifiedVariant", "kZVariant"):
        for ch, targets in inp.unihan.links.get(field, {}).items():
            for t, _ in targets:
                if ch != t:
                    links.setdefault(ch, set()).add(t)
                    links.setdefault(t, set()).add(ch)
    return links


def same_text_in_two_forms(links, simplified, traditional):
    return (len(simplified) == len(traditional)
            and any(is_ideograph(c) for c in simplified)
            and all(is_form(links, a, b) for a, b in zip(simplified, traditional)))


def encodable(text, coding):
    try:
        text.encode(CODECS[coding])
    except UnicodeEncodeError:
        return False
    return "\r" not in text and "\x1a" not in text


def collect(links, packages):
    """({(simplified, traditional)}, [(package, version, catalogue, pairs)], skipped)."""
    pairs, used, skipped = set(), [], []
    for package in packages:
        version = dpkg("-W", "-f", "${Version}", package)
        if not version:
            skipped.append((package, "not installed"))
            continue
        for name, cn_path, tw_path in catalogues(package):
            cn, tw = read_mo(cn_path), read_mo(tw_path)
            if last_translator(cn) and last_translator(cn) == last_translator(tw):
                skipped.append((package + " " + name, "one last translator for both"))
                continue
            kept = 0
            for key, s in cn.items():
                t = tw.get(key)
                if not key or not s or not t:
                    continue
                s, t = s.replace("\n", " "), t.replace("\n", " ")
                if (same_text_in_two_forms(links, s, t) and encodable(s, GB)
                        and encodable(t, BIG5) and (s, t) not in pairs):
                    pairs.add((s, t))
                    kept += 1
            used.append((package, version, name, kept))
    return pairs, used, skipped


def held_out(pair):
    return hashlib.sha256(pair[0].encode("utf-8")).digest()[0] % 2 == 0


def read_words(path):
    words = {}
    with open(path, "rb") as f:
        for line in f.read().split(b"\n"):
            if line and not line.startswith(b"#"):
                a, b = line.split(b"\t")
                words[a] = b
    return words


# The ways of converting that are measured, by the models.
WAYS = ["tables alone", "longest words", "likely words"]


def by_model(src, name, texts, way, vocab=None, longest_from=DATA):
    """The outputs by one way; the longest words read the word files in
    `longest_from` (those of an earlier release, to compare with)."""
    if way == "likely words":
        d = parse.load_direction(name, src, vocab)
        return [parse.convert(d, t) for t in texts]
    with open(os.path.join(DATA, name + ".cod"), "rb") as f:
        table = Table(src, f.read())
    words = read_words(os.path.join(longest_from, name + ".wrd")) if way == "longest words" else {}
    return [convert(src, table, words, t) for t in texts]


def by_program(program, src, tgt, texts, with_words):
    word = {GB: "-gb", BIG5: "-big"}
    env = dict(os.environ, HALVWORDS="on" if with_words else "off")
    done = subprocess.run([program, word[src], "-", word[tgt], "-"],
                          input=b"\n".join(texts) + b"\n", stdout=subprocess.PIPE, env=env,
                          check=True)
    out = done.stdout.replace(b"\r\n", b"\n").split(b"\n")[:-1]
    if len(out) != len(texts):
        raise SystemExit("measure_words: the program gave %d lines for %d" % (len(out), len(texts)))
    return out


def misses(pairs_of_direction, outputs, tgt, alone=None):
    """(ideographs, misses, Counter of (source, human, converted)), and the
    misfires: the misses where `alone` (the tables' outputs) is right."""
    count, missed, misfired, which = 0, 0, 0, collections.Counter()
    for n, ((source, human), out) in enumerate(zip(pairs_of_direction, outputs)):
        got = out.decode(CODECS[tgt], errors="replace")
        if len(got) != len(human):
            got = got.ljust(len(human), "?")
        plain = human if alone is None else alone[n].decode(CODECS[tgt], errors="replace")
        for i, (a, b, c) in enumerate(zip(source, human, got)):
            if is_ideograph(a):
                count += 1
                if b != c:
                    missed += 1
                    which[(a, b, c)] += 1
                    if i < len(plain) and plain[i] == b:
                        misfired += 1
    if alone is None:
        return count, missed, which
    return count, missed, which, misfired


def per_thousand(k, n):
    return "%5d (%.2f per thousand)" % (k, 1000.0 * k / max(n, 1))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--program", help="measure through this program instead of the model")
    ap.add_argument("--show", type=int, default=0, help="list the commonest misses")
    ap.add_argument("--half", choices=["held-out", "review", "all"], default="held-out",
                    help="the half whose misses --show lists")
    ap.add_argument("--entry-count", default=str(vocabulary.ENTRY_COUNT),
                    help="the weights of a word file's entry to measure the parse with, "
                         "separated by commas (default %(default)s)")
    ap.add_argument("--longest-from", default=DATA,
                    help="the folder of the word files that the longest words read "
                         "(default data/)")
    args = ap.parse_args(argv)
    inp = load_inputs()
    links = form_links_of_the_dictionaries(inp)
    pairs, used, skipped = collect(links, PACKAGES)
    for package, version, name, kept in used:
        print("text: %s %s %s: %d pairs" % (package, version, name, kept))
    for what, why in skipped:
        print("left out: %s (%s)" % (what, why))
    halves = {"held-out": sorted(p for p in pairs if held_out(p)),
              "review": sorted(p for p in pairs if not held_out(p))}
    total, words = vocabulary.read_extract(os.path.join(vocabulary.EXTRACTS, vocabulary.EXTRACT))
    counts = [int(c) for c in args.entry_count.split(",")]
    vocabs = {c: parse.Vocabulary(total, words, c) for c in counts}
    for name, src, tgt in DIRECTIONS:
        for half, chosen in halves.items():
            oriented = [(s, t) if src == GB else (t, s) for s, t in chosen]
            texts = [s.encode(CODECS[src]) for s, _ in oriented]
            ways = [(way, by_model(src, name, texts, way, longest_from=args.longest_from))
                    for way in WAYS[:2]]
            ways += [("likely words" + (" %d" % c if len(counts) > 1 else ""),
                      by_model(src, name, texts, "likely words", vocabs[c])) for c in counts]
            if args.program:
                ways += [("program, words %s" % on, by_program(args.program, src, tgt, texts, on))
                         for on in (False, True)]
            alone = ways[0][1]
            print("%s %-8s %6d pairs" % (name, half, len(oriented)))
            for way, outputs in ways:
                n, missed, which, misfired = misses(oriented, outputs, tgt, alone)
                print("    %-22s %7d characters: %s unlike, misfires %s"
                      % (way, n, per_thousand(missed, n), per_thousand(misfired, n)))
                if args.show and (half == args.half or args.half == "all"):
                    for (a, b, c), k in which.most_common(args.show):
                        print("        %s -> %s, human %s: %d" % (a, c, b, k))
    return 0


if __name__ == "__main__":
    sys.exit(main())
