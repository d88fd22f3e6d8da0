#!/usr/bin/env python3
"""Converts a table of cases in the page in Chromium, Firefox and WebKit and compares every byte with the Linux program's on the same answers.

Usage: page_test.py --page corvalen.html --program LINUX_CORVALEN --out FOLDER
                    [--engines chromium,firefox,webkit] [--node-modules NPM_FOLDER/node_modules] [--largest-runs N]

Why it is shaped so:
- The page is the program compiled for the browser, so its result is
  checked against the program itself: each case runs the Linux program on
  the same file under the same name with the same answers, and the page's
  downloads must hold the same bytes (CR-LF where that is chosen), its log
  the same console text, and a failure the same message with no download.
- The same cases run in each engine (page_driver.py opens the page in
  each), with the language settings the engine is given; Chromium is also
  shown a language tag that Intl refuses ("C", which WebKitGTK reports
  under LANG=C), with which the example must convert as before.
- The page is driven as a user drives it, opened from file://: the
  controls are found by their labels (and must have them as their
  accessible names), the file is chosen with the file input, and the
  results are downloaded by clicking the links. All cases run one after
  the other in one page, so every conversion after the first is a second
  conversion.
- "No request leaves the page" is watched in Chromium's net log, which
  records every request that reaches the network stack, from the page and
  from its worker, and in the requests that Firefox reports; at the end a
  page without the policy makes a request from itself and from a worker,
  and the watch must show both, so that it is known to see what it looks
  for. WebKit's driver has no such watch. Every message on the browser's
  console fails the test too.
- Fields that the console would misread get a message beside them, and
  nothing is converted until they are mended.
- Exports (tabs, commas, semicolons or spaces between the columns, with
  full stops or decimal commas; UTF-16 text) convert by default to the
  program's bytes for the same numbers written plainly, which each case
  writes out itself, and the page says what it read; a plain file with
  commas in its header stays untouched, and with the choice turned off the
  program gets the bytes as they are. A run that reads nothing or stops
  early says where and never says "Converted"; a line of numbers that the
  page hands on as it is (its data lines written in different ways) is
  told as such, not as a header line. A grid that ended early says where.
- Untidy files (falling and jumping frequencies, amplitudes over hundreds
  of decades, zeros, one point) convert and plot without keeping the page's
  thread busy for more than 200 ms: the longest task that Chromium reports,
  and the longest of the page's own measured steps, which every browser
  has.
- A result belongs to its answers: another answer or another file takes it
  away, and a conversion still running when an answer changes never shows.
- The largest input is converted a few times; the best time from Convert
  to a ready download link must be under a second, and the best of the
  longest tasks on the page's thread while it converts, fills the table,
  readies the copy and draws the plot under 200 ms, as that is how long the
  page freezes. (The best, not every one: a shared machine's load makes
  single runs wander.)
A screenshot of the page with the example converted, down to its plot,
goes to the --out folder, from each engine.
"""
import argparse
import copy
import json
import os
import re
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

from page_driver import ENGINES, Case, open_page, read, run_program

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXAMPLES = os.path.join(ROOT, "examples")
LABELS = ["Spectrum file", "Header lines to skip", "Amplitude format", "Resolution (Hz)", "Output file name"]
# The page shows the band records of the console in full up to this many.
LOG_RECORDS = 1000

failures = []
# The engine that the checks run in, which each failure names.
ENGINE = ""


def fail(message):
    print("FAIL (%s): %s" % (ENGINE, message))
    failures.append(ENGINE + ": " + message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def same_bytes(what, actual, expected):
    if actual == expected:
        return True
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    fail("%s: %d bytes against %d, first difference at byte %d: %r against %r"
         % (what, len(actual), len(expected), at, actual[max(0, at - 30):at + 30], expected[max(0, at - 30):at + 30]))
    return False


def crlf(data):
    return data.replace(b"\n", b"\r\n")


# ---- the inputs ----

def example():
    return read(os.path.join(EXAMPLES, "machine_spectrum.txt"))


def largest():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "largest.txt")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate_largest.py"), path], check=True)
        return read(path)


def lines(*text):
    return "".join(line + "\n" for line in text).encode()


class ExportCase(Case):
    """A case whose file the page hands the program as `plain` (None: as it is), saying `note` beside it
    (a sentence, or a list of them)."""

    def __init__(self, name, file_name, data, plain, note, header, resolution, plainly=True):
        super().__init__(name, file_name, data, header, "RMS", resolution, None, plainly=plainly)
        self.plain = plain
        self.note = note


def as_program_reads(case):
    """The case with the bytes that the program is handed."""
    plain = getattr(case, "plain", None)
    if plain is None or not getattr(case, "plainly", True):
        return case
    reads = copy.copy(case)
    reads.data = plain
    return reads


# Some rows of the example, with their header line, as an analyser exports them.
EXPORT_ROWS = [("0.00", "2.49614e-03"), ("1.25", "1.41734e-03"), ("8.75", "5.1e-01"), ("10.00", "3.25e-01"),
               ("11.25", "7e-02"), ("21.25", "1.5"), ("33.75", "4.75e-03")]


def export(header, row, line_end="\n"):
    return (line_end.join([header] + [row(f, a) for f, a in EXPORT_ROWS]) + line_end)


