#!/usr/bin/env python3
"""Runs the five reference programs in the engine's script language beside their Tcl and Python
versions and prints one table of best-of-five wall times and the ratio engine / min(Tcl, Python).

Run by hand from the source tree after a Release build (tools/setup.sh installs tclsh):

    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEXMORAL_SANITIZE=OFF
    cmake --build build --target wexmoral-bare wexmoral-pack
    python3 bench/compare_scripts.py [--build build] [--reference /work/shared/perf] [--runs 5]

Every output is checked before any time counts: a wrong answer stops the run.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

PROGRAMS = [
    ("loop", "50000005000000"),
    ("strbuild", "10000000"),
    ("lines", "28571 2200000"),
    ("arrays", "499999500000"),
    ("fib", "832040"),
]


def best_time(command, expected, runs, cwd=None):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
        elapsed = time.perf_counter() - start
        output = result.stdout.strip()
        if result.returncode != 0 or (expected is not None and output != expected):
            sys.exit(f"{' '.join(command)}: exit {result.returncode}, printed {output!r}, expected {expected!r}\n"
                     f"{result.stderr}")
        best = elapsed if best is None else min(best, elapsed)
    return best


def pack(build, script, folder):
    program = os.path.join(folder, os.path.splitext(os.path.basename(script))[0])
    subprocess.run([os.path.join(build, "tools", "wexmoral-pack"), "--engine", os.path.join(build, "engine", "wexmoral-bare"),
                    "--output", program, "--stack", script], check=True)
    return program


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--reference", default="/work/shared/perf")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    scripts = os.path.join(here, "scripts")
    # The interpreter itself, not a version manager's launcher in front of it.
    python = subprocess.run(["python3", "-c", "import sys; print(sys.executable)"], capture_output=True, text=True,
                            check=True).stdout.strip()

    with tempfile.TemporaryDirectory(prefix="wexmoral-compare-") as folder:
        startup = best_time([pack(build, os.path.join(scripts, "empty.script"), folder), "-ui"], "", args.runs, folder)
        print(f"engine start-up (empty startUp that quits): {startup * 1000:.1f} ms, {os.cpu_count()} cores")
        print(f"{'program':<10} {'engine s':>9} {'Tcl s':>9} {'Python s':>9} {'engine/min':>11}")
        for name, expected in PROGRAMS:
            program = pack(build, os.path.join(scripts, name + ".script"), folder)
            engine = best_time([program, "-ui"], expected, args.runs, folder)
            tcl = best_time(["tclsh", os.path.join(args.reference, name + ".tcl")], expected, args.runs)
            py = best_time([python, os.path.join(args.reference, name + ".py")], expected, args.runs)
            ratio = engine / min(tcl, py)
            print(f"{name:<10} {engine:>9.3f} {tcl:>9.3f} {py:>9.3f} {ratio:>11.2f}", flush=True)


if __name__ == "__main__":
    main()
