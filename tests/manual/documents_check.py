#!/usr/bin/env python3
"""The documents against the program: every message, exit status, limit,
command, option and path that a document quotes must be what korvelan and
its scripts do and what the source tree holds.

The documents: the reference's source docs/korvelan.md (its forms
KORVELAN.doc, korvelan.1 and packaging/KORVELAN-windows.doc are what it
makes: forms_check.sh holds them to it), README.md, CHANGES.md,
examples/README.md and the comments of the example scene, frame and
scripts, docs/*.md, packaging/*README*.txt, the page's texts
(web/index.html) and the page's questions, which the build writes into the
page from the program's table of questions (src/twist/questions.h).

korvelan is run on a table of answers and conditions that reaches each of
its messages and statuses; its console text (standard output and error, the
bell and the line ends left out) and the default file are what the documents
may quote. Then:
  - messages: every quote of the program's text (a code span or a quote in
    double quotes that ends with a full stop, the lines of the reference's
    console blocks, the page's questions) must appear in the text of some
    run; NAME, REASON and QUESTION stand for any text;
  - statuses: every "status N" a document names, and every status of the
    reference's EXIT STATUS, must be the status of some run;
  - limits: every limit a document quotes must be one the table below
    knows, and the program must keep it, measured at its boundary (the
    address space by bisection);
  - commands, options and paths: every `make TARGET` is a target of the
    Makefile, every option of a script is one its usage lists, every path
    of the source tree a document names exists, and an installed path in a
    command is quoted (the install may put a blank into it);
  - each fact once: the block that reads the file under #version 1.0
    stands in the reference and in no other document.

usage: documents_check.py KORVELAN SOURCE_DIR WORK_DIR
"""
import fcntl
import glob
import html
import json
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import sys
import time

if len(sys.argv) != 4:
    sys.exit(__doc__)
KORVELAN = os.path.realpath(sys.argv[1])
SOURCE = os.path.realpath(sys.argv[2])
WORK = os.path.realpath(sys.argv[3])
DEFAULTS = "\n" * 6

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what)


def normalized(text):
    """Console text as one line: no bell, no CR, every run of blanks one blank."""
    return " ".join(text.replace("\a", "").split())


# --- Runs --------------------------------------------------------------------

def answers(*lines):
    return "".join(line + "\n" for line in lines)


