#!/usr/bin/env python3
"""The documents against the program: every message, exit status and limit
that README.md, the manual page korvelan.1 and KORVELAN.doc quote must be
what korvelan does.

korvelan is run on a table of answers and conditions that reaches each of
its messages and statuses; its console text (standard output and error, the
bell and the line ends left out) and the default file are what the documents
may quote. Then:
  - messages: every quote the documents give of the program's text (the
    prompts, the report, each message, the success line, the error lines,
    the file) must appear in the text of some run; NAME, REASON and QUESTION
    stand for any text;
  - statuses: every "status N" a document names, and every status of the
    manual page's list, must be the status of some run;
  - limits: every limit a document quotes ("N characters", "from N to M",
    "about X", "N MB") must be one the table below knows, and the program
    must keep it: taken at the limit, refused or changed beyond it.

usage: documents_check.py KORVELAN SOURCE_DIR WORK_DIR
"""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys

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
run("length_largest", answers("t.pov", "", "", "1.7e308", "", ""))
run("length_too_large", answers("t.pov", "", "", "1.8e308"))
run("twists_too_large", answers("t.pov", "", "", "", "", "1.8e308"))
run("twists_largest", answers("t.pov", "", "", "", "", "4e305"))
run("twists_beyond_angle", answers("t.pov", "", "", "", "", "6e305"))
run("one_piece", answers("t.pov", "", "", "", "1"))
run("two_pieces", answers("t.pov", "", "", "", "2", ""))
run("negative_pieces", answers("t.pov", "", "", "", "-5"))
run("most_pieces", answers("t.pov", "", "", "", "32767", ""))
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
run("address_space_short", address_space_kib=2000)
run("address_space_enough", address_space_kib=3000)
# Between the two, the run's own memory runs short first: the report. Where
# exactly depends on where the system places the program, so the limit is
# tried in small steps.
for kib in range(2000, 3000, 20):
    if "Not enough memory." in run("address_space_%d" % kib, address_space_kib=kib).text:
        break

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


# --- What each document quotes ------------------------------------------------

