#!/usr/bin/env python3
"""A mutation check by hand: makes each one-line change of a list alone, builds, runs the fast
suite, says whether a test caught it, and puts the file back.

Usage: scripts/mutation-check.py [--preset NAME] [--test-command COMMAND] LIST [CTEST ARGUMENTS...]

LIST holds one change a line, its three fields separated by TABs:

    FILE<TAB>TEXT<TAB>REPLACEMENT

FILE is relative to the repository's top; the first line of it that holds TEXT has TEXT
replaced by REPLACEMENT (both taken literally). Blank lines and lines starting with # are
skipped. The preset (release unless --preset says otherwise) must be configured; the ctest
arguments (say -L accuracy, -R '^korvane\\.') narrow the suite, which is otherwise the whole
preset, run with as many jobs as there are processors. --test-command runs COMMAND with the
shell, from the top, in place of ctest: the page's tests, say, after --preset wasm builds it.

A change is caught when the build fails or a test fails; it survived when everything passes.
Each file is written back byte for byte after its change, also when the run is interrupted,
and the tree is built again at the end. Exit status 0 when every change was caught, 1 when some
survived, 2 for a list that cannot be applied. A tool for developers, not a check of CI.
"""

import os
import subprocess
import sys


def parse(list_path):
    mutants = []
    with open(list_path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3:
                sys.exit(f"{list_path}:{number}: want FILE, TEXT and REPLACEMENT separated by TABs")
            mutants.append((number, *fields))
    return mutants


def run(command, log):
    return subprocess.run(command, stdout=log, stderr=subprocess.STDOUT).returncode == 0


def main():
    args = sys.argv[1:]
    preset = "release"
    test_command = None
    while len(args) >= 2 and args[0] in ("--preset", "--test-command"):
        if args[0] == "--preset":
            preset = args[1]
        else:
            test_command = args[1]
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    list_path, ctest_args = args[0], args[1:]
    mutants = parse(list_path)
    top = subprocess.run(
        ["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True, check=True
    ).stdout.strip()
    list_path = os.path.abspath(list_path)
    os.chdir(top)
    jobs = str(os.cpu_count() or 2)
    build = ["cmake", "--build", "--preset", preset]
    test = ["ctest", "--preset", preset, "-j", jobs, "--output-on-failure"] + ctest_args
    if test_command is not None:
        test = ["sh", "-c", test_command]
    log_path = os.path.join(top, "build", f"mutation-check-{preset}.log")
    os.makedirs(os.path.dirname(log_path), exist_ok=True)
    survived = []
    caught = 0
    with open(log_path, "w", encoding="utf-8") as log:
        if not run(build, log) or not run(test, log):
            sys.exit(f"the suite fails before any change; see {log_path}")
        for number, path, text, replacement in mutants:
            with open(path, "rb") as f:
                original = f.read()
            lines = original.decode("utf-8").split("\n")
            at = next((i for i, line in enumerate(lines) if text in line), None)
            if at is None:
                print(f"{list_path}:{number}: {path}: no line holds {text!r}", file=sys.stderr)
                sys.exit(2)
            lines[at] = lines[at].replace(text, replacement, 1)
            label = f"{path}:{at + 1}: {text!r} -> {replacement!r}"
            print(f"== {label}", file=log, flush=True)
            try:
                with open(path, "wb") as f:
                    f.write("\n".join(lines).encode("utf-8"))
                if not run(build, log):
                    verdict = "caught (build)"
                elif not run(test, log):
                    verdict = "caught"
                else:
                    verdict = "SURVIVED"
            finally:
                with open(path, "wb") as f:
                    f.write(original)
            if verdict == "SURVIVED":
                survived.append(label)
            else:
                caught += 1
            print(f"{verdict:15} {label}", flush=True)
        run(build, log)
    print(f"{caught} of {len(mutants)} caught, {len(survived)} survived; the log is {log_path}")
    return 1 if survived else 0


if __name__ == "__main__":
    sys.exit(main())
