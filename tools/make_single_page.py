#!/usr/bin/env python3
"""Makes the web page as one self-contained HTML file, which works when
opened from disk: the style sheet and the page's script inline, and its
other files (both modules, the worker's script, the translation files and
word files) as base64 in the object halvetorAssets, which the page reads
in place of fetching them. A browser gives no worker to a page opened from
disk, so the page starts its worker from a Blob of the worker's script,
which is the map, the decoders and the worker itself, one after the other.

    python3 tools/make_single_page.py FOLDER OUTPUT

FOLDER is the page's built folder (index.html and the files beside it).
"""

import base64
import json
import os
import sys

WORKER_PARTS = ("big5_eten_map.js", "preview.js", "worker.js")
MODULES = ("halvetor.wasm", "halvetor-simd.wasm")
STYLE_LINK = '<link rel="stylesheet" href="style.css">'
SCRIPT_TAG = '<script src="page.js"></script>'


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def inline_script(text):
    # Inside a script element only "</script" (in any case) would end it.
    if "</script" in text.lower():
        sys.exit("make_single_page: a script holds </script, which would end it early")
    return "<script>\n" + text + "</script>"


def assets(folder):
    found = {name: read(folder, name) for name in MODULES}
    found["worker.js"] = b"".join(read(folder, name) for name in WORKER_PARTS)
    data = os.path.join(folder, "data")
    for name in sorted(os.listdir(data)):
        found["data/" + name] = read(data, name)
    return {name: base64.b64encode(value).decode("ascii") for name, value in found.items()}


def single_page(folder):
    html = read(folder, "index.html").decode("utf-8")
    for tag in (STYLE_LINK, SCRIPT_TAG):
        if html.count(tag) != 1:
            sys.exit("make_single_page: index.html should hold %s once" % tag)
    style = read(folder, "style.css").decode("utf-8")
    html = html.replace(STYLE_LINK, "<style>\n" + style + "</style>")
    table = "const halvetorAssets = %s;\n" % json.dumps(assets(folder), indent=0, sort_keys=True)
    page = read(folder, "page.js").decode("utf-8")
    return html.replace(SCRIPT_TAG, inline_script(table) + "\n" + inline_script(page))


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    text = single_page(argv[1])
    with open(argv[2], "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
