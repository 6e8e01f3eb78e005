"""The report of scripts/coverage.sh: line coverage per source file from an
lcov file, the lines that never ran, and which of those the list of
unreachable lines names.

usage: coverage_report.py ROOT UNREACHABLE_LIST LCOV...

A line counts as run when it ran in any of the LCOV files.

The list has one line per unreachable line of source: the file (relative to
ROOT), a tab, the text of the line with its indentation taken away, a tab,
the reason.  Lines are named by their text rather than their number, so
that the list outlives edits around them; a text that occurs more than once
in its file names every line that carries it.
"""
import os
import sys


def read_lcov(path, files):
    current = None
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("SF:"):
                current = files.setdefault(line[3:], {})
            elif line.startswith("DA:") and current is not None:
                number, count = line[3:].split(",")[:2]
                n = int(number)
                current[n] = max(current.get(n, 0), int(count))
            elif line == "end_of_record":
                current = None
    return files


def read_list(path):
    named = {}
    if not os.path.exists(path):
        return named
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3:
                sys.exit("%s: not file<TAB>text<TAB>reason: %r" % (path, line))
            named.setdefault(parts[0], {})[parts[1].strip()] = parts[2]
    return named


def main():
    root, list_path = sys.argv[1:3]
    files = {}
    for lcov in sys.argv[3:]:
        read_lcov(lcov, files)
    named = read_list(list_path)
    used = set()
    total_lines = total_run = unlisted = listed = 0
    rows = []
    never = []
    for path in sorted(files):
        lines = files[path]
        rel = os.path.relpath(path, root)
        run = sum(1 for c in lines.values() if c > 0)
        total_lines += len(lines)
        total_run += run
        rows.append((rel, run, len(lines)))
        source = open(path, errors="replace").read().split("\n")
        for n in sorted(k for k, c in lines.items() if c == 0):
            text = source[n - 1].strip() if n - 1 < len(source) else ""
            reason = named.get(rel, {}).get(text)
            if reason is None:
                unlisted += 1
            else:
                listed += 1
                used.add((rel, text))
            never.append("%s:%d: %s%s" % (rel, n, text, "" if reason is None else "    [%s]" % reason))
    print("line coverage of the library, both builds, fuzz corpora and tests:")
    for rel, run, count in rows:
        print("  %-40s %6.2f%%  %4d of %4d lines" % (rel, 100.0 * run / count if count else 100.0, run, count))
    print("  %-40s %6.2f%%  %4d of %4d lines" % ("total", 100.0 * total_run / total_lines, total_run, total_lines))
    print()
    print("lines never run (%d), [reason] where scripts/coverage-unreachable.txt names them:" % len(never))
    for line in never:
        print("  " + line)
    stale = [(f, t) for f, texts in named.items() for t in texts if (f, t) not in used]
    for f, t in stale:
        print("  named unreachable but run, or gone: %s: %s" % (f, t))
    print()
    print("never run: %d named unreachable, %d not named" % (listed, unlisted))


if __name__ == "__main__":
    main()
