#!/usr/bin/env python3
"""Checks benchmark budgets against the Google Benchmark JSON files of one run.

Each budget line is either
    BM_A <= 2.0 x BM_B      (CPU time of A at most 2.0 times that of B, same run)
    BM_A <= 100 us          (CPU time of A at most an absolute figure: ns, us, ms, s)
Lines starting with # are comments.
"""
import json, pathlib, re, sys

UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def load(folder):
    times = {}
    for path in pathlib.Path(folder).glob("*.json"):
        for b in json.loads(path.read_text()).get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            name = b["name"].split("/")[0]
            times[name] = b["cpu_time"] * UNITS[b.get("time_unit", "ns")]
    return times

def main():
    budgets, folder = sys.argv[1], sys.argv[2]
    times = load(folder)
    failed = 0
    for line in pathlib.Path(budgets).read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.fullmatch(r"(\S+)\s*<=\s*([\d.]+)\s*x\s*(\S+)", line)
        a = re.fullmatch(r"(\S+)\s*<=\s*([\d.]+)\s*(ns|us|ms|s)", line)
        if m:
            name, factor, base = m.group(1), float(m.group(2)), m.group(3)
            if name not in times or base not in times:
                print(f"MISSING {line}"); failed += 1; continue
            ratio = times[name] / times[base]
            ok = ratio <= factor
            print(f"{'OK  ' if ok else 'OVER'} {name} = {ratio:.2f} x {base} (budget {factor} x)")
        elif a:
            name, limit = a.group(1), float(a.group(2)) * UNITS[a.group(3)]
            if name not in times:
                print(f"MISSING {line}"); failed += 1; continue
            ok = times[name] <= limit
            print(f"{'OK  ' if ok else 'OVER'} {name} = {times[name] / 1e3:.1f} us (budget {limit / 1e3:.1f} us)")
        else:
            print(f"BAD LINE {line}"); failed += 1; continue
        failed += 0 if ok else 1
    sys.exit(1 if failed else 0)

if __name__ == "__main__":
    main()
