#!/usr/bin/env python3
"""Packs a folder into a .zip or .tar.gz whose bytes depend only on the files' contents and names:
entries sorted, every time SOURCE_DATE_EPOCH (or 1980-01-01), owner root, modes 0755 for
executables and 0644 for the rest, under one top folder named as the archive.

  archive.py OUT.zip|OUT.tar.gz DIR TOP"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def files_of(folder):
    out = []
    for base, dirs, names in os.walk(folder):
        dirs.sort()
        for name in names:
            path = os.path.join(base, name)
            out.append((os.path.relpath(path, folder).replace(os.sep, "/"), path))
    return sorted(out)


def mode_of(path):
    return 0o755 if os.access(path, os.X_OK) else 0o644


def main():
    out, folder, top = sys.argv[1:4]
    # Zip times cannot be before 1980.
    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", "0")), 315532800)
    entries = files_of(folder)
    temporary = out + ".part"
    if out.endswith(".zip"):
        stamp = time.gmtime(epoch)[:6]
        with zipfile.ZipFile(temporary, "w") as z:
            for name, path in entries:
                info = zipfile.ZipInfo(f"{top}/{name}", date_time=stamp)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.create_system = 3  # Unix, so that the modes below are read
                info.external_attr = (0o100000 | mode_of(path)) << 16
                with open(path, "rb") as f:
                    z.writestr(info, f.read(), compresslevel=9)
    elif out.endswith(".tar.gz"):
        data = io.BytesIO()
        with tarfile.open(fileobj=data, mode="w", format=tarfile.PAX_FORMAT) as tar:
            for name, path in entries:
                info = tarfile.TarInfo(f"{top}/{name}")
                info.size = os.path.getsize(path)
                info.mtime = epoch
                info.mode = mode_of(path)
                info.uid = info.gid = 0
                info.uname = info.gname = "root"
                with open(path, "rb") as f:
                    tar.addfile(info, f)
        with open(temporary, "wb") as f:
            # No name and a fixed time in the gzip header.
            with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=epoch, compresslevel=9) as g:
                g.write(data.getvalue())
    else:
        sys.exit(f"archive: {out}: neither .zip nor .tar.gz")
    os.replace(temporary, out)


if __name__ == "__main__":
    main()