def read(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as document:
        return document.read().replace("\r\n", "\n")


def sections(text, heading):
    """The document's sections by their headings (lines matching `heading`)."""
    parts, name = {}, ""
    for line in text.split("\n"):
        if re.fullmatch(heading, line):
            name = line.lstrip("#. ").removeprefix("SH ").strip('"')
            continue
        parts.setdefault(name, []).append(line)
    return {key: "\n".join(lines) for key, lines in parts.items()}


def indented_blocks(text, indent=4):
    """Runs of lines indented by exactly `indent` blanks, each as a list."""
    blocks, block = [], []
    for line in text.split("\n") + [""]:
        if re.match(" {%d}\\S" % indent, line):
            block.append(line.strip())
        elif block:
            blocks.append(block)
            block = []
    return blocks


def unroff(text):
    text = re.sub(r"\\\(lq|\\\(rq", '"', text)
    return text.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\")


def roff_bold(line):
    """The text of a .B/.BI/.BR/.RB line, its italic or roman parts (the
    placeholders, the punctuation) as the parts that are not bold."""
    macro, _, rest = line.partition(" ")
    args = re.findall(r'"([^"]*)"|(\S+)', rest)
    args = [unroff(a or b) for a, b in args]
    if macro == ".B":
        return " ".join(args), []
    bold_first = macro in (".BI", ".BR")
    bold = [a for i, a in enumerate(args) if (i % 2 == 0) == bold_first]
    other = [a for i, a in enumerate(args) if (i % 2 == 0) != bold_first]
    if macro == ".BI":
        return "".join(args), other
    return "".join(bold), other


quotes = []      # (document, quote): program text a document gives
file_quotes = []  # (document, line): lines of the file a document shows
status_quotes = []  # (document, status)

# KORVELAN.doc: the prompts of THE SIX QUESTIONS; in EXIT STATUS AND MESSAGES
# every block indented by four blanks (a wrapped message is one block, the
# report's lines one block); in ON WINDOWS the blocks that are no commands,
# line by line; the file of WHAT THE FILE LOOKS LIKE; program text quoted in
# the prose between double quotes and ending with a full stop.
manual = read("KORVELAN.doc")
parts = sections(manual, r"[A-Z][A-Z ]+[A-Z]")
for line in parts["THE SIX QUESTIONS"].split("\n"):
    prompt = re.match(r" {4}(\S.*?\]:)", line)
    if prompt:
        quotes.append(("KORVELAN.doc", prompt.group(1)))
for block in indented_blocks(parts["EXIT STATUS AND MESSAGES"]):
    quotes.append(("KORVELAN.doc", " ".join(block)))
for block in indented_blocks(parts["ON WINDOWS"]):
    if not any(re.match(r"(PS )?[A-Z]:\\", line) for line in block):
        quotes.extend(("KORVELAN.doc", line) for line in block)
shown = re.search(r"^    /\* File .*?^    /\* End_File.*?$", parts["WHAT THE FILE LOOKS LIKE"],
                  re.S | re.M)
if not shown:
    fail("KORVELAN.doc shows no file under WHAT THE FILE LOOKS LIKE")
else:
    for line in shown.group(0).split("\n"):
        if line.strip() not in ("", "..."):
            file_quotes.append(("KORVELAN.doc", line[4:].rstrip()))
prose = " ".join(manual.split())
for quote in re.findall(r'"([^"]+\.)"', prose):
    if quote in default_file or "See VRILLET docs" in quote:
        file_quotes.append(("KORVELAN.doc", quote))
    else:
        quotes.append(("KORVELAN.doc", quote))

# korvelan.1: in QUESTIONS, EXIT STATUS and DIAGNOSTICS every bold text but the
# program's name and a pipeline, with its italic parts as placeholders, and the
# indented (.RS) blocks of DIAGNOSTICS; the statuses are the tags of EXIT STATUS.
page = read("korvelan.1")
page_parts = sections(page, r"\.SH .*")
for name in ("QUESTIONS", "EXIT STATUS", "DIAGNOSTICS"):
    lines = page_parts[name].split("\n")
    for i, line in enumerate(lines):
        if not re.match(r"\.(B|BI|BR|RB) ", line):
            continue
        text, _ = roff_bold(line)
        text = text.strip()
        if name == "EXIT STATUS" and lines[i - 1] == ".TP" and text.isdigit():
            status_quotes.append(("korvelan.1", int(text)))
        elif text != "korvelan" and " | " not in text:
            quotes.append(("korvelan.1", text))
    for block in re.findall(r"^\.RS\n(.*?)^\.RE", page_parts[name], re.S | re.M):
        body = [l for l in block.split("\n") if l and not l.startswith(".")]
        bold = [roff_bold(l)[0] for l in block.split("\n") if re.match(r"\.(B|BI) ", l)]
        if body and not bold:
            quotes.append(("korvelan.1", unroff(" ".join(body))))

# README.md: the prompts of the questions' table, and every span in backticks
# that ends with a full stop and holds a blank (a line of the program's text).
readme = read("README.md")
for span in re.findall(r"`([^`]+)`", readme):
    if re.fullmatch(r"[^`]*\? \[[^]]*\]: ", span):
        quotes.append(("README.md", span))
    elif span.endswith(".") and " " in span:
        quotes.append(("README.md", span))

for name, text in (("README.md", readme), ("korvelan.1", page), ("KORVELAN.doc", manual)):
    for number in re.findall(r"\bstatus(?:es)? (\d+)", " ".join(text.split())):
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
    if status not in statuses:
        fail("%s names exit status %d, which no run of korvelan ends with" % (document, status))
if os.environ.get("SHOW_QUOTES"):
    for document, quote in quotes + file_quotes:
        print("%s: %s" % (document, normalized(quote)))
print("%d quotes of the program's text, %d lines of the file and %d statuses checked"
      % (len(quotes), len(file_quotes), len(status_quotes)))

# --- Limits -------------------------------------------------------------------

def status_of(name, status):
    return runs[name].status == status


def refused(name, words):
    return runs[name].status == 1 and words in runs[name].text


# Each limit the documents may quote, with what shows that korvelan keeps it.
# POV-Ray's own limits are not korvelan's: the length of a name is checked by
# the render check name_length, and what the frame can show is a picture.
LIMITS = {
    "4095 characters": lambda: status_of("longest_answer", 0)
    and refused("answer_too_long", "longer than 4095 characters"),
    "from 2 to 32767": lambda: status_of("two_pieces", 0) and status_of("most_pieces", 0)
    and refused("one_piece", "One piece cannot be twisted")
    and refused("pieces_wrapped", "from 2 to 32767"),
    "about 1.8e308": lambda: status_of("length_largest", 0)
    and refused("length_too_large", "about 1.8e308")
    and refused("twists_too_large", "about 1.8e308"),
    "about 5e305": lambda: status_of("twists_largest", 0)
    and refused("twists_beyond_angle", "beyond the largest angle"),
    "about 1.2e-322": lambda: refused("length_too_small", "too small")
    and runs["length_smallest"].pieces("t.pov") == 27,
    "about 2.2e-308": lambda: runs["length_subnormal"].pieces("t.pov") == 51
    and runs["length_smallest"].pieces("t.pov") == 27,
    "about 2.4 MB": lambda: status_of("address_space_short", 139)
    and status_of("address_space_enough", 0),
    "255 characters": None,
    "about 1e6": None,
}
seen = set()
for name, text in (("README.md", readme), ("korvelan.1", page), ("KORVELAN.doc", manual)):
    flat = unroff(" ".join(text.split()))
    for limit in re.findall(r"\d+ characters|from \d+ to \d+|about [0-9.]+(?:e-?\d+)?(?: MB)?",
                            flat):
        if limit not in LIMITS:
            fail("%s quotes the limit \"%s\", which this check does not know" % (name, limit))
        seen.add(limit)
for limit in sorted(seen):
    check = LIMITS.get(limit)
    if check is not None and not check():
        fail("korvelan does not keep the limit \"%s\" that the documents quote" % limit)
print("limits checked: " + ", ".join(sorted(l for l in seen if LIMITS.get(l))))

if failures:
    print("%d of the documents' quotes differ from the program" % len(failures))
    sys.exit(1)
print("PASS: the documents quote what korvelan says and does")
