#!/usr/bin/env python3
"""Runs the five reference programs in the engine's script language beside their Tcl and Python
versions and prints one table of best-of-five wall times and the ratio engine / min(Tcl, Python).

Run by hand from the source tree after the run command's Release build (tools/setup.sh installs
tclsh):

    bash tools/run.sh
    python3 bench/compare_scripts.py [--build build-run] [--reference /work/shared/perf] [--runs 5]

Every output is checked before any time counts: a wrong answer stops the run.
"""
import argparse
import os
import resource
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
    """Best wall time and best processor time (user and system) of runs, in seconds."""
    best_wall = best_cpu = None
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        output = result.stdout.strip()
        if result.returncode != 0 or (expected is not None and output != expected):
            sys.exit(f"{' '.join(command)}: exit {result.returncode}, printed {output!r}, expected {expected!r}\n"
                     f"{result.stderr}")
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best_wall, best_cpu


def pack(build, script, folder):
    program = os.path.join(folder, os.path.splitext(os.path.basename(script))[0])
    subprocess.run([os.path.join(build, "tools", "wexmoral-pack"), "--engine", os.path.join(build, "engine", "wexmoral-bare"),
                    "--output", program, "--stack", script], check=True)
    return program


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "build-run"))
    parser.add_argument("--reference", default="/work/shared/perf")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--python", default="python3", help="the Python to compare with (default: python3 on PATH)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    scripts = os.path.join(here, "scripts")
    # The interpreter itself, not a version manager's launcher in front of it.
    python = subprocess.run([args.python, "-c", "import sys; print(sys.executable)"], capture_output=True, text=True,
                            check=True).stdout.strip()

    with tempfile.TemporaryDirectory(prefix="wexmoral-compare-") as folder:
        startup, startup_cpu = best_time([pack(build, os.path.join(scripts, "empty.script"), folder), "-ui"], "",
                                         args.runs, folder)
        print(f"engine start-up (empty startUp that quits): {startup * 1000:.1f} ms wall, {startup_cpu * 1000:.1f} ms cpu; "
              f"{os.cpu_count()} cores; Python: {python}")
        # Wall times decide; processor times beside them show what a busy machine hides.
        print(f"{'program':<10} {'engine s':>9} {'Tcl s':>9} {'Python s':>9} {'engine/min':>11}   "
              f"{'cpu: engine':>11} {'Tcl':>7} {'Python':>7} {'engine/min':>11}")
        for name, expected in PROGRAMS:
            program = pack(build, os.path.join(scripts, name + ".script"), folder)
            engine, engine_cpu = best_time([program, "-ui"], expected, args.runs, folder)
            tcl, tcl_cpu = best_time(["tclsh", os.path.join(args.reference, name + ".tcl")], expected, args.runs)
            py, py_cpu = best_time([python, os.path.join(args.reference, name + ".py")], expected, args.runs)
            print(f"{name:<10} {engine:>9.3f} {tcl:>9.3f} {py:>9.3f} {engine / min(tcl, py):>11.2f}   "
                  f"{engine_cpu:>11.3f} {tcl_cpu:>7.3f} {py_cpu:>7.3f} {engine_cpu / min(tcl_cpu, py_cpu):>11.2f}",
                  flush=True)


if __name__ == "__main__":
    main()