class Run:
    def __init__(self, name, stdin_text=DEFAULTS, stdin=None, stdout=None,
                 address_space_kib=None, no_descriptors=False, reader_quits=False):
        self.name = name
        folder = os.path.join(WORK, name)
        os.makedirs(folder)

        def limits():
            if address_space_kib is not None:
                size = address_space_kib * 1024
                resource.setrlimit(resource.RLIMIT_AS, (size, size))
            if no_descriptors:
                os.close(0)
                resource.setrlimit(resource.RLIMIT_NOFILE, (0, 0))
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)

        console = os.path.join(folder, "console.txt")
        with open(console, "wb") as errors:
            if reader_quits:
                read_end, write_end = os.pipe()
                os.close(read_end)
                output = write_end
            else:
                output = stdout if stdout is not None else errors
            process = subprocess.Popen(
                [KORVELAN], cwd=folder, stdin=stdin if stdin is not None else subprocess.PIPE,
                stdout=output, stderr=errors, preexec_fn=limits)
            if reader_quits:
                os.close(write_end)
            if stdin is None and not no_descriptors:
                try:
                    process.stdin.write(stdin_text.encode())
                    process.stdin.close()
                except BrokenPipeError:
                    pass
            code = process.wait(timeout=120)
        self.status = 128 - code if code < 0 else code
        with open(console, "rb") as text:
            self.text = normalized(text.read().decode("latin-1"))
        self.folder = folder

    def pieces(self, file_name):
        path = os.path.join(self.folder, file_name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as scene:
            return sum(1 for line in scene if line.startswith(b"   quadric { "))


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
long_name = "U" * 4095
runs = {}


def run(name, *args, **kwargs):
    runs[name] = Run(name, *args, **kwargs)
    return runs[name]


run("defaults")
run("no_folder", answers("no/such/folder/twist.pov"))
run("console_file", answers("console.txt"))
run("full_disk", answers("/dev/full"))
run("input_folder", stdin=os.open(SOURCE, os.O_RDONLY))
run("longest_answer", answers("t.pov", long_name, "", "", "", ""))
run("answer_too_long", answers("t.pov", long_name + "U"))
# The limit counts bytes: 1,365 letters of 3 bytes are 4,095, one more is
# refused though it is far fewer than 4,095 characters.
run("longest_answer_bytes", answers("t.pov", "\u20ac" * 1365, "", "", "", ""))
run("answer_too_long_bytes", answers("t.pov", "\u20ac" * 1366))
# The piece's stretch along X has two decimals: 0.00 below a length of 0.02.
run("length_scale_zero", answers("x.pov", "", "", "0.0199", "", ""))
run("length_scale_shown", answers("x.pov", "", "", "0.02", "", ""))
run("length_largest", answers("t.pov", "", "", "1.7e308", "", ""))
run("length_too_large", answers("t.pov", "", "", "1.8e308"))
run("twists_too_large", answers("t.pov", "", "", "", "", "1.8e308"))
run("twists_largest", answers("t.pov", "", "", "", "", "4e305"))
run("twists_beyond_angle", answers("t.pov", "", "", "", "", "6e305"))
run("one_piece", answers("t.pov", "", "", "", "1"))
run("two_pieces", answers("t.pov", "", "", "", "2", ""))
run("negative_pieces", answers("t.pov", "", "", "", "-5"))
run("most_pieces", answers("t.pov", "", "", "", "32767", ""))
# The largest file's size for the default names, and for the name of the
# whole-job benchmark.
run("largest_default", answers("twist.pov", "", "", "", "32767", ""))
run("largest_bench", answers("largest.pov", "", "", "", "32767", ""))
run("pieces_wrapped", answers("t.pov", "", "", "", "99999"))
run("pieces_cut", answers("t.pov", "", "", "", "1e2"))
run("length_too_small", answers("t.pov", "", "", "1.2e-322", ""))
run("length_smallest", answers("t.pov", "", "", "1.3e-322", "", ""))
run("length_subnormal", answers("t.pov", "", "", "1e-321", "", ""))
run("name_closes_comment", answers("a*/t.pov"))
run("name_opens_comment", answers("x/*y.pov"))
run("output_full", stdout=open("/dev/full", "wb"))
run("input_closed", no_descriptors=True)
run("reader_quits", reader_quits=True)

# A run that meets another writer's lock on its file: what it says while it
# waits (read as it comes, up to a deadline), then, the lock let go, its end.
def lock_wait_run(name="lock_wait"):
    folder = os.path.join(WORK, name)
    os.makedirs(folder)
    holder = os.open(os.path.join(folder, "twist.pov"), os.O_RDWR | os.O_CREAT, 0o644)
    fcntl.lockf(holder, fcntl.LOCK_EX)
    process = subprocess.Popen([KORVELAN], cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    process.stdin.write(DEFAULTS.encode())
    process.stdin.close()
    said_so, deadline = b"", time.monotonic() + 10
    while b"Waiting" not in said_so and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], deadline - time.monotonic())
        if not ready:
            break
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            break
        said_so += chunk
    fcntl.lockf(holder, fcntl.LOCK_UN)
    os.close(holder)
    said_so += process.stdout.read()
    code = process.wait(timeout=120)
    finished = Run.__new__(Run)
    finished.name, finished.folder, finished.status = name, folder, code
    finished.text = normalized(said_so.decode("latin-1"))
    runs[name] = finished


lock_wait_run()

# The address space korvelan needs, at its boundary: the smallest limit under
# which a run ends with status 0, by bisection (where the system places the
# program moves it by a few KiB). Below it, in steps of a page, what each
# limit gives: first the report "Not enough memory.", then, before the first
# question, the C library's own failures.
def address_space_run(kib):
    name = "address_space_%d" % kib
    return runs[name] if name in runs else run(name, address_space_kib=kib)


low, high = 256, 65536
if address_space_run(high).status != 0 or address_space_run(low).status == 0:
    fail("korvelan does not run under %d KiB of address space, or runs under %d" % (high, low))