def export_cases():
    plain = export("Frequency (Hz)  Magnitude (EU RMS)", lambda f, a: f + " " + a).encode()
    comma_header = "Frequency (Hz),Magnitude (EU RMS)"
    csv = export(comma_header, lambda f, a: f + "," + a, "\r\n").encode()
    csv_plain = export(comma_header, lambda f, a: f + " " + a, "\r\n").encode()
    spaced = export(comma_header, lambda f, a: f + ", " + a).encode()
    spaced_plain = export(comma_header, lambda f, a: f + "  " + a).encode()
    semicolon_header = "Frequenz (Hz);Betrag (EU RMS)"
    decimal_comma = export(semicolon_header, lambda f, a: f.replace(".", ",") + ";" + a.replace(".", ","), "\r\n")
    decimal_comma_plain = export(semicolon_header, lambda f, a: f + " " + a, "\r\n").encode()
    tabbed = export("Frequency (Hz)\tMagnitude (EU RMS)", lambda f, a: f + "\t" + a, "\r\n")
    commas_above_spaces = export("Frequency (Hz), Magnitude (EU RMS)", lambda f, a: f + "   " + a).encode()
    # A German spreadsheet's "Text (tab-separated)", its header in its one-byte code page, and the same as
    # "Unicode text": UTF-16LE with a byte-order mark. Tabs, decimal commas, CR-LF.
    german_header = "Frequenz (Hz)\tGr\u00f6\u00dfe (\u00b5m/s\u00b2 RMS)"
    german_tabs = export(german_header, lambda f, a: f.replace(".", ",") + "\t" + a.replace(".", ","), "\r\n")
    german_tabs_plain = export(german_header, lambda f, a: f + "\t" + a, "\r\n")
    stops_header = "Frequency (Hz);Magnitude (EU RMS)"
    stops = export(stops_header, lambda f, a: f + ";" + a).encode()
    stops_plain = export(stops_header, lambda f, a: f + " " + a).encode()
    # pandas' to_csv of a frame with two channels: its index first, unnamed.
    channels = export(",Frequency (Hz),A,B", lambda f, a: "%d,%s,%s,%s" % (EXPORT_ROWS.index((f, a)), f, a, "0.5")).encode()
    channels_plain = export(",Frequency (Hz),A,B", lambda f, a: f + " " + a).encode()
    utf16 = "The file is UTF-16 text"
    commas = "Commas between the columns are read as spaces."
    semicolons = "Semicolons between the columns are read as spaces"
    decimal_commas = "Decimal commas are read as full stops."
    return [
        ExportCase("a CSV file with CR-LF line ends", "spectrum.csv", csv, csv_plain, commas, "1", "10"),
        ExportCase("commas and spaces between the columns", "spaced.csv", spaced, spaced_plain, commas, "1", "5"),
        ExportCase("semicolons between the columns, decimal commas", "german.csv", decimal_comma.encode(),
                   decimal_comma_plain, semicolons, "1", "10"),
        ExportCase("UTF-16 little-endian with a byte-order mark, tabs", "unicode.txt",
                   b"\xff\xfe" + tabbed.encode("utf-16-le"), tabbed.encode(), utf16 + " (little-endian, with", "1", "10"),
        ExportCase("UTF-16 big-endian without a byte-order mark", "unicode_be.txt", tabbed.encode("utf-16-be"),
                   tabbed.encode(), utf16 + " (big-endian, without", "1", "10"),
        ExportCase("UTF-16 without a mark, semicolons and decimal commas", "german16.txt",
                   decimal_comma.encode("utf-16-le"), decimal_comma_plain, semicolons, "1", "10"),
        ExportCase("a plain file with commas in its header stays untouched", "plain.txt", commas_above_spaces, None,
                   None, "1", "10"),
        ExportCase("a plain file, space-separated", "plain_spaces.txt", plain, None, None, "1", "10"),
        ExportCase("a CSV file with reading as plain numbers turned off", "raw.csv", csv, csv_plain, None, "1", "10",
                   plainly=False),
        ExportCase("a German spreadsheet's tab-separated text: tabs, decimal commas", "tabelle.txt",
                   german_tabs.encode("cp1252"), german_tabs_plain.encode("cp1252"), decimal_commas, "1", "10"),
        ExportCase("the same saved as Unicode text: UTF-16LE with a byte-order mark, tabs, decimal commas, CR-LF",
                   "tabelle_unicode.txt", b"\xff\xfe" + german_tabs.encode("utf-16-le"), german_tabs_plain.encode(),
                   [utf16 + " (little-endian, with a byte-order mark): it is read as plain text.", decimal_commas],
                   "1", "10"),
        ExportCase("semicolons with full stops", "stops.csv", stops, stops_plain,
                   "Semicolons between the columns are read as spaces.", "1", "10"),
        ExportCase("pandas' frame of two channels and its index: the first channel is read", "channels.csv",
                   channels, channels_plain, "The lines hold 4 columns: the frequency and the first magnitude column "
                   "are read, not the index before them.", "1", "10"),
    ]


def untidy_cases():
    """Files that once kept the page busy: points in any order, amplitudes over many decades."""
    jumping = []
    for i in range(200):
        frequency = (i * 37 % 101) * 47.5 + (9000 if i % 17 == 0 else 0) + (1e6 if i == 150 else 0)
        amplitude = 10.0 ** -(i % 35) * (1 + i % 3)
        jumping.append("%.2f %.6g" % (frequency, amplitude))
    jumping[20] = jumping[19]  # a repeated point
    decades = ["%d %.3e" % (5 * i, 10.0 ** (-300 + 6 * i)) for i in range(101)]
    zeros = ["%d %s" % (10 * i, "0" if i % 4 else "1e-3") for i in range(150)]
    return [
        Case("frequencies that fall and jump, amplitudes over 34 decades", "untidy.txt", lines(*jumping), "0",
             "Peak", "10", "untidy_10hz.txt"),
        Case("amplitudes over 600 decades", "decades.txt", lines(*decades), "0", "RMS", "20", "decades_20hz.txt"),
        Case("zero amplitudes", "zeros.txt", lines(*zeros), "0", "RMS", "10", "zeros_10hz.txt"),
        Case("one point", "one.txt", lines("1000 2.5"), "0", "RMS", "10", "one_10hz.txt"),
        Case("reading stops at a line of text", "stops.txt", lines("100 1", "200 2", "End of block 1", "300 3"), "0",
             "RMS", "100", "stops_100hz.txt"),
    ]


