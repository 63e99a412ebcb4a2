"""Pairs benchmark figures with their peers.

A figure is named NAME/ours and its peer NAME/peer (Google Benchmark names,
with any /arguments after them). Reads the JSON report on stdin and prints
NAME OURS PEER RATIO from the medians.
"""
import json
import re
import sys

pattern = re.compile(sys.argv[1] if len(sys.argv) > 1 else ".")
report = json.load(sys.stdin)
medians = {}
for b in report.get("benchmarks", []):
    if b.get("aggregate_name") != "median":
        continue
    # Run options Google Benchmark appends to names are not part of a pair's
    # name (a peer may need manual time or its own minimum time).
    name = re.sub(r"/(manual_time|real_time|min_time:[^/]*|iterations:[^/]*)", "", b["run_name"])
    m = re.match(r"^(.*?)/(ours|peer)(/.*)?$", name)
    if not m:
        continue
    key = m.group(1) + (m.group(3) or "")
    medians.setdefault(key, {})[m.group(2)] = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
for key, pair in medians.items():
    if not pattern.search(key) or "ours" not in pair or "peer" not in pair:
        continue
    ratio = pair["ours"] / pair["peer"] if pair["peer"] else float("inf")
    print(f"{key:<48} {pair['ours']:12.1f} {pair['peer']:12.1f} {ratio:8.3f}")
