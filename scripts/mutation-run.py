#!/usr/bin/env python3
"""Single-line mutants against the test set: which ones do the tests catch?

    scripts/mutation-run.py TABLE [--tree DIR] [--scratch DIR] [--build DIR]
                            [--jobs N] [--only LABEL_PART] [--log FILE]

TABLE holds one mutant a line, four fields separated by tabs: the file (from
the top of the tree), a fragment of one line that occurs exactly once in
that file, its replacement, and a label. Blank lines and lines starting
with '#' are skipped.

The tree (default: this script's tree) is never changed: its tracked and
new files are copied to the scratch folder (default: the tree itself, for a
tree kept for this purpose) and each mutant is applied there, then the
original text is put back, on every way out. For every mutant:
  - the native build (RelWithDebInfo, KORVELAN_TESTS=ON) is rebuilt; a build
    failure counts as "does not compile", outside the score;
  - ctest runs everything but the POV-Ray render checks (label render), each
    test limited to 60 s, stopping at the first failure;
  - a mutant the native tests did not catch, in code the WebAssembly module
    is built from, is built into korvelan.wasm (`make` target of `make web`)
    and run through web/test/module_test.mjs against the native program.
A mutant is caught when a test fails. The score is caught / compiled.
"""
import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

TEST_TIMEOUT = 60


def run(cmd, cwd, timeout=None):
    """Runs cmd quietly; returns (ok, tail of its output)."""
    try:
        done = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=timeout, start_new_session=True)
    except subprocess.TimeoutExpired:
        return False, "timed out"
    text = done.stdout.decode(errors="replace")
    return done.returncode == 0, text


