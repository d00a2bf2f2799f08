#!/usr/bin/env python3
"""Checks that every hook between the library's parts is one declaration the
compiler sees on both sides.

A family that is not built yet is referenced weakly, and only through its own
public header (FAMILY_HEADERS below), which its definitions will include. This
fails when
  (a) "__attribute__((weak))" appears in any other source file;
  (b) a .cpp file declares, with C linkage, a function that a library file of
      another folder defines (a prototype copied by hand, which no compiler
      holds to the definition);
  (c) a function of a family header is defined in a library folder while the
      header still marks it weak (the family landed: its weak mark goes);
  (d) with --library, the built shared library has a weak undefined symbol
      that no family header names: a hook of a built family that would not
      resolve to its definition.

Usage: check_hooks.py [--root DIR] [--library FILE] [--self-test]
Exit status 0 when every hook is sound, 1 otherwise.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

# The public headers of the families not built yet, each with its weak macro.
# Every family has landed, so none may hold a weak hook now; a family added
# later lists its header here until its definitions exist.
FAMILY_HEADERS = ()

# Trees that are not the library: stand-ins there may define family functions.
NOT_LIBRARY = ("build", "tests", "bench", "fuzz", "host", "tools", "docs", "scripts")
SKIP_DIRS = {".git", "build", "node_modules"}
SOURCE_EXT = (".h", ".hpp", ".c", ".cc", ".cpp")

WEAK = "__attribute__((weak))"
IDENT = r"[A-Za-z_]\w*"
# A function head at namespace scope: return type words, the name, the
# parameter list (may span lines, may hold one level of parentheses).
HEAD = r"(?m)^[ \t]*(?:extern\s+\"C\"\s+)?(?:" + IDENT + r"[\s\*&]+)+?(" + IDENT + r")\s*\(((?:[^;{}()]|\([^()]*\))*)\)"
DEFINITION = re.compile(HEAD + r"\s*(?:const\s*)?(?:noexcept\s*)?\{")
DECLARATION = re.compile(HEAD + r"\s*(?:__attribute__\(\(\w+\)\)\s*)?;")
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "else", "do", "new", "delete", "case"}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', lambda m: '"C"' if m.group(0) == '"C"' else '""', text)


def sources(root):
    for top, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCE_EXT):
                path = os.path.join(top, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def in_library(rel):
    return rel.split("/")[0] not in NOT_LIBRARY


def c_linkage_spans(text):
    """(start, end) of every extern "C" { ... } block and extern "C" line."""
    spans = []
    for m in re.finditer(r'extern\s+"C"\s*\{', text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        spans.append((m.end(), i))
    for m in re.finditer(r'extern\s+"C"\s+(?!\{)[^;{]*[;{]', text):
        spans.append((m.start(), m.end()))
    return spans


def brace_depth_at(text, pos, spans):
    """Brace depth at pos, not counting the extern "C" block that holds it."""
    depth = text.count("{", 0, pos) - text.count("}", 0, pos)
    return depth - sum(1 for s, e in spans if s <= pos < e and text[s - 1] == "{")


def defined_names(text):
    """Names defined at global scope (C++ namespaces hold no C hooks)."""
    spans = c_linkage_spans(text)
    return {
        m.group(1)
        for m in DEFINITION.finditer(text)
        if m.group(1) not in KEYWORDS and brace_depth_at(text, m.start(), spans) == 0
    }


def c_declarations(text):
    """Names declared (not defined) with C linkage at namespace scope."""
    spans = c_linkage_spans(text)
    found = set()
    for m in DECLARATION.finditer(text):
        name = m.group(1)
        if name in KEYWORDS or not any(s <= m.start(1) < e for s, e in spans):
            continue
        if brace_depth_at(text, m.start(), spans) == 0:
            found.add(name)
    return found


def weak_names(text):
    """Functions a family header declares with its weak macro."""
    macro = re.search(r"#define\s+(" + IDENT + r")\s+__attribute__\(\(weak\)\)", text)
    if not macro:
        return set()
    return {m.group(1) for m in re.finditer(r"\b" + macro.group(1) + r"\b[^;(]*?\b(" + IDENT + r")\s*\(", text)}


def check(root, library=None, families=None):
    families = FAMILY_HEADERS if families is None else families
    problems = []
    texts = {}
    for rel, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            texts[rel] = f.read()

    # (a) weak marks only in the family headers
    for rel, text in texts.items():
        if rel not in families and WEAK in strip_comments(text):
            problems.append(f"{rel}: {WEAK} outside a family header; declare the hook in its family's public header")

    # where each library function is defined
    home = {}
    for rel, text in texts.items():
        if in_library(rel) and not rel.endswith((".h", ".hpp")):
            for name in defined_names(strip_comments(text)):
                home.setdefault(name, set()).add(os.path.dirname(rel))

    # (b) copied prototypes
    for rel, text in texts.items():
        if not rel.endswith((".c", ".cc", ".cpp")):
            continue
        folder = os.path.dirname(rel)
        for name in sorted(c_declarations(strip_comments(text))):
            elsewhere = sorted(home.get(name, set()) - {folder})
            if elsewhere:
                problems.append(f"{rel}: declares {name}, defined in {elsewhere[0]}/; include its header instead")

    # (c) a landed family keeps no weak mark
    for rel in families:
        text = texts.get(rel)
        if text is None:
            continue
        for name in sorted(weak_names(strip_comments(text))):
            if name in home:
                where = sorted(home[name])[0]
                problems.append(f"{rel}: {name} is defined in {where}/ but still declared weak; drop the weak mark")

    # (d) the built library references weakly only what a family header names
    if library:
        allowed = set()
        for rel in families:
            allowed |= weak_names(strip_comments(texts.get(rel, "")))
        out = subprocess.run(["nm", "-D", "--undefined-only", library], capture_output=True, text=True, check=True)
        for line in out.stdout.splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] == "w":
                name = parts[1].split("@")[0]
                # the toolchain's own optional hooks (__gmon_start__, _ITM_*, __cxa_finalize)
                if not name.startswith("_") and name not in allowed:
                    problems.append(f"{library}: weak reference to {name}, which no family header names")
    return problems


def self_test():
    files = {
        "navi/navi_engine.h": "#define L_WEAK __attribute__((weak))\nL_WEAK int LabelA(int x);\n",
        "navi/navi_engine.cpp": '#include "navi/navi_engine.h"\nint LabelA(int x) { return x; }\n',
        "controller/a.cpp": 'extern "C" {\nint Copied(int a,\n  int b);\n__attribute__((weak)) void Weak(void);\n'
        "static int sLocal(int a);\nint Mine(void) { return 0; }\n}\n"
        'extern "C" int AlsoCopied(void);\n',
        "platform/b.cpp": 'extern "C" {\nint Copied(int a, int b) { return a + b; }\nint AlsoCopied(void) {\n'
        "  if (1) { return 0; }\n  return 1;\n}\n}\n",
        "platform/c.cpp": 'extern "C" int Copied(int a, int b);  // same folder: fine\n'
        "namespace ns {\nint LabelA(int x) { return x; }\n}\n",
        "tests/x/stand_in_test.cpp": 'extern "C" int LabelB(void) { return 1; }\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        got = check(root, families=("navi/navi_engine.h",))
    want = [
        "controller/a.cpp: __attribute__((weak)) outside",
        "controller/a.cpp: declares AlsoCopied, defined in platform/",
        "controller/a.cpp: declares Copied, defined in platform/",
        "navi/navi_engine.h: LabelA is defined in navi/",
    ]
    missing = [w for w in want if not any(g.startswith(w) for g in got)]
    if missing or len(got) != len(want):
        print("check_hooks self-test failed:\n  got " + "\n      ".join(got) + "\n  missing " + ", ".join(missing))
        return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--library", help="the built shared library, for its weak references")
    parser.add_argument("--self-test", action="store_true", help="check the checker on a small tree first")
    args = parser.parse_args()
    if args.self_test and not self_test():
        return 1
    problems = check(args.root, args.library)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} unsound hook(s)")
        return 1
    print("hooks: every hook is one declaration in its family's header")
    return 0


if __name__ == "__main__":
    sys.exit(main())