def cases():
    example_data = example()
    long_header = b"x" * 400 + b"\n"
    return [
        Case("the example, peak, 10 Hz", "machine_spectrum.txt", example_data, "3", "Peak", "10", None,
             proposed="machine_spectrum_10hz.txt"),
        Case("the example as RMS at 25 Hz, CR-LF output", "machine_spectrum.txt", example_data, "3", "RMS", "25",
             "bands_25.txt", line_ends="crlf"),
        Case("an input with CR-LF line ends", "crlf_spectrum.txt", crlf(example_data), "3", "Peak", "1e1",
             "crlf_bands.txt"),
        Case("five header lines, one of 400 characters", "long_header.txt",
             lines("Survey", "Pump P-101") + long_header + lines("a", "b", "100 1", "150 2", "250 3", "290 4"),
             "5", "RMS", "100", "long_header_100hz.txt"),
        # Handed over as it is: the page would read the decimal commas itself.
        Case("decimal commas: a warning and an empty output", "survey.txt",
             lines("Frequency (Hz)  Magnitude (EU RMS)", "0,00  2,5e-03", "1,25  1,4e-03", "5,00  4,1e-01"),
             "1", "RMS", "5", "survey_5hz.txt", plainly=False),
        Case("text instead of numbers", "words.txt", lines("frequency magnitude", "ten twenty"), "0", "RMS", "10",
             "words_10hz.txt"),
        Case("falling frequencies: a warning", "two_spectra.txt",
             lines("100 1", "200 1", "300 1", "100 2", "200 2"), "0", "RMS", "100", "two_100hz.txt"),
        Case("an empty data part", "header_only.txt", lines("Header one", "Header two"), "2", "Peak", "10",
             "header_only_10hz.txt"),
        # Names are the page's own: a file keeps its name, and an output name is only a download's.
        Case("a file name with spaces is kept", "my spectrum.txt", example_data, "3", "Peak", "10", None,
             proposed="my spectrum_10hz.txt"),
        Case("an output name with spaces", "machine_spectrum.txt", example_data, "3", "Peak", "20",
             "my bands at 20 Hz.txt"),
        Case("a name outside ASCII", "spectre_\u00e9t\u00e9.txt", example_data, "3", "Peak", "50",
             "bandes_\u00e9t\u00e9.txt"),
        Case("an output name with a folder part", "machine_spectrum.txt", example_data, "3", "Peak", "20",
             "./bands_20.txt"),
    ]


# ---- a network that must stay silent ----

PROBE_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>probe</title></head><body><script>
new Worker(URL.createObjectURL(new Blob(["fetch('http://worker.probe.invalid/').catch(() => {})"], {type: 'text/javascript'})));
fetch('http://page.probe.invalid/').catch(() => {});
</script></body></html>
"""
PROBE_URLS = {"http://page.probe.invalid/", "http://worker.probe.invalid/"}


# ---- the checks ----

def expected_log(console, output, status):
    """The console text as the page's log shows it: the band records of a long report folded in the middle."""
    text = console.decode("utf-8", errors="replace")
    if status != 0 or output is None:
        return text, None
    count = output.count(b"\n")
    if count <= LOG_RECORDS:
        return text, None
    records = output.decode().split("\n")
    start = text.index(" Reference 6 ") + len(" Reference 6 ")
    half = LOG_RECORDS // 2
    head = text[:start] + "\n".join(records[:half + 1])
    tail = "\n".join(records[count - half + 1:]) + text[start + len(output):]
    return head, tail


def collapsed(text):
    return " ".join(text.split())


def check_status(status_text, console, produced):
    """A run that reads nothing or stops early says so, with the line and its text; only a full one says "Converted"."""
    text = console.decode("utf-8", errors="replace")
    stopped = re.search(r" Warning: line (\d+) holds text that is not a number", text)
    if stopped or " Warning: more than 199999 points" in text or not produced:
        check("Converted" not in status_text, "the page says %r for a run that read nothing or stopped early"
              % status_text)
    else:
        check(status_text.startswith("Converted"), "the page says %r where the program converts" % status_text)
    return stopped


def convert_case(page, program, case, work):
    print("== " + case.name)
    path = os.path.join(work, case.file_name)
    with open(path, "wb") as f:
        f.write(case.data)
    page.fill(case, path)
    output = page.control("Output file name").get_attribute("value")
    if case.proposed is not None:
        check(output == case.proposed, "the proposed output name is %r, not %r" % (output, case.proposed))
    status_text = page.convert()
    reads = as_program_reads(case)
    status, console, produced = run_program(program, reads, output)
    download_shown = page.driver.find_element(By.ID, "download-line").is_displayed()
    if status == 0:
        stopped = check_status(status_text, console, produced)
        if stopped:
            line = reads.data.split(b"\n")[int(stopped.group(1)) - 1].decode(errors="replace").strip()
            check(("line %s" % stopped.group(1)) in status_text and collapsed(line)[:40] in collapsed(status_text),
                  "the status %r does not give line %s and its text %r" % (status_text, stopped.group(1), line))
        check(download_shown, "no download link after a conversion that succeeded")
        name, data = page.download("download")
        check(data is not None, "no download of %s arrived" % name)
        check(name == os.path.basename(output), "the download is named %r, not %r" % (name, os.path.basename(output)))
        transform = crlf if case.line_ends == "crlf" else (lambda data: data)
        if data is not None:
            same_bytes("the downloaded output file", data, transform(produced))
        name, data = page.download("console-download")
        check(data is not None, "no download of %s arrived" % name)
        if data is not None:
            same_bytes("the saved console text", data, transform(console))
        check_table(page, produced)
    else:
        check(status_text.startswith("The conversion failed"), "the page says %r where the program fails" % status_text)
        check(not download_shown, "a download link after a failed conversion")
        last_line = [line for line in console.decode().split("\n") if line.strip()][-1].strip()
        check(last_line in status_text, "the failure %r is not in the status %r" % (last_line, status_text))
    head, tail = expected_log(console, produced, status)
    log = page.log_text()
    if tail is None:
        check(log == head, "the log differs from the console text:\n%r\nagainst\n%r" % (log[-300:], head[-300:]))
    else:
        check(log.startswith(head) and log.endswith(tail) and "more band records" in log[len(head):len(log) - len(tail)],
              "the log of a long report is not the console text folded in the middle")
    for warning in [line for line in console.decode().split("\n") if line.startswith(" Warning:")]:
        standing_out = page.script(
            "return [...document.querySelectorAll('[role=log] strong')].map((e) => e.textContent)")
        check(any(warning in text for text in standing_out), "the warning %r does not stand out" % warning)
    return status, produced


