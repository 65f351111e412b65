#!/usr/bin/env python3
"""Derives the x64 host's export names from the 32-bit list: the same declarations with the
x64 mangling. Member functions lose the thiscall code (QAE -> QEAA, QBE -> QEBA, and the
virtual and protected forms alike); every pointer and reference gains the __ptr64 mark
(PAX -> PEAX, AAN -> AEAN, PBD -> PEBD). A 32-bit `I` may have been a size_t (`_K` on x64);
no name the module imports has one. Usage: derive-x64.py host-2016-x86.txt > host-x64.txt"""
import re
import sys

MEMBER = re.compile(r"@@([QUMAEIS])([AB])E")   # access/virtual, this-cv, __thiscall


def derive(name: str) -> str:
    if not name.startswith("?"):
        return name
    head, sep, tail = name.partition("@@")
    if not sep:
        return name
    tail = "@@" + tail
    member = MEMBER.match(tail)
    if member:
        prefix = "@@" + member.group(1) + "E" + member.group(2) + "A"
        rest = tail[member.end():]
    elif tail.startswith("@@YA") or tail.startswith("@@SA"):
        prefix, rest = tail[:4], tail[4:]
    else:
        return name
    return head + prefix + mark_pointers(rest)


def mark_pointers(types: str) -> str:
    # Walks the type codes; a name inside (ending in @) is copied as it is.
    out = []
    i = 0
    while i < len(types):
        c = types[i]
        if c in "VUTW" and i + 1 < len(types):
            # class/struct/union name, or enum (W4Name@@)
            j = i + 1
            if c == "W":
                j += 1
            end = types.find("@@", j)
            if end < 0:
                out.append(types[i:])
                break
            out.append(types[i:end + 2])
            i = end + 2
            continue
        if c in "PAQR" and i + 1 < len(types) and types[i + 1] in "ABCD":
            out.append(c + "E" + types[i + 1])
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


for line in open(sys.argv[1]):
    name = line.strip()
    if not name:
        continue
    imp = name.startswith("__imp_")
    base = derive(name[6:] if imp else name)
    print(("__imp_" if imp else "") + base)
