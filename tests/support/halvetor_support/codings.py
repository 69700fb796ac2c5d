"""The four codings as the tests see them: their grids and entry numbers,
their default substitutes, and translation files crafted for a case."""

# The default substitutes ("fat_equal") of each target coding.
JIS_SUBSTITUTE = b"\xa2\xae"
BIG5_SUBSTITUTE = b"!~"
GB_SUBSTITUTE = b"\xa1\xfe"
IBM_SUBSTITUTE = b'".'

TABLE_FILES = ("halvetgb.cod", "halvetgj.cod", "halvetbg.cod",
               "halvetbj.cod", "halvetjg.cod", "halvetjb.cod")
# The word file beside each translation file, of the same direction.
WORD_FILES = tuple(name[:-len(".cod")] + ".wrd" for name in TABLE_FILES)


# Translation files.

def table_file(records, final_line_end=True):
    """A translation file of two-byte records, one a line."""
    body = b"\n".join(records)
    return body + b"\n" if records and final_line_end else body


def numbered_record(n):
    """Two bytes that tell entry n apart from every other entry and hold no
    line feed, carriage return, 0x1A or leading space."""
    return bytes((0x30 + n // 200, 0x30 + n % 200))


def numbered_table(count):
    return table_file([numbered_record(n) for n in range(1, count + 1)])


# Grids and entry numbers of the source codings.

def row_94_codes():
    """Every GB 2312 (and JIS EUC) code, in entry-number order."""
    return [bytes((lead, trail)) for lead in range(0xA1, 0xFF) for trail in range(0xA1, 0xFF)]


BIG5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
IBM_TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))


def big5_codes():
    """Every Big5 grid code, in entry-number order."""
    return [bytes((lead, trail)) for lead in range(0xA1, 0xFF) for trail in BIG5_TRAILS]


def ibm_555_code(entry):
    """The IBM 555 code of an entry number counted from 1 at 89 40."""
    row, column = divmod(entry - 1, 188)
    return bytes((0x89 + row, IBM_TRAILS[column]))


def row_94_entry(lead, trail):
    if 0xA1 <= lead <= 0xFE and 0xA1 <= trail <= 0xFE:
        return (lead - 0xA1) * 94 + trail - 0xA1 + 1
    return None


def big5_entry(lead, trail):
    if 0xA1 <= lead <= 0xFE and trail in BIG5_TRAILS:
        return (lead - 0xA1) * 157 + BIG5_TRAILS.index(trail) + 1
    return None