def read_table(path):
    mutants = []
    for number, line in enumerate(pathlib.Path(path).read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 4:
            sys.exit(f"{path}:{number}: expected 4 tab-separated fields, got {len(fields)}")
        mutants.append(dict(zip(("file", "fragment", "replacement", "label"), fields)))
    return mutants


def copy_tree(tree, scratch):
    """The tree's tracked and new files into scratch (a plain copy, no git);
    files left unchanged keep their times, so the build there stays current."""
    listed = subprocess.run(["git", "-C", str(tree), "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, stdout=subprocess.PIPE).stdout
    for name in filter(None, listed.decode().split("\0")):
        source, target = tree / name, scratch / name
        if not source.is_file():
            continue  # deleted but not yet committed
        if target.is_file() and target.read_bytes() == source.read_bytes():
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target)


def in_web_module(path):
    """Whether the file is compiled into korvelan.wasm or is the module's JavaScript."""
    if path.startswith("web/"):
        return True
    if path.startswith("src/platform/"):
        return path.endswith(("wasi.cpp", "posix_write.cpp", ".h"))
    return path.startswith("src/") and not path.endswith("main.cpp") and \
        not path.startswith("src/support/")


class Runner:
    def __init__(self, scratch, build, jobs):
        self.scratch = scratch
        self.build = build
        self.jobs = jobs
        self.web_build = build.parent / (build.name + "-web")

    def build_native(self):
        if not (self.build / "CMakeCache.txt").exists():
            ok, out = run(["cmake", "-S", str(self.scratch), "-B", str(self.build),
                           "-DKORVELAN_TESTS=ON"], self.scratch)
            if not ok:
                return False, out
        return run(["cmake", "--build", str(self.build), "-j", str(self.jobs)], self.scratch)

    def native_tests(self):
        ok, out = run(["ctest", "-j", str(self.jobs), "--timeout", str(TEST_TIMEOUT), "-LE",
                       "render", "--stop-on-failure"], self.build)
        summary = out.split("The following tests FAILED:", 1)[-1] if not ok else ""
        failed = [l.split(" - ", 1)[1].strip() for l in summary.splitlines() if " - " in l]
        return ok, ", ".join(failed[:3]) or out[-300:]

    def build_web(self):
        wasm = self.web_build / "site" / "korvelan.wasm"
        return run(["make", "-s", "-C", str(self.scratch), f"JOBS={self.jobs}",
                    f"BUILD_WEB={self.web_build}", str(wasm)],
                   self.scratch)

    def web_tests(self):
        ok, out = run(["node", "web/test/module_test.mjs",
                       str(self.web_build / "site" / "korvelan.wasm"),
                       str(self.build / "src" / "app" / "korvelan"), "tests/e2e/golden"],
                      self.scratch, timeout=4 * TEST_TIMEOUT)
        failed = [l[len("not ok "):].strip() for l in out.splitlines() if l.startswith("not ok ")]
        return ok, "module_test: " + (", ".join(failed[:3]) or out[-200:])

    def judge(self, path):
        """'caught' with the failing tests, 'survived', or 'does not compile'."""
        web_only = path.startswith("web/")
        # Also for the page's own code: the module is held against the
        # native program, which the last mutant's build may have left changed.
        ok, out = self.build_native()
        if not ok:
            return "does not compile", out[-300:]
        if not web_only:
            ok, failed = self.native_tests()
            if not ok:
                return "caught", failed
        if in_web_module(path):
            ok, out = self.build_web()
            if not ok:
                return "does not compile", out[-300:]
            ok, failed = self.web_tests()
            if not ok:
                return "caught", failed
        return "survived", ""


def stop_on_signal(number, frame):
    raise SystemExit(128 + number)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("table")
    parser.add_argument("--tree", default=str(pathlib.Path(__file__).resolve().parents[1]))
    parser.add_argument("--scratch", help="folder the mutants are applied in (default: the tree)")
    parser.add_argument("--build", help="native build folder (default: SCRATCH/build)")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", help="run only the mutants whose label contains this text")
    parser.add_argument("--log", help="also write one tab-separated line per mutant here")
    args = parser.parse_args()

    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, stop_on_signal)
    tree = pathlib.Path(args.tree).resolve()
    scratch = pathlib.Path(args.scratch).resolve() if args.scratch else tree
    build = pathlib.Path(args.build).resolve() if args.build else scratch / "build"
    mutants = read_table(args.table)
    if args.only:
        mutants = [m for m in mutants if args.only in m["label"]]
    if scratch != tree:
        copy_tree(tree, scratch)

    # Every fragment is checked before anything runs.
    for m in mutants:
        text = (scratch / m["file"]).read_text()
        if text.count(m["fragment"]) != 1 or "\n" in m["fragment"]:
            sys.exit(f"{m['label']}: the fragment occurs {text.count(m['fragment'])} times "
                     f"in {m['file']}: {m['fragment']!r}")

    runner = Runner(scratch, build, args.jobs)
    started = time.monotonic()
    ok, out = runner.build_native()
    if ok:
        ok, out = runner.native_tests()
    if ok and any(in_web_module(m["file"]) for m in mutants):
        ok, out = runner.build_web()
        if ok:
            ok, out = runner.web_tests()
    if not ok:
        sys.exit("the unmutated tree fails its tests:\n" + out[-2000:])
    print(f"unmutated tree builds and passes ({time.monotonic() - started:.0f} s)", flush=True)

    results = []
    log = open(args.log, "w") if args.log else None
    for index, m in enumerate(mutants, 1):
        path = scratch / m["file"]
        original = path.read_bytes()
        mutant_started = time.monotonic()
        try:
            path.write_bytes(original.replace(m["fragment"].encode(), m["replacement"].encode(), 1))
            verdict, detail = runner.judge(m["file"])
        finally:
            # Newer than the mutant's objects, so the next build recompiles it.
            path.write_bytes(original)
        seconds = time.monotonic() - mutant_started
        results.append((m, verdict, detail))
        print(f"[{index}/{len(mutants)}] {verdict:16} {m['label']} ({m['file']}, {seconds:.0f} s)"
              + (f": {detail.strip()[:200]}" if verdict == "caught" else ""), flush=True)
        if log:
            print("\t".join((m["file"], m["label"], verdict, detail.strip().replace("\n", " ")[:300])),
                  file=log, flush=True)

    # The builds as the unmutated tree gives them.
    runner.build_native()
    compiled = [r for r in results if r[1] != "does not compile"]
    caught = [r for r in compiled if r[1] == "caught"]
    print(f"\nscore: {len(caught)} of {len(compiled)} caught "
          f"({len(results) - len(compiled)} do not compile), "
          f"{time.monotonic() - started:.0f} s in all")
    for m, verdict, _ in results:
        if verdict != "caught":
            print(f"  {verdict}: {m['label']} ({m['file']})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