while high - low > 4:
    middle = (low + high) // 2 // 4 * 4
    if address_space_run(middle).status == 0:
        high = middle
    else:
        low = middle
smallest_working_kib = high
last_report_kib = None   # the lowest limit that still gives the report
early_failure_kib = None  # the highest limit that fails before the first question
kib = smallest_working_kib - 4
while kib > smallest_working_kib - 640 and early_failure_kib is None:
    below = address_space_run(kib)
    if "Not enough memory." in below.text:
        last_report_kib = kib
    elif below.status != 0 and "Vrillet filename?" not in below.text:
        early_failure_kib = kib
    kib -= 4
# Further down, the statuses of the failure before the first question.
for kib in range(early_failure_kib or smallest_working_kib, 1024, -16):
    address_space_run(kib)

with open(os.path.join(runs["defaults"].folder, "twist.pov"), "rb") as scene:
    default_file = scene.read().decode("latin-1")
default_file_lines = {line.rstrip() for line in default_file.split("\n")}
console_texts = [r.text for r in runs.values()]
statuses = {r.status for r in runs.values()}


def said(quote):
    """Whether some run's console text holds the quote; NAME, REASON and
    QUESTION stand for any text."""
    pattern = re.escape(normalized(quote))
    for placeholder in ("NAME", "REASON", "QUESTION"):
        pattern = pattern.replace(placeholder, ".+?")
    return any(re.search(pattern, text) for text in console_texts)


