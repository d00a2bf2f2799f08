"""Makes sample.zip, the zip extraction fixture, with Python's zipfile.

Entries: a folder entry, a deflated text, a stored binary in a nested folder
without its own folder entry, two names that step out of the destination, one
with a root of its own, and a last ordinary entry.
"""
import zipfile

blob = bytes((i * 7 + 3) & 0xFF for i in range(3000))
text = "".join("line %d of the packed text\n" % i for i in range(200))

with zipfile.ZipFile("sample.zip", "w") as z:
    def put(name, data, method):
        info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
        info.compress_type = method
        z.writestr(info, data)

    put("folder/", b"", zipfile.ZIP_STORED)
    put("folder/a.txt", text, zipfile.ZIP_DEFLATED)
    put("folder/deep/b.bin", blob, zipfile.ZIP_STORED)
    put("../evil.txt", b"outside", zipfile.ZIP_STORED)
    put("x/../../evil2.txt", b"outside too", zipfile.ZIP_STORED)
    put("fs1:/abs.txt", b"another root", zipfile.ZIP_STORED)
    put("after.txt", b"STORED-MARKER after the unsafe ones", zipfile.ZIP_STORED)
