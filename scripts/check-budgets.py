#!/usr/bin/env python3
"""Checks benchmark budgets against the Google Benchmark JSON files of one run of scripts/bench.

Each budget line is either
    BM_A <= 2.0 x BM_B      (CPU time of A at most 2.0 times that of B, both from the same program's run)
    BM_A <= 100 us          (CPU time of A at most an absolute figure: ns, us, ms, s)
Lines starting with # are comments. A ratio is measured within one program (one JSON file): each program
that is held to a multiple of a floor runs that floor itself, so both figures see the same machine load.
A ratio whose two benchmarks share no file is reported MISSING.
"""
import json, pathlib, re, sys

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def load(folder):
    """Program (file stem) -> benchmark name -> CPU time in ns."""
    runs = {}
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        times = runs.setdefault(path.stem, {})
        for b in json.loads(path.read_text()).get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            name = b["name"].split("/")[0]
            times[name] = b["cpu_time"] * UNITS[b.get("time_unit", "ns")]
    return runs

def find(runs, name, base=None):
    """The (program, times) that holds `name` (and `base`, when given); None when no program does."""
    for program, times in runs.items():
        if name in times and (base is None or base in times):
            return program, times
    return None

def main():
    budgets, folder = sys.argv[1], sys.argv[2]
    runs = load(folder)
    failed = 0
    for line in pathlib.Path(budgets).read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.fullmatch(r"(\S+)\s*<=\s*([\d.]+)\s*x\s*(\S+)", line)
        a = re.fullmatch(r"(\S+)\s*<=\s*([\d.]+)\s*(ns|us|ms|s)", line)
        if m:
            name, factor, base = m.group(1), float(m.group(2)), m.group(3)
            found = find(runs, name, base)
            if not found:
                print(f"MISSING {line}"); failed += 1; continue
            program, times = found
            ratio = times[name] / times[base]
            ok = ratio <= factor
            print(f"{'OK  ' if ok else 'OVER'} {name} = {ratio:.2f} x {base} (budget {factor} x, {program})")
        elif a:
            name, limit = a.group(1), float(a.group(2)) * UNITS[a.group(3)]
            found = find(runs, name)
            if not found:
                print(f"MISSING {line}"); failed += 1; continue
            program, times = found
            ok = times[name] <= limit
            print(f"{'OK  ' if ok else 'OVER'} {name} = {times[name] / 1e3:.1f} us (budget {limit / 1e3:.1f} us)")
        else:
            print(f"BAD LINE {line}"); failed += 1; continue
        failed += 0 if ok else 1
    sys.exit(1 if failed else 0)

if __name__ == "__main__":
    main()
