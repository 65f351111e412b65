#!/usr/bin/env python3
"""Packs the add-on's folder tree into the zip a pilot unpacks: make-zip.py ROOT ZIP SUMS

Every file under ROOT goes in under its path from ROOT, in name order, with one fixed time and
mode, so the same files give the same zip. SUMS gets the SHA-256 of the zip and of each file in
it, in `sha256sum -c` form: beside the zip it checks the zip, in the unpacked folder each file.

The readme at the zip's root (KST-readme.txt) lists the files a pilot deletes to uninstall: its
line "<<files>>" becomes that list, every file of the zip as the pilot's Windows names it."""
import hashlib
import sys
import zipfile
from pathlib import Path

STAMP = (2026, 1, 1, 0, 0, 0)   # the time every entry carries
FILE_MODE = 0o644
README = "KST-readme.txt"
FILES_LINE = "<<files>>"


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def with_file_list(text, names):
    if FILES_LINE not in text.splitlines():
        sys.exit(f"make-zip: {README} has no line {FILES_LINE} for the file list")
    listing = "\n".join("  " + n.replace("/", "\\") for n in names)
    return text.replace(FILES_LINE, listing, 1)


def main(root, zip_path, sums_path):
    files = sorted(p for p in root.rglob("*") if p.is_file())
    if not files:
        sys.exit(f"make-zip: nothing under {root}")
    names = [p.relative_to(root).as_posix() for p in files]
    sums = []
    part = zip_path.with_name(zip_path.name + ".part")
    with zipfile.ZipFile(part, "w") as z:
        for path in files:
            name = path.relative_to(root).as_posix()
            data = path.read_bytes()
            if name == README:
                data = with_file_list(data.decode("utf-8"), names).encode("utf-8")
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = FILE_MODE << 16
            z.writestr(info, data, compresslevel=9)
            sums.append(f"{sha256(data)}  {name}")
    part.replace(zip_path)
    sums.insert(0, f"{sha256(zip_path.read_bytes())}  {zip_path.name}")
    sums_path.write_text("\n".join(sums) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: make-zip.py ROOT ZIP SUMS")
    sys.exit(main(Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])))
