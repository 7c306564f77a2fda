# Writes a zip archive whose entry names go beyond ASCII, as Python's zipfile
# writes them (UTF-8 names flagged with general-purpose bit 11; ASCII names
# unflagged), for the zip reader tests. One entry keeps its sizes in a Zip64
# extra field of its local header only, as force_zip64 writes it.
# Usage: python3 utf8-names.py OUTPUT.zip
import sys
import zipfile

ENTRIES = [
    ("caf\u00e9.txt", "first entry\n" * 20, zipfile.ZIP_DEFLATED, False),
    ("donn\u00e9es/r\u00e9sum\u00e9.txt", "stored entry\n", zipfile.ZIP_STORED, False),
    ("\u65e5\u672c\u8a9e/\u30c6\u30ad\u30b9\u30c8.txt", "third entry\n" * 10, zipfile.ZIP_DEFLATED, True),
    ("dice \U0001f3b2.txt", "beyond the first plane\n", zipfile.ZIP_DEFLATED, False),
    ("plain.txt", "ascii only\n", zipfile.ZIP_STORED, False),
]

with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for name, text, method, zip64 in ENTRIES:
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = method
        with archive.open(info, "w", force_zip64=zip64) as entry:
            entry.write(text.encode("ascii"))