# The scripts' statuses: 2 after the usage, 1 with a line that says what
# failed (a file that is not there; an option without its value).
EXAMPLES = os.path.join(SOURCE, "examples")
script_statuses = set()
for script, arguments in (("render-twist.sh", []), ("render-twist.sh", ["no-such.pov", "Spiral"]),
                          ("twist-animation.sh", ["--frames"]),
                          ("twist-animation.sh", ["--no-such-option", "1"])):
    finished = subprocess.run(["bash", os.path.join(EXAMPLES, script)] + arguments, cwd=WORK,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    script_statuses.add(finished.returncode)


def script_options(script):
    """The options a script's usage lists."""
    with open(os.path.join(EXAMPLES, script), encoding="utf-8") as text:
        return set(re.findall(r"^#\s+(--[a-z-]+)", text.read(), re.M))


# --- The documents ------------------------------------------------------------

def read(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as document:
        return document.read().replace("\r\n", "\n")


def existing(*patterns):
    found = []
    for pattern in patterns:
        found += sorted(glob.glob(os.path.join(SOURCE, pattern)))
    return [os.path.relpath(path, SOURCE) for path in found]


REFERENCE = "docs/korvelan.md"
MARKDOWN = [REFERENCE] + existing("README.md", "CHANGES.md", "examples/README.md", "docs/*.md")
MARKDOWN = list(dict.fromkeys(MARKDOWN))
COMMENTED = existing("examples/*.pov", "examples/*.inc", "examples/*.sh")
PLAIN = existing("packaging/*README*.txt")
PAGE = existing("web/index.html")
texts = {name: read(name) for name in MARKDOWN + COMMENTED + PLAIN + PAGE}


def comments(name):
    """The comment lines of an example: // for the scene language, # for bash."""
    marker = "//" if name.endswith((".pov", ".inc")) else "#"
    lines = [line.strip() for line in texts[name].split("\n")]
    return "\n".join(line[len(marker):].strip() for line in lines
                     if line.startswith(marker) and not line.startswith("#!"))


def prose(name):
    """The text a reader reads: an example's comments, a page without its tags."""
    if name in COMMENTED:
        return comments(name)
    if name in PAGE:
        return html.unescape(re.sub(r"<[^>]*>", " ", texts[name]))
    return texts[name]


def markdown_parts(name):
    """(code spans, code blocks as lists of lines, the prose) of a Markdown
    document, as pandoc reads it."""
    try:
        made = subprocess.run(["pandoc", "--from", "markdown-smart", "--to", "json",
                               os.path.join(SOURCE, name)],
                              capture_output=True, check=True, timeout=120)
    except (OSError, subprocess.CalledProcessError) as error:
        fail("pandoc cannot read %s (scripts/install-deps.sh installs it): %s" % (name, error))
        return [], [], ""
    spans, blocks, words = [], [], []

    def walk(node):
        if isinstance(node, dict):
            kind = node.get("t")
            if kind == "Code":
                spans.append(node["c"][1])
                words.append(node["c"][1])
            elif kind == "CodeBlock":
                blocks.append(node["c"][1].split("\n"))
            elif kind == "Str":
                words.append(node["c"])
            elif kind in ("Space", "SoftBreak", "LineBreak"):
                words.append(" ")
            elif kind in ("Para", "Plain", "Header"):
                walk(node.get("c"))
                words.append("\n\n")
            else:
                walk(node.get("c"))
        elif isinstance(node, list):
            for item in node:
                walk(item)

    walk(json.loads(made.stdout)["blocks"])
    return spans, blocks, "".join(words)


quotes = []         # (document, quote): program text a document gives
file_quotes = []    # (document, line): lines of the file a document shows
status_quotes = []  # (document, status)
commands = []       # (document, command line)

COMMAND = re.compile(r"(\$ )?(printf|povray|make|cmake|cd|python3|korvelan|sudo|apt|dnf|brew|"
                     r"man|git|EXAMPLES|examples/|build/|\"/|/usr|C:\\|PS C:|DESTDIR|"
                     r"KORVELAN=|docs/|scripts/|npm|xdg-open|ctest|mandoc|groff|pandoc|"
                     r"valgrind|ulimit|#|object|if |fi$|sed |tar |unzip|cp |export |\.\./)")

for name in MARKDOWN:
    spans, blocks, between = markdown_parts(name)
    for span in spans:
        if re.fullmatch(r"[^`]*\? \[[^]]*\]:", span.strip()):
            quotes.append((name, span))
        elif span.endswith(".") and " " in span and not COMMAND.match(span):
            quotes.append((name, span))
        elif span.startswith("korvelan: "):
            quotes.append((name, span))
        elif re.match(r"(sudo |apt|make|povray|printf|korvelan|cmake|python3)\S* ", span):
            commands.append((name, span))
    for block in blocks:
        lines = [line for line in block if line.strip() and line.strip() != "..."]
        if not lines:
            continue
        if lines[0].startswith("/* File"):
            file_quotes.extend((name, line.rstrip()) for line in lines)
        elif all(COMMAND.match(line.strip()) or line.startswith(" ") for line in lines):
            commands.extend((name, line.strip()) for line in lines)
        elif name == REFERENCE:
            for line in lines:
                prompt = re.match(r"(\S.*?\]:)", line)
                quotes.append((name, prompt.group(1) if prompt else line))
    for quote in re.findall(r'"([^"]+\.)"', " ".join(between.split())):
        if quote in " ".join(default_file.split()):
            file_quotes.append((name, quote))
        elif not quote.startswith(("http", "/")):
            quotes.append((name, quote))

# The commands in the examples' comments and the packages' READMEs: the
# lines indented below the text.
for name in COMMENTED + PLAIN:
    for line in prose(name).split("\n") if name in COMMENTED else texts[name].split("\n"):
        if COMMAND.match(line.strip()) and (name in COMMENTED or line.startswith("    ")):
            if re.match(r"(povray|make|printf|korvelan|cp|cd|man|export|\"|/usr|C:|PS )",
                        line.strip()):
                commands.append((name, line.strip()))

# The reference's EXIT STATUS: every status it lists.
exit_part = re.search(r"^# EXIT STATUS\n(.*?)^# ", texts[REFERENCE], re.S | re.M)
if not exit_part:
    fail("docs/korvelan.md has no part EXIT STATUS")
else:
    for term in re.findall(r"^(\d+(?:, \d+)*)\n:", exit_part.group(1), re.M):
        status_quotes.extend((REFERENCE, int(n)) for n in term.split(", "))

# The page: each question as it asks it, with its default, from the table
# the build writes them from (web/prerender.mjs: the text, then the default
# in brackets).
QUESTIONS = "src/twist/questions.h"
with open(os.path.join(SOURCE, QUESTIONS), encoding="utf-8") as table:
    page_questions = re.findall(r'constexpr question \w+ = \{\s*"([^"]*)",\s*"([^"]*)"', table.read())
if not page_questions:
    fail("%s holds no question as this check reads them" % QUESTIONS)
for question, default in page_questions:
    quotes.append((QUESTIONS, "%s [%s]: " % (question, default)))

for name in texts:
    for number in re.findall(r"\bstatus(?:es)? (\d+)", " ".join(prose(name).split())):
        status_quotes.append((name, int(number)))

# --- Messages and statuses ----------------------------------------------------

for document, quote in quotes:
    if not said(quote):
        fail("%s quotes \"%s\", which korvelan never says" % (document, normalized(quote)))
for document, line in file_quotes:
    if line not in default_file_lines and line not in " ".join(default_file.split()):
        fail("%s shows the file line \"%s\", which the default file does not hold"
             % (document, line))
for document, status in status_quotes:
    if status not in statuses | script_statuses:
        fail("%s names exit status %d, which no run of korvelan or its scripts ends with"
             % (document, status))
if not {1, 2} <= script_statuses:
    fail("the scripts' statuses are %s, not 1 and 2 as the reference says" % sorted(script_statuses))
if os.environ.get("SHOW_QUOTES"):
    for document, quote in quotes + file_quotes + commands:
        print("%s: %s" % (document, normalized(quote)))
print("%d quotes of the program's text, %d lines of the file, %d statuses and %d commands "
      "checked" % (len(quotes), len(file_quotes), len(status_quotes), len(commands)))

# --- Commands, options and paths ----------------------------------------------

with open(os.path.join(SOURCE, "Makefile"), encoding="utf-8") as makefile:
    TARGETS = set(re.findall(r"^([a-z][a-z0-9-]*):", makefile.read(), re.M))
OPTIONS = script_options("twist-animation.sh")
# Paths that exist only once built or packaged.
MADE = ("build/", "build-", "dist/", "twist", "spiral", "korvelan-", "web/node_modules")

for document, command in commands:
    for target in re.findall(r"(?:^|[;&|(] *|sudo )make ([a-z][a-z0-9-]*)", command):
        if target not in TARGETS:
            fail("%s: `%s` names the make target %s, which the Makefile lacks"
                 % (document, command, target))
    # An installed path in a command is quoted: the prefix may hold a blank.
    # POV-Ray reads its options once more and ends one at a blank, so its
    # options hold the path in double quotes, the whole in single quotes.
    povray = command.startswith("povray ")
    for match in re.finditer(r"/usr/(?:local/)?share/korvelan\S*|EXAMPLES\S*", command):
        before = command[:match.start()]
        quoted = (re.search(r"'\+[IL]\"$", before) is not None if povray
                  else before.count('"') % 2 == 1)
        if not quoted:
            fail("%s: `%s` names the installed path %s unquoted%s"
                 % (document, command, match.group(0),
                    " (POV-Ray needs '+L\"PATH\"')" if povray else ""))
# The packages' names, as scripts/package.sh makes them for this version.
with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake_lists:
    VERSION = re.search(r"project\(korvelan VERSION ([\d.]+)", cmake_lists.read()).group(1)
ARTEFACTS = [r"korvelan_%s_(amd64|arm64|ARCH)\.deb" % re.escape(VERSION),
             r"korvelan-%s-linux-(x86_64|aarch64|MACHINE)\.tar\.gz" % re.escape(VERSION),
             r"korvelan-%s-windows-x86_64\.zip" % re.escape(VERSION),
             r"korvelan-%s\.tar\.gz" % re.escape(VERSION)]
for name in texts:
    for artefact in re.findall(r"korvelan[_-][\w.-]*\.(?:deb|tar\.gz|zip)", prose(name)):
        if not any(re.fullmatch(pattern, artefact) for pattern in ARTEFACTS):
            fail("%s names the package %s, which scripts/package.sh does not make" % (name, artefact))
for document, command in commands:
    for package in re.findall(r"apt(?:-get)? install (\S+\.deb)", command):
        if not package.startswith("./dist/"):
            fail("%s: `%s`: the package is ./dist/%s" % (document, command, os.path.basename(package)))

for name in texts:
    flat = " ".join(prose(name).split())
    for option in re.findall(r"(?<![\w-])(--[a-z]+(?:-[a-z]+)*)", flat):
        if option in ("--help", "--strip", "--prefix", "--build", "--install", "--target",
                      "--native", "--output-on-failure", "--tool", "--log-level", "--windows",
                      "--change", "--from", "--to", "--columns", "--template"):
            continue
        if option not in OPTIONS:
            fail("%s names the option %s, which no script's usage lists" % (name, option))
    for path in re.findall(r"(?<![\w./~-])((?:src|tests|web|examples|docs|scripts|cmake|bench|"
                           r"packaging)/[\w./-]*[\w])", flat):
        if path.startswith(MADE) or "*" in path:
            continue
        if not os.path.exists(os.path.join(SOURCE, path)):
            fail("%s names %s, which the source tree does not hold" % (name, path))

# The reference's commands run as written, against an install whose folder
# holds blanks and brackets: its answers piped in, the povray command line,
# render-twist.sh.
installed = os.path.join(WORK, "an install [1]", "share", "korvelan")
shutil.copytree(EXAMPLES, os.path.join(installed, "examples"))
in_folder = os.path.join(WORK, "a scene folder")
os.makedirs(in_folder)
shutil.copy(os.path.join(runs["defaults"].folder, "twist.pov"), in_folder)
ran = 0
for block in markdown_parts(REFERENCE)[1]:
    for line in block:
        command = line.strip()
        if command.startswith("printf ") and command.endswith("| korvelan"):
            command = command[:-len("korvelan")] + '"%s"' % KORVELAN
        elif (command.startswith(("povray ", '"/usr/local/share/korvelan/examples/render-twist.sh"'))
              and shutil.which("povray")):
            command += " +W40 +H30"
        else:
            continue
        command = command.replace("/usr/local/share/korvelan", installed)
        finished = subprocess.run(["bash", "-c", command], cwd=in_folder, capture_output=True,
                                  stdin=subprocess.DEVNULL, timeout=300)
        ran += 1
        if finished.returncode != 0:
            fail("docs/korvelan.md: `%s` ends with status %d in a folder with blanks:\n%s"
                 % (line.strip(), finished.returncode, finished.stderr.decode()[-600:]))
print("%d of the reference's commands run as written" % ran)

# What the reference says a name must be for POV-Ray, tried with POV-Ray on
# its own block that reads the file: a name of letters, digits and _ that
# starts with a letter renders; a keyword, a leading digit, and the name the
# block declares itself (Scene_Version) do not.
block = next((b for b in markdown_parts(REFERENCE)[1] if b and b[0] == "#version 3.7;"), None)
if block is None:
    fail("docs/korvelan.md shows no scene that reads the file")
elif shutil.which("povray"):
    for union, renders in (("Spiral_2", True), ("Scene_Version", False), ("union", False),
                           ("2Spiral", False)):
        folder = os.path.join(WORK, "name " + union)
        os.makedirs(folder)
        subprocess.run([KORVELAN], cwd=folder, input=answers("twist.pov", union).encode(),
                       capture_output=True, timeout=60)
        with open(os.path.join(folder, "scene.pov"), "w", encoding="utf-8") as scene:
            scene.write("\n".join(block).replace("Macaroni", union) + "\n")
        rendered = subprocess.run(["povray", "+Iscene.pov", "+Oscene.png", "+W8", "+H6", "-D",
                                   "-GA"], cwd=folder, capture_output=True, timeout=120)
        if (rendered.returncode == 0) != renders:
            fail("the union name %s %s with POV-Ray, unlike what docs/korvelan.md says of names"
                 % (union, "fails" if renders else "renders"))

# --- Each fact once -------------------------------------------------------------

# In the examples, the scene's code holds it (the one example that does);
# their comments do not repeat it.
for name in texts:
    if name != REFERENCE and re.search(r"#version 1\.0;\s*\n\s*#include", prose(name)):
        fail("%s repeats the block that reads the file under #version 1.0: the reference "
             "(docs/korvelan.md) holds it" % name)

# --- Limits -------------------------------------------------------------------

def status_of(name, status):
    return runs[name].status == status


def refused(name, words):
    return runs[name].status == 1 and words in runs[name].text


def scale_of(name):
    with open(os.path.join(runs[name].folder, "x.pov"), "rb") as scene:
        return re.search(rb"scale < ([0-9.]+) ", scene.read()).group(1).decode()


def size_of(name, file_name):
    path = os.path.join(runs[name].folder, file_name)
    return os.path.getsize(path) if os.path.exists(path) else None


def about_mib(kib, mib):
    return kib is not None and abs(kib / 1024 - mib) <= 0.05 * mib


# Each limit the documents may quote, with what shows that korvelan keeps it.
# POV-Ray's own limits are not korvelan's: the length of a name is checked by
# the render check name_length, and what the frame can show is a picture.
LIMITS = {
    "4095 characters": lambda: status_of("longest_answer", 0)
    and refused("answer_too_long", "longer than 4095 characters"),
    "4,095 bytes": lambda: status_of("longest_answer", 0)
    and refused("answer_too_long", "longer than 4095 characters")
    and status_of("longest_answer_bytes", 0)
    and refused("answer_too_long_bytes", "longer than 4095 characters"),
    "from 2 to 32767": lambda: status_of("two_pieces", 0) and status_of("most_pieces", 0)
    and refused("one_piece", "One piece cannot be twisted")
    and refused("pieces_wrapped", "from 2 to 32767"),
    "2 to 32767": lambda: LIMITS["from 2 to 32767"](),
    "about 1.8e308": lambda: status_of("length_largest", 0)
    and refused("length_too_large", "about 1.8e308")
    and refused("twists_too_large", "about 1.8e308"),
    "about 5e305": lambda: status_of("twists_largest", 0)
    and refused("twists_beyond_angle", "beyond the largest angle"),
    "about 1.2e-322": lambda: refused("length_too_small", "too small")
    and runs["length_smallest"].pieces("t.pov") == 27,
    "about 2.2e-308": lambda: runs["length_subnormal"].pieces("t.pov") == 51
    and runs["length_smallest"].pieces("t.pov") == 27,
    "a length of 0.02": lambda: scale_of("length_scale_zero") == "0.00"
    and scale_of("length_scale_shown") == "0.01",
    # The smallest limit that runs, and, a little below, the report.
    "about 2.5 MiB": lambda: about_mib(smallest_working_kib, 2.5)
    and last_report_kib is not None,
    # Below it, the failures before the first question, with their statuses.
    "about 2.4 MiB": lambda: about_mib(early_failure_kib, 2.4)
    and {139, 127} <= statuses
    and said("Fatal glibc error: Cannot allocate TLS block"),
    "2,890,382 bytes for the default names": lambda: size_of("largest_default", "twist.pov") == 2890382,
    "2,890,386 bytes": lambda: size_of("largest_bench", "largest.pov") == 2890386,
    # The heap allocations that valgrind counted, a figure of the log.
    "147,700 bytes": None,
    "255 characters": None,
    # A figure of `make bench`, not a limit: docs/performance.md measures it.
    "about 1.6 MiB": None,
    "255 of them": None,
    "about 1e6": None,
}
seen = set()
LIMIT = re.compile(r"\d{1,3}(?:,\d{3}){2} bytes(?: for the default names)?|(?<=up to )[\d,]+ (?:characters|bytes)|(?<=at most )[\d,]+ "
                   r"(?:characters|bytes|of them)|(?:from )?\d+ to \d{4,}"
                   r"|about [0-9.]+(?:e-?\d+| MiB| MB)|a length of 0\.\d+")
for name in texts:
    for limit in LIMIT.findall(" ".join(prose(name).split())):
        if limit not in LIMITS:
            fail("%s quotes the limit \"%s\", which this check does not know" % (name, limit))
        seen.add(limit)
for limit in sorted(seen):
    check = LIMITS.get(limit)
    if check is not None and not check():
        fail("korvelan does not keep the limit \"%s\" that the documents quote" % limit)
print("address space: status 0 from %s KiB, the report down to %s KiB, failures before the "
      "first question from %s KiB down" % (smallest_working_kib, last_report_kib,
                                            early_failure_kib))
print("limits checked: " + ", ".join(sorted(l for l in seen if LIMITS.get(l))))

if failures:
    print("%d of the documents' quotes differ from the program" % len(failures))
    sys.exit(1)
print("PASS: the documents quote what korvelan says and does")
