"""End-to-end pairs: whole `velto-host process` runs against sox on the same
files, timed as wall time of the process (start-up, reading, filtering,
writing). Each repetition runs ours and the peer in alternating order, so
neither always meets the other's warm page cache. Prints NAME OURS PEER
RATIO (medians in ns) like pair.py.

    python3 bench/process_pairs.py BUILD_BIN [FILTER] [REPETITIONS]
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def wall(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1e9


def main():
    bin_dir = sys.argv[1]
    pattern = re.compile(sys.argv[2] if len(sys.argv) > 2 else ".")
    reps = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    sox = shutil.which("sox")
    host = os.path.join(bin_dir, "velto-host")
    plugin = os.path.join(bin_dir, "VeltoPlug.so")
    if not sox or not os.path.exists(host):
        print("process: sox or velto-host missing, end-to-end pairs skipped", file=sys.stderr)
        return
    with tempfile.TemporaryDirectory(prefix="velto-bench-") as work:
        files = {
            "10min-float": (600, ["-e", "floating-point", "-b", "32"]),
            "10min-pcm16": (600, ["-b", "16"]),
            "1s-pcm16": (1, ["-b", "16"]),
        }
        for name, (seconds, enc) in files.items():
            subprocess.run([sox, "-n", "-r", "44100", "-c", "2", *enc, os.path.join(work, name + ".wav"),
                            "synth", str(seconds), "whitenoise", "vol", "0.5"], check=True)
        pairs = [
            ("process-10min-float-vs-sox-copy", "10min-float", []),
            ("process-10min-float-vs-sox-highpass", "10min-float", ["highpass", "10"]),
            ("process-10min-pcm16-vs-sox-copy", "10min-pcm16", []),
            ("process-10min-pcm16-vs-sox-highpass", "10min-pcm16", ["highpass", "10"]),
            ("process-1s-pcm16-vs-sox-highpass", "1s-pcm16", ["highpass", "10"]),
        ]
        for label, name, effect in pairs:
            if not pattern.search(label):
                continue
            src = os.path.join(work, name + ".wav")
            out = os.path.join(work, "out.wav")
            ours_cmd = [host, "process", src, out, "--plugin", plugin]
            peer_cmd = [sox, src, out, *effect]
            ours, peer = [], []
            wall(ours_cmd)  # the input into the page cache
            for i in range(reps):
                if i % 2 == 0:
                    ours.append(wall(ours_cmd))
                    peer.append(wall(peer_cmd))
                else:
                    peer.append(wall(peer_cmd))
                    ours.append(wall(ours_cmd))
            o, p = statistics.median(ours), statistics.median(peer)
            print(f"{label:<48} {o:12.1f} {p:12.1f} {o / p:8.3f}")


if __name__ == "__main__":
    main()
