#!/usr/bin/env python3
"""Write a C++ source that holds a file's bytes, for the build to compile in.

    python3 tools/embed_bytes.py INPUT OUTPUT NAMESPACE NAME

The source defines `const unsigned char* NAME_data(std::size_t& size)` in
NAMESPACE, which gives the bytes and their count. The bytes are one string
literal (each byte as it is where it is printable, else as a three-digit
octal escape), which compilers read far faster than a list of numbers.
"""

import sys


def literal_lines(data, width=96):
    line = []
    length = 0
    for byte in data:
        if 0x20 <= byte < 0x7F and byte not in (0x22, 0x5C, 0x3F):
            piece = chr(byte)
        else:
            piece = "\\%03o" % byte
        line.append(piece)
        length += len(piece)
        if length >= width:
            yield '"%s"' % "".join(line)
            line, length = [], 0
    if line or not data:
        yield '"%s"' % "".join(line)


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    source, target, namespace, name = argv[1:]
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "w", encoding="ascii", newline="\n") as out:
        out.write("// Made by tools/embed_bytes.py from %s; do not edit.\n"
                  % source.replace("\\", "/").split("/data/")[-1])
        out.write("#include <cstddef>\n\nnamespace %s {\n\n" % namespace)
        out.write("const unsigned char* %s_data(std::size_t& size);\n\n" % name)
        out.write("namespace {\n\nalignas(8) const unsigned char bytes[] =\n")
        for line in literal_lines(data):
            out.write("    %s\n" % line)
        out.write("    ;\n\n}  // namespace\n\n")
        out.write("const unsigned char* %s_data(std::size_t& size) {\n" % name)
        out.write("    size = %d;\n    return bytes;\n}\n\n}  // namespace %s\n"
                  % (len(data), namespace))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
