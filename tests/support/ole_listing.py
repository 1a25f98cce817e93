# Lists a compound file as an independent reader sees it: Debian's
# python3-olefile. One line for each storage ("path/") and each stream
# ("path size crc32"), sorted; names escaped as the tests' own listing does
# (printable ASCII but '/', '\' and ' ' as it is, any other unit as \uXXXX).
# Exit status 3 when the module is missing, 2 when the file is refused.
import sys
import zlib

try:
    import olefile
except ImportError:
    sys.exit(3)


def escaped(name):
    return "".join(c if 0x21 <= ord(c) <= 0x7E and c not in "/\\ " else "\\u%04x" % ord(c) for c in name)


def main(path):
    if not olefile.isOleFile(path):
        print("not a compound file")
        return 2
    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    except Exception as error:  # the reader's own complaint about the file
        print("refused: %s" % error)
        return 2
    lines = []
    for entry in ole.listdir(streams=False, storages=True):
        lines.append("/".join(escaped(part) for part in entry) + "/")
    for entry in ole.listdir(streams=True, storages=False):
        data = ole.openstream(entry).read()
        lines.append("%s %d %08x" % ("/".join(escaped(part) for part in entry), len(data), zlib.crc32(data) & 0xFFFFFFFF))
    for line in sorted(lines):
        print(line)
    return 0


sys.exit(main(sys.argv[1]))