def check_table(page, produced):
    """The rows that the table has drawn show the output file's records of their numbers."""
    rows = page.script("return [...document.querySelectorAll('#band-rows tr:not(.spacer)')]"
                       ".map((row) => [...row.cells].map((cell) => cell.textContent))")
    records = produced.decode().split("\n")[1:]
    check(len(rows) > 0 or not records, "the table shows none of the %d records" % len(records))
    for row in rows:
        number = int(row[0]) if row and row[0].isdigit() else 0
        expected = [field.strip() for field in records[number - 1].split("\t")[1:]] if 0 < number <= len(records) else None
        if not check(row[1:] == expected, "the table's row %r is not record %d, %r" % (row, number, expected)):
            return


def check_preview(page, case):
    """The first lines of the chosen file, numbered, the header lines among them greyed."""
    lines = page.script("return [...document.querySelectorAll('#preview-lines li')]"
                        ".map((item) => [item.textContent, item.className])")
    expected = case.data.decode().split("\n")[:len(lines)]
    check([text for text, _ in lines] == expected, "the preview shows %r, the file begins %r" % (lines[:4], expected[:4]))
    skipped = [index for index, (_, kind) in enumerate(lines) if kind == "skipped"]
    check(skipped == list(range(int(case.header))), "the preview greys the lines %r for %s header lines"
          % (skipped, case.header))


def check_dropped_file(page, program):
    """A file dropped on the page is chosen as if picked, and converts as the program converts it."""
    print("== a file dropped on the page")
    case = Case("a dropped file", "dropped.txt", b"Hz EU\n50 3\n149.99 4\n150 1\n250 0\n", "1", "RMS", "100",
                "dropped_bands.txt")
    page.script("""
        const transfer = new DataTransfer();
        transfer.items.add(new File([arguments[0]], arguments[1], {type: 'text/plain'}));
        document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));""",
                case.data.decode(), case.file_name)
    WebDriverWait(page.driver, 30).until(lambda d: d.find_element(By.ID, "preview-name").text == case.file_name)
    page.type_into("Header lines to skip", case.header)
    Select(page.control("Amplitude format")).select_by_visible_text(case.amplitude)
    page.type_into("Resolution (Hz)", case.resolution)
    page.type_into("Output file name", case.output)
    page.convert()
    _, console, produced = run_program(program, case, case.output)
    _, data = page.download("download")
    check(data == produced, "the dropped file converts to %r, the program gives %r" % (data, produced))
    check(page.log_text() == console.decode(), "the dropped file's console text differs from the program's")


def check_fields(page, work):
    """Answers that can give no result get the core's words beside their field, and nothing is converted."""
    print("== answers that can give no result")
    path = os.path.join(work, "machine_spectrum.txt")
    with open(path, "wb") as f:
        f.write(example())
    page.choose_file(path)
    Select(page.control("Amplitude format")).select_by_visible_text("Peak")
    page.type_into("Resolution (Hz)", "10")
    page.type_into("Output file name", "fields.txt")
    # The field, what is typed, what mends it, and words that the message must hold.
    bad = [("Header lines to skip", "1.5", "3", "whole number"),
           ("Header lines to skip", "three", "3", "whole number"),
           ("Header lines to skip", "-1", "3", "0 or more"),
           ("Header lines to skip", "4294967299", "3", "2147483647"),
           ("Resolution (Hz)", "10 Hz", "10", "no unit"),
           ("Resolution (Hz)", "0,5", "0.5", "full stop"),
           ("Resolution (Hz)", "inf", "10", "number of Hz"),
           ("Resolution (Hz)", "1e999", "10", "finite"),
           ("Resolution (Hz)", "0", "10", "above 0 Hz"),
           ("Resolution (Hz)", "-5", "10", "above 0 Hz"),
           ("Output file name", "", "fields.txt", "name"),
           ("Output file name", "bands/", "fields.txt", "name")]
    for label, value, good, words in bad:
        page.type_into(label, value)
        page.settled()
        field = page.control(label)
        status = page.convert()
        problem_id = field.get_attribute("id") + "-problem"
        problem = page.driver.find_element(By.ID, problem_id).text
        check(words in problem, "beside %s for %r the page says %r, not words with %r" % (label, value, problem, words))
        check(field.get_attribute("aria-invalid") == "true", "%s is not marked invalid for %r" % (label, value))
        check("need a change" in status, "the status after %s = %r is %r" % (label, value, status))
        check(page.script("return document.getElementById('result').hidden"), "%s = %r was converted" % (label, value))
        page.type_into(label, good)
        page.settled()
        check(page.driver.find_element(By.ID, problem_id).text == "", "the message beside %s stays for %r" % (label, good))


