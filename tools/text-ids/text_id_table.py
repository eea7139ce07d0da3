#!/usr/bin/env python3
"""Reads the text-id table from the given markdown file: the lines
"- FIRST–LAST: KEY, KEY, ..." after the heading "**The keys in id order**",
which must number the keys 0, 1, 2, ... without a gap or an overlap. Prints
the keys in id order, one a line; with --checksum the SHA-256 of those lines
instead; with --cpp the lines of a C++ initializer list (the file the key
table's test includes).

    text_id_table.py [--checksum | --cpp] FILE.md
"""
import hashlib
import re
import sys

HEADING = "**The keys in id order**"
ROW = re.compile(r"^- (\d+)[–-](\d+): (.*)$")
KEY = re.compile(r"^[A-Za-z0-9_]{2,48}$")


def read_keys(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = lines.index(HEADING) + 1
    except ValueError:
        sys.exit(f"{path}: no line {HEADING}")
    keys = []
    for number, line in enumerate(lines[start:], start + 1):
        if not line.strip():
            if keys:
                break
            continue
        row = ROW.match(line)
        if not row:
            break
        first, last = int(row.group(1)), int(row.group(2))
        names = [name.strip() for name in row.group(3).split(",")]
        if first != len(keys) or last - first + 1 != len(names):
            sys.exit(f"{path}:{number}: ids {first}-{last} don't follow id {len(keys) - 1} "
                     f"or don't match the {len(names)} keys listed")
        for name in names:
            if not KEY.match(name):
                sys.exit(f"{path}:{number}: {name!r} is no key")
        keys += names
    if not keys:
        sys.exit(f"{path}: no keys after {HEADING}")
    if len(set(keys)) != len(keys):
        sys.exit(f"{path}: a key is listed twice")
    return keys


def main(argv):
    mode = argv[1] if len(argv) == 3 else ""
    if len(argv) not in (2, 3) or mode not in ("", "--checksum", "--cpp"):
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    keys = read_keys(argv[-1])
    text = "".join(key + "\n" for key in keys)
    checksum = hashlib.sha256(text.encode("ascii")).hexdigest()
    if mode == "--checksum":
        print(checksum, len(keys))
    elif mode == "--cpp":
        print(f"// The {len(keys)} language keys in id order, as tools/text-ids/text_id_table.py")
        print("// --cpp reads them from the table they come from; do not edit.")
        print(f"// --checksum of that table: {checksum} {len(keys)}")
        for key in keys:
            print(f'"{key}",')
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv)
