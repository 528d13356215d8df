#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt for one shipped program from its link map or link trace: every
component whose code the linker took, with the licence texts of the Debian package it came from.
Fails, naming it, on a linked library that has no notice here.

  notices.py --map FILE [--map FILE...] [--root DIR] [--libraries DIR...] --title TEXT OUT

--map is GNU ld's -Map file or wasm-ld's --trace output (several for one shipped set of programs); --root is the system the program was
linked in (its dpkg database and /usr/share/doc), / by default; --libraries names folders of our
own library builds (SDL2, libopenmpt), whose texts come from the installed Debian packages of the
same source version."""
import argparse
import os
import re
import subprocess
import sys

# The components, in the order the notices list them. Each Debian package a linked file came from
# must belong to one; "packages" are the binary packages, "built" the file names of the libraries
# we build ourselves from Debian's source packages, "version" the source version those must match.
COMPONENTS = [
    {"name": "SDL2", "licence": "Zlib (with the parts listed below under their own terms)",
     "built": ["libSDL2.a"], "text": "libsdl2-2.0-0", "version": "2.26.5+dfsg-1"},
    {"name": "libopenmpt", "licence": "BSD-3-Clause",
     "built": ["libopenmpt.a"], "text": "libopenmpt0", "version": "0.6.9-1"},
    {"name": "mingw-w64 runtime and winpthreads",
     "licence": "ZPL-2.1, MIT (winpthreads), public domain and others as listed below",
     "packages": ["mingw-w64-x86-64-dev"]},
    {"name": "GCC runtime libraries (libgcc, libstdc++)",
     "licence": "GPL-3.0-or-later WITH GCC-exception-3.1",
     "packages": ["g++-mingw-w64-x86-64-posix", "gcc-mingw-w64-x86-64-posix",
                  "gcc-mingw-w64-x86-64-posix-runtime", "libgcc-10-dev", "libstdc++-10-dev",
                  "libgcc-12-dev", "libstdc++-12-dev"]},
    {"name": "GNU C Library start-up files and libc_nonshared.a",
     "licence": "LGPL-2.1-or-later, with the exception that lets them link into any program",
     "packages": ["libc6-dev"]},
    {"name": "Emscripten's C and C++ libraries (musl libc, libc++, libc++abi, compiler-rt, dlmalloc)",
     "licence": "MIT, NCSA, Apache-2.0 WITH LLVM-exception and others as listed below",
     "packages": ["emscripten"]},
]
# Every program holds the glyph sheet, a rendering of this font.
FONT = {"name": "Comfortaa (the glyph sheet is a rendering of it)", "licence": "OFL-1.1",
        "text": "fonts-comfortaa"}
OURS = re.compile(r"(^|/)libvelmora_\w+\.a$")
# emcc compiles a source given to the link into a temporary object of its own.
EMCC_TEMPORARY = re.compile(r"/emscripten_temp_\w+/[^/]+\.o$")


def linked_files(map_text):
    """The archives the linker took members from, and the plain objects it loaded."""
    archives, objects = set(), set()
    for line in map_text.splitlines():
        m = re.match(r"^(\S+\.a)\(", line)  # both formats start a taken member's line with it
        if m:
            archives.add(m.group(1))
            continue
        m = re.match(r"^LOAD (\S+\.o)$", line) or re.match(r"^(/\S+\.o)$", line)
        if m:
            objects.add(m.group(1))
    return sorted(archives), sorted(objects)


def package_of(path, root):
    """The Debian package that installed path (as the linked system saw it), or None."""
    path = os.path.normpath(path)
    command = ["dpkg", "-S", path] if root == "/" else ["chroot", root, "dpkg", "-S", path]
    real = os.path.realpath(os.path.join(root, path.lstrip("/")))
    candidates = [path]
    if root == "/":
        candidates.append(real)
    else:
        candidates.append("/" + os.path.relpath(real, root))
    for candidate in candidates:
        command[-1] = candidate
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.split(":")[0].strip()
    return None


def installed_version(package, root):
    command = ["dpkg-query", "-W", "-f=${Version}", package]
    if root != "/":
        command = ["chroot", root] + command
    done = subprocess.run(command, capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def copyright_text(package, root):
    path = os.path.join(root, "usr/share/doc", package, "copyright")
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--map", action="append", required=True)
    parser.add_argument("--root", default="/")
    parser.add_argument("--libraries", nargs="*", default=[])
    parser.add_argument("--title", required=True)
    parser.add_argument("out")
    args = parser.parse_args()
    archives, objects = set(), set()
    for name in args.map:
        with open(name, encoding="utf-8", errors="replace") as f:
            a, o = linked_files(f.read())
        if not a:
            sys.exit(f"notices: {name} names no library: not a link map or trace")
        archives.update(a)
        objects.update(o)
    archives, objects = sorted(archives), sorted(objects)

    found = {}  # component index -> the linked files it covers, with their packages
    missing = []
    libraries = [os.path.realpath(d) for d in args.libraries]
    for path in archives + objects:
        real = os.path.realpath(path)
        ours = any(real.startswith(d + os.sep) for d in libraries) or path.startswith("/opt/velmora/")
        if not ours and (OURS.search(path) or not path.startswith("/") or EMCC_TEMPORARY.search(path)):
            continue  # our own code, in the build tree: LICENSE covers it
        if ours:
            package = None
            which = [i for i, c in enumerate(COMPONENTS) if os.path.basename(path) in c.get("built", [])]
            what = os.path.basename(path)
        else:
            package = package_of(path, args.root)
            which = [i for i, c in enumerate(COMPONENTS) if package in c.get("packages", [])]
            what = f"{path} (from {package or 'no Debian package'})"
        if not which:
            missing.append(what)
        else:
            found.setdefault(which[0], []).append((os.path.basename(path), package))
    if missing:
        for what in missing:
            print(f"notices: no notice for {what}", file=sys.stderr)
        sys.exit(1)

    sections = []
    for i in sorted(found):
        c = COMPONENTS[i]
        if "text" in c:
            package, root = c["text"], "/"
            have = installed_version(package, root)
            if have != c["version"]:
                sys.exit(f"notices: {c['name']} is built from {c['version']}, but {package} is {have}")
        else:
            # The runtime's own package, in the system that linked it.
            package = sorted({p for _, p in found[i]})[0]
            root = args.root
        files = ", ".join(sorted({name for name, _ in found[i]}))
        sections.append((c, package, files, copyright_text(package, root)))
    sections.append((FONT, FONT["text"], "the glyph sheet inside the program",
                     copyright_text(FONT["text"], "/")))

    rule = "=" * 78
    out = [f"Third-party notices for {args.title}", "",
           "Velmora's own code and assets are under the MIT licence (LICENSE). The program also",
           "holds the components below; each is listed with its licence, then the copyright and",
           "licence texts of the Debian package it was built from, as Debian ships them.", ""]
    for c, package, files, _ in sections:
        out.append(f"- {c['name']}: {c['licence']}")
    for c, package, files, text in sections:
        out += ["", rule, c["name"], f"Licence: {c['licence']}", f"Linked from: {files}",
                f"Text: the copyright file of the Debian package {package}", rule, "", text.rstrip()]
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