def check_typing_while_recognised(page, program, work):
    """A proposal never overwrites typing, and a Convert pressed at once after choosing waits for the file.

    The largest input is chosen and its header field typed in at once, while
    the engine recognises the file: what was typed stays whatever comes first.
    Then a file is chosen and Convert pressed at once: the conversion waits
    for the file's recognition and converts with the header count proposed
    for it, as the Linux program does with that count."""
    print("== typing while the file is recognised, and Convert at once")
    data = largest()
    for typed, name in (("7", "largest.txt"), ("1", "largest_again.txt")):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        page.choose_file(path, wait=False)
        field = page.control("Header lines to skip")
        # What the field holds selected, as a user's double-click leaves it, then a key.
        page.script("arguments[0].focus(); arguments[0].select();", field)
        field.send_keys(typed)
        page.settled()
        value = field.get_attribute("value")
        check(value == typed, "typing %s while the file is recognised leaves %r in the header field" % (typed, value))
        greyed = page.script("return document.querySelectorAll('#preview-lines li.skipped').length")
        check(greyed == int(typed), "the preview greys %d lines for %s typed" % (greyed, typed))
    # Another file, and Convert at once: the header count proposed for it, 3, is the one converted with.
    convert_at_once = Case("the example, converted at once", "machine_spectrum_again.txt", example(), "3", "Peak", "10",
                           "at_once.txt")
    path = os.path.join(work, convert_at_once.file_name)
    with open(path, "wb") as f:
        f.write(convert_at_once.data)
    page.type_into("Resolution (Hz)", convert_at_once.resolution)
    Select(page.control("Amplitude format")).select_by_visible_text(convert_at_once.amplitude)
    page.choose_file(path, wait=False)
    page.type_into("Output file name", convert_at_once.output)
    status = page.convert()
    check(status.startswith("Converted"), "Convert pressed at once after choosing gives %r" % status)
    header = page.control("Header lines to skip").get_attribute("value")
    check(header == "3", "the header count proposed for the file is %r" % header)
    _, console, produced = run_program(program, convert_at_once, convert_at_once.output)
    _, data = page.download("download")
    check(data == produced, "Convert pressed at once gives other bytes than the program")
    check(page.log_text() == console.decode(), "Convert pressed at once gives another console text than the program")


def check_energy_left_out(page, program, work):
    """Energy that no band written holds is told, with its points and its share of the energy."""
    print("== energy left out of the bands")
    # A spectrum to 51.2 kHz, with tones above 10 kHz.
    rows = []
    for i in range(1, 40961):
        frequency = 1.25 * i
        rows.append("%.2f %s" % (frequency, "1" if i % 1000 == 500 else "0.001"))
    tones = Case("a 51.2 kHz spectrum, tones above 10 kHz", "wide.txt", lines(*rows), "0", "RMS", "10", "wide_10hz.txt")
    convert_case(page, program, tones, work)
    amplitudes = [float(row.split()[1]) for row in rows]
    first_above = next(i for i, row in enumerate(rows) if float(row.split()[0]) > 10000)
    left = sum(a * a for a in amplitudes[first_above:]) / sum(a * a for a in amplitudes)
    status = page.script("return document.getElementById('status').textContent")
    told = "{:,} points from {} Hz on, with {}% of the energy, are not summed: the program sums no point above " \
        "10,000 Hz".format(len(rows) - first_above, "{:,}".format(float(rows[first_above].split()[0])).rstrip("0"),
                           "%.3g" % (100 * left))
    check(told in status, "the status %r does not say %r" % (status, told))

    # The example at 1000 Hz, from 0 Hz: its first band starts at 500 Hz.
    wide = Case("the example at 1000 Hz", "machine_spectrum.txt", example(), "3", "Peak", "1000", "wide_bands.txt")
    convert_case(page, program, wide, work)
    pairs = [line.split() for line in wide.data.decode().splitlines()[3:] if line.strip()]
    below = [float(a) ** 2 for f, a in pairs if float(f) < 500]
    summed = [float(a) ** 2 for f, a in pairs if float(f) <= 10000]
    after = [float(a) ** 2 for f, a in pairs[len(summed):]]
    share = 100 * sum(below) / (sum(summed) + sum(after))
    status = page.script("return document.getElementById('status').textContent")
    told = "{:,} points below 500 Hz, with {}% of the energy, are in no band".format(len(below), "%.3g" % share)
    check(told in status and "A resolution of at most 2.5 Hz takes in those above 0 Hz" in status,
          "the status %r does not say %r, and what takes them in" % (status, told))


def check_unreadable(page, work):
    """A file that can no longer be read when it is converted (removed after it was chosen) fails as the program
    fails on a file it cannot read, and says so. WebKit's worker cannot read a chosen file at all, so there the
    page reads it when it is chosen, and converts what it read."""
    print("== a file removed after it was chosen")
    path = os.path.join(work, "removed.txt")
    with open(path, "wb") as f:
        f.write(example())
    page.choose_file(path)
    page.type_into("Header lines to skip", "3")
    Select(page.control("Amplitude format")).select_by_visible_text("Peak")
    page.type_into("Resolution (Hz)", "10")
    page.type_into("Output file name", "removed_10hz.txt")
    page.settled()
    os.remove(path)
    status = page.convert()
    if page.engine == "webkit":
        check(status.startswith("Converted"), "the page read the file when it was chosen, yet says %r" % status)
        return
    check(status.startswith("The conversion failed: Failed to read file: removed.txt. The browser could not read"),
          "the status is %r" % status)
    check(not page.driver.find_element(By.ID, "download-line").is_displayed(), "a download after a failed read")
    check(page.log_text().endswith("\n Reference 0 \n\n Failed to read file: removed.txt \n"),
          "the console text ends %r" % page.log_text()[-80:])


def check_language_tag(page, program, work):
    """A language tag that Intl refuses, such as the "C" of WebKitGTK under LANG=C, changes nothing on the page.

    Shown to the page in Chromium, before its scripts run, so that it is
    met whatever language settings the tests are given."""
    print("== the language tag C")
    added = page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
        "source": "Object.defineProperty(navigator, 'language', {get: () => 'C', configurable: true});"})
    try:
        page.open(page.url)
        convert_case(page, program, cases()[0], work)
        page.wait_for_plot()
    finally:
        page.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})


def reset_longest_task(page):
    page.script("window.longestTask = 0; performance.clearMeasures('corvalen-step');")


def longest_task(page):
    """The longest task on the page's thread since the last reset: Chromium's own report, and the page's measured steps."""
    return page.script("""
        const steps = performance.getEntriesByName('corvalen-step').map((entry) => entry.duration);
        return Math.max(window.longestTask || 0, 0, ...steps);""")


def wait_until(page, script, what, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if page.script(script):
            return True
        time.sleep(0.05)
    fail("the page did not come to " + what)
    return False


def check_exports(page, program, work):
    """Exports convert to the program's bytes for their plain numbers, with a note; plain files stay untouched."""
    for case in export_cases():
        path = os.path.join(work, case.file_name)
        with open(path, "wb") as f:
            f.write(case.data)
        page.choose_file(path)
        proposed = page.control("Header lines to skip").get_attribute("value")
        check(proposed == case.header, "%s: the page proposes %s header lines, not %s" % (case.name, proposed, case.header))
        note = page.script("return document.getElementById('file-note').textContent")
        choice_shown = page.script("return !document.getElementById('plain-choice').hidden")
        if case.note is None and case.plainly:
            check(not choice_shown and "read as" not in note, "%s: the page offers to change a plain file: %r"
                  % (case.name, note))
        elif case.plainly:
            said = case.note if isinstance(case.note, list) else [case.note]
            check(choice_shown and all(sentence in note for sentence in said),
                  "%s: the note says %r, not %r" % (case.name, note, case.note))
        else:
            page.control("Read as plain numbers").click()
            check(page.control("Read as plain numbers").get_attribute("checked") is None,
                  "the choice to read plainly stays on")
        if case.plain is not None and case.plainly:
            shown = page.script("return [...document.querySelectorAll('#preview-lines li')].map((i) => i.textContent)")
            check(shown[1].strip() == case.plain.decode(errors="replace").split("\n")[1].strip(),
                  "%s: the preview shows %r, not the plain numbers" % (case.name, shown[1]))
        convert_case(page, program, case, work)
        if not case.plainly:
            status = page.script("return document.getElementById('status').textContent")
            check("Read as plain numbers" in status, "the status %r does not say how to read the export" % status)


def check_separator_advice(page, program, work):
    """Numbers with semicolons between them, with full stops on some lines and decimal commas on others: the page
    hands them on as they are and says why, the program does not read them, and the status says so and does not
    send the user to the header count, which cannot help."""
    rows = [(f, a) if i < 3 else (f.replace(".", ","), a.replace(".", ",")) for i, (f, a) in enumerate(EXPORT_ROWS)]
    case = Case("semicolons, with full stops on some lines and decimal commas on others", "two_ways.csv",
                lines("Frequency (Hz);Magnitude (EU RMS)", *(f + ";" + a for f, a in rows)), "1", "RMS", "10",
                "two_ways_10hz.txt")
    convert_case(page, program, case, work)
    note = page.script("return document.getElementById('file-note').textContent")
    check("not all written one way" in note and page.script("return document.getElementById('plain-choice').hidden"),
          "the note %r does not say that the lines are handed on as they are" % note)
    status = page.script("return document.getElementById('status').textContent")
    check("line 2" in status and "“;”" in status and "Header lines to skip" not in status,
          "the status %r does not say that line 2 holds numbers with semicolons between them" % status)


def check_grid_ends_early(page, program, work):
    """At 0.01 Hz the grid's 199,999 bands end at 1,999.995 Hz, below the example's points up to 10,000 Hz: the
    status says so, how many points are in no band, and the resolution that reaches 10,000 Hz."""
    case = Case("the example at 0.01 Hz: a grid that ends early", "machine_spectrum.txt", example(), "3", "Peak",
                "0.01", "fine_bands.txt")
    convert_case(page, program, case, work)
    grid_end = (199999 + 0.5) * 0.01
    frequencies = [float(line.split()[0]) for line in case.data.decode().splitlines()[3:] if line.strip()]
    above = sum(1 for f in frequencies if grid_end <= f <= 10000)
    status = page.script("return document.getElementById('status').textContent")
    told = "its 199,999 bands end at 1,999.995 Hz, so {:,} points up to 10,000 Hz, with ".format(above)
    check(status.startswith("Converted: ") and told in status and "A resolution of 0.06 Hz or more reaches 10,000 Hz"
          in status, "the status %r does not say that the grid ended early, leaving out %d points" % (status, above))


def check_untidy(page, program, work):
    """Untidy files convert as the program converts them, and plot, without keeping the page busy.

    A page that freezes on such a file does so for seconds every time; a
    shared machine's load can stretch one task of a sound page past the
    limit now and then, so a case over it is converted once more and the
    better of the two counts."""
    for case in untidy_cases():
        longest = []
        for _ in range(2):
            reset_longest_task(page)
            _, produced = convert_case(page, program, case, work)
            if produced:
                page.wait_for_plot()
                # The plot's series arrive after the result: the last steps may still be queued.
                time.sleep(0.3)
            # Taken before the plot's pixels are read, which is the tests' work, not the page's.
            longest.append(longest_task(page))
            if produced:
                _, band_rows = page.plot_rows()
                check(band_rows > 0, "%s: the plot draws no band" % case.name)
            if longest[-1] < 200:
                break
            print("steps: %s" % page.script("return performance.getEntriesByName('corvalen-step')"
                                            ".map((entry) => (entry.detail || 'step') + ' ' + Math.round(entry.duration))"))
        print("longest task: %s ms" % ", ".join("%.0f" % ms for ms in longest))
        check(min(longest) < 200, "%s: the page's thread was busy for %.0f ms at a stretch" % (case.name, min(longest)))


def check_stale(page, program, work):
    """A result goes with its answers: another answer, another file or a change during the run takes it away."""
    print("== results that no longer fit the answers")
    case = Case("the example", "machine_spectrum.txt", example(), "3", "Peak", "10", "stale.txt")
    path = os.path.join(work, case.file_name)
    with open(path, "wb") as f:
        f.write(case.data)
    shown = "return !document.getElementById('result').hidden"
    status = "return document.getElementById('status').textContent"
    page.fill(case, path)
    page.convert()
    page.type_into("Resolution (Hz)", "20")
    check(not page.script(shown) and page.script(status) == "", "the result stays after the resolution changed")

    page.convert()
    other = os.path.join(work, "two_headers.txt")
    with open(other, "wb") as f:
        f.write(lines("Pump P-101", "Hz EU", "100 1", "200 2"))
    page.choose_file(other)
    check(not page.script(shown) and page.script(status) == "", "the result stays after another file was chosen")
    check(page.control("Header lines to skip").get_attribute("value") == "2",
          "the header count of the last file stays for a new one")
    greyed = page.script("return document.querySelectorAll('#preview-lines li.skipped').length")
    check(greyed == 2, "the preview greys %d lines of a file with two header lines" % greyed)

    # An answer changed while the program runs: its result must not show.
    page.type_into("Output file name", "during.txt")
    page.script("""
        document.getElementById('convert').click();
        const output = document.getElementById('output-name');
        output.value = 'changed.txt';
        output.dispatchEvent(new Event('input', {bubbles: true}));""")
    time.sleep(2)
    check(not page.script(shown) and "Converted" not in page.script(status),
          "a conversion shows its result after its output name changed")
    check(page.script("return !document.getElementById('convert').disabled"), "Convert stays disabled")
    page.convert()
    name = page.script("return document.getElementById('download').download")
    check(name == "changed.txt", "the download is named %r after converting into changed.txt" % name)


def check_copy(page, produced):
    """The Copy control copies every record of the table, not the rows drawn."""
    print("== copying the table")
    wait_until(page, "return !document.getElementById('copy-table').disabled", "a Copy control that works")
    page.script("""
        window.copiedText = null;
        const clipboard = {writeText: (text) => { window.copiedText = text; return Promise.resolve(); }};
        Object.defineProperty(navigator, 'clipboard', {value: clipboard, configurable: true});""")
    page.button("Copy").click()
    wait_until(page, "return window.copiedText !== null", "copy the table")
    records = produced.decode().split("\n")[1:]
    expected = "#\tBand centre (Hz)\tAmplitude (EU RMS)\n" + "".join(
        "%d\t%s\n" % (i + 1, "\t".join(record.split())) for i, record in enumerate(records))
    copied = page.script("return window.copiedText")
    check(copied == expected, "the copied table has %d lines, the output %d records"
          % ((copied or "").count("\n") - 1, len(records)))


def check_plot_controls(page):
    """The zoom stays when the amplitude axis changes, and the plot saves as a PNG file."""
    print("== the plot's zoom, axis and PNG file")
    before = page.script("return document.getElementById('plot').dataset.frequencies")
    # A drag across a fifth of the plot, one mouse event at a time, as a hand makes it.
    for kind, share in [("mousedown", 0.2), ("mousemove", 0.3), ("mousemove", 0.4), ("mouseup", 0.4)]:
        page.script("""
            const over = document.querySelector('#plot .u-over');
            const box = over.getBoundingClientRect();
            over.dispatchEvent(new MouseEvent(arguments[0], {bubbles: true, cancelable: true, view: window,
              clientX: box.left + box.width * arguments[1], clientY: box.top + box.height / 2, button: 0,
              buttons: arguments[0] === 'mouseup' ? 0 : 1, movementX: arguments[0] === 'mousemove' ? 10 : 0}));""",
                    kind, share)
        time.sleep(0.1)
    zoomed = page.script("return document.getElementById('plot').dataset.frequencies")
    check(zoomed != before, "dragging across the plot does not zoom: %r" % zoomed)
    Select(page.control("Amplitude axis")).select_by_visible_text("linear")
    wait_until(page, "return document.querySelector('#plot canvas') !== null", "draw the linear plot")
    after = page.script("return document.getElementById('plot').dataset.frequencies")
    check(after == zoomed, "switching the axis changes the frequencies in view from %r to %r" % (zoomed, after))
    Select(page.control("Amplitude axis")).select_by_visible_text("logarithmic")
    name, data = page.download("plot-download")
    check(name == "machine_spectrum_10hz_plot.png", "the plot is saved as %r" % name)
    check(data is not None and data.startswith(b"\x89PNG\r\n"), "the saved plot is no PNG file")


def check_narrow(page):
    """At 400 px wide the form and the result fit the window, without sideways scrolling."""
    print("== a window 400 px wide")
    page.resize(400, 900)
    try:
        width = page.script("return window.innerWidth")
        if width > 420 and page.engine == "webkit":
            # MiniBrowser keeps its window wide enough for its toolbar.
            print("the narrowest window here is %d px wide: the other engines show the page at 400 px" % width)
            return
        check(width <= 420, "the window is %d px wide, not 400" % width)
        overflow = page.script("""
            const wide = [...document.querySelectorAll('body *')].filter((element) =>
              element.getBoundingClientRect().right > document.documentElement.clientWidth + 1 &&
              !element.closest('#preview-lines, #console, #notices, .table-scroll, #plot'));
            return [document.documentElement.scrollWidth - document.documentElement.clientWidth,
                    wide.slice(0, 3).map((element) => element.id || element.tagName)];""")
        check(overflow[0] <= 0, "at 400 px the page scrolls sideways by %d px: %r" % tuple(overflow))
    finally:
        page.resize(1100, 900)


def check_largest(page, program, work, runs):
    print("== the largest input, %d conversions" % runs)
    case = Case("the largest input", "largest.txt", largest(), "2", "Peak", "0.05", None, proposed="largest_0.05hz.txt")
    times = []
    longest = []
    for _ in range(runs):
        reset_longest_task(page)
        _, produced = convert_case(page, program, case, work)
        times.append(page.conversion_ms())
        page.wait_for_plot()
        wait_until(page, "return !document.getElementById('copy-table').disabled", "have the table ready to copy")
        longest.append(longest_task(page))
        if longest[-1] >= 200:
            print("steps: %s" % page.script("return performance.getEntriesByName('corvalen-step')"
                                            ".map((entry) => (entry.detail || 'step') + ' ' + Math.round(entry.duration))"))
        # The table draws only the rows in view, and the last record when scrolled to the end.
        rows = page.script("return document.querySelectorAll('#band-rows tr:not(.spacer)').length")
        check(0 < rows <= 100, "the table has %d rows in the document" % rows)
        check(page.script("return document.getElementById('band-table').getAttribute('aria-rowcount')") == "200000",
              "the table does not count 199,999 records and its heading")
        page.script("const s = document.getElementById('band-scroll'); s.scrollTop = s.scrollHeight;")
        time.sleep(0.3)
        last = page.script("const r = [...document.querySelectorAll('#band-rows tr:not(.spacer)')].pop();"
                           "return [...r.cells].map((c) => c.textContent);")
        record = [field.strip() for field in produced.decode().split("\n")[-1].split("\t")[1:]]
        check(last == ["199999"] + record, "the table's last row is %r, the last record %r" % (last, record))
        stripes = page.script("return [...document.querySelectorAll('#band-rows tr:not(.spacer)')]"
                              ".map((row) => [Number(row.cells[0].textContent), row.classList.contains('striped')])")
        check(all(striped == (number % 2 == 0) for number, striped in stripes),
              "the table's stripes do not follow the record numbers: %r" % stripes[:4])
    print("Convert to download link: %s ms (best %.0f ms); longest task on the page's thread: %s ms"
          % (", ".join("%.0f" % t for t in times), min(times), ", ".join("%.0f" % t for t in longest)))
    check(min(times) < 1000, "the largest input takes %.0f ms at best from Convert to the download link" % min(times))
    check(min(longest) < 200, "the page's thread was busy for %.0f ms at a stretch, at best" % min(longest))


def test_engine(engine, args, program, work, downloads):
    """Every case in one engine."""
    net_log = os.path.join(os.path.abspath(args.out), "netlog.json")
    page = open_page(engine, args.page, downloads, net_log, args.node_modules)
    try:
        print("==== %s %s" % (engine, page.version()))
        for label in LABELS + ["Line ends"]:
            name = page.control(label).accessible_name
            if name is None:
                print("%s cannot tell the accessible name of %r" % (engine, label))
                continue
            check(name == label, "the control labelled %r is named %r for a screen reader" % (label, name))
        check(page.button("Convert").accessible_name == "Convert", "the Convert button has another name")
        check(page.script("return document.querySelector('[role=log]').getAttribute('aria-live')") == "off",
              "the console would read every record out to a screen reader")
        all_cases = cases()
        _, example_output = convert_case(page, program, all_cases[0], work)
        check_preview(page, all_cases[0])
        page.wait_for_plot()
        input_rows, band_rows = page.plot_rows()
        check(input_rows > 40 and band_rows > 40, "the plot's input points fill %d pixel rows, its bands %d"
              % (input_rows, band_rows))
        page.screenshot(os.path.join(args.out, "page_example.png" if engine == "chromium" else
                                     "page_example_%s.png" % engine), "plot-section")
        name = page.control("Amplitude axis").accessible_name
        check(name == "Amplitude axis", "the plot's axis choice is named %r for a screen reader" % name)
        Select(page.control("Amplitude axis")).select_by_visible_text("linear")
        page.wait_for_plot()
        Select(page.control("Amplitude axis")).select_by_visible_text("logarithmic")
        page.wait_for_plot()
        check_plot_controls(page)
        check_copy(page, example_output)
        check_narrow(page)
        for case in all_cases[1:]:
            convert_case(page, program, case, work)
        check_exports(page, program, work)
        check_separator_advice(page, program, work)
        check_grid_ends_early(page, program, work)
        check_energy_left_out(page, program, work)
        check_untidy(page, program, work)
        check_stale(page, program, work)
        check_fields(page, work)
        check_typing_while_recognised(page, program, work)
        check_unreadable(page, work)
        check_dropped_file(page, program)
        check_largest(page, program, work, args.largest_runs)
        if engine == "chromium":
            check_language_tag(page, program, work)
        for message in page.console_messages():
            fail("the browser's console says: " + message)

        # A page without the policy, whose requests the watch must see.
        probe = os.path.join(work, "probe.html")
        with open(probe, "w", encoding="utf-8") as f:
            f.write(PROBE_PAGE)
        page.open("file://" + probe)
        time.sleep(2)
    finally:
        page.close()
    requested = page.requests()
    if requested is None:
        print("%s: no watch on the network here; the page's own refusals are on its console" % engine)
        return
    check(PROBE_URLS <= set(requested), "the watch does not see the requests of a page and its worker: %r" % requested)
    for url in requested:
        check(url in PROBE_URLS, "the page asked the network for %s" % url)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--engines", default=",".join(ENGINES),
                        help="the engines to test in, from %s" % ", ".join(ENGINES))
    parser.add_argument("--node-modules", help="where npm installed package.json's puppeteer-core, for Firefox")
    parser.add_argument("--largest-runs", type=int, default=3)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    os.makedirs(args.out, exist_ok=True)

    global ENGINE
    for engine in args.engines.split(","):
        ENGINE = engine
        started = time.time()
        with tempfile.TemporaryDirectory(prefix="corvalen-web-files-") as work, \
                tempfile.TemporaryDirectory(prefix="corvalen-web-downloads-") as downloads:
            test_engine(engine, args, program, work, downloads)
        print("%s: all cases in %.0f s" % (engine, time.time() - started))

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("the page converts every case as the Linux program does in %s" % args.engines)
    return 0


if __name__ == "__main__":
    sys.exit(main())
