"""The command line corvalen-folder: what it converts and names, what it refuses before any work, what it says and its exit status."""
from __future__ import annotations

import io
import os
import pathlib
import pty
import random
import signal
import subprocess
import time
import sys
import warnings

import pytest

import corvalen
from corvalen import folders

# Three points, in three 10 Hz bands; the same with a footer the reader stops at; no pair of numbers.
SPECTRUM = b"12.3 0.5\n17 2\n25 4\n"
FOOTER = SPECTRUM + b"END\n"
WORDS = b"frequency magnitude\n"
# A point at 9,000 Hz, beyond the 2,000 Hz where 199,999 bands of 0.01 Hz end.
BEYOND_THE_GRID = b"12.3 0.5\n17 2\n9000 4\n"
SETTINGS = ["--amplitude", "rms", "--resolution", "10"]
CONVERT = dict(amplitude="rms", resolution=10.0)
SCRIPT = pathlib.Path(sys.executable).parent / "corvalen-folder"


def run(*arguments, cwd, command=(sys.executable, "-m", "corvalen"), env=None) -> subprocess.CompletedProcess:
    return subprocess.run([*command, *map(str, arguments)], capture_output=True, text=True, cwd=cwd, env=env,
                          timeout=120)


def converted_alone(input, output, **settings) -> corvalen.Conversion:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", (corvalen.ReadingWarning, corvalen.ResultWarning))
        return corvalen.convert(input, output, **settings)


def write(folder: pathlib.Path, files: dict) -> pathlib.Path:
    folder.mkdir(parents=True, exist_ok=True)
    for name, content in files.items():
        (folder / name).write_bytes(content)
    return folder


def listing(folder: pathlib.Path) -> list:
    return sorted(path.name for path in folder.iterdir()) if folder.exists() else []


def test_files_folders_and_patterns_are_converted_as_convert_does_under_the_cores_names(tmp_path):
    write(tmp_path / "a", {"one.txt": SPECTRUM, "two.dat": FOOTER, ".hidden.txt": SPECTRUM})
    (tmp_path / "a" / "sub").mkdir()
    write(tmp_path / "a" / "sub", {"deep.txt": SPECTRUM})
    write(tmp_path / "b", {"x1.txt": SPECTRUM, "x2.txt": SPECTRUM, "y.txt": SPECTRUM})
    write(tmp_path, {"single": SPECTRUM})  # a name without an extension

    # The pattern is quoted, so that the program expands it, as on Windows.
    done = run("a", "b/x*.txt", "single", "--output", "out", *SETTINGS, "--jobs", "2", cwd=tmp_path)

    assert (done.returncode, done.stdout) == (0, ""), done.stderr
    assert done.stderr.splitlines() == [
        "a/two.dat: warning: line 4 holds text that is not a number; the rest of the file is not read.",
        "5 files: 5 converted, 0 failed, 0 empty"]
    named = {"a/one.txt": "one_10hz.txt", "a/two.dat": "two_10hz.dat", "b/x1.txt": "x1_10hz.txt",
             "b/x2.txt": "x2_10hz.txt", "single": "single_10hz.txt"}
    assert listing(tmp_path / "out") == sorted(named.values())
    for input, output in named.items():
        converted_alone(tmp_path / input, tmp_path / "alone.txt", **CONVERT)
        assert (tmp_path / "out" / output).read_bytes() == (tmp_path / "alone.txt").read_bytes(), input


def test_exports_are_read_as_told_and_their_outputs_named_txt(tmp_path):
    semicolons = b"Frequency;Magnitude\n12,3;0,5\n17;2\n25;4\n"
    write(tmp_path / "in", {"survey.csv": semicolons})

    for options, output in ((["--delimiter", ";", "--decimal", ",", "--header-lines", "1"], "survey_2.5hz.txt"),
                            (["--delimiter", "auto"], "survey_2.50hz.txt")):
        resolution = output[len("survey_"):-len("hz.txt")]
        done = run("in", "--output", "out", "--amplitude", "rms", "--resolution", resolution, *options, cwd=tmp_path)
        assert (done.returncode, done.stdout, done.stderr) == (0, "", ""), options
        converted_alone(tmp_path / "in" / "survey.csv", tmp_path / "alone.txt", amplitude="rms", resolution=2.5,
                        delimiter="auto")
        assert (tmp_path / "out" / output).read_bytes() == (tmp_path / "alone.txt").read_bytes(), options
    assert listing(tmp_path / "out") == ["survey_2.50hz.txt", "survey_2.5hz.txt"]


def test_the_console_script_is_installed_beside_the_python_and_answers_help(tmp_path):
    assert os.access(SCRIPT, os.X_OK), f"{SCRIPT} is missing: install the package with pip"
    helped = run("--help", cwd=tmp_path, command=(SCRIPT,))
    assert (helped.returncode, helped.stderr) == (0, ""), helped.stderr
    assert helped.stdout.startswith("usage: corvalen-folder INPUT... --output FOLDER --amplitude {peak,rms} "
                                    "--resolution HZ [options]")
    for words in ("--force", "--allow-empty", "--jobs", "--scheduler", "machine_spectrum_10hz.txt", "exit status:",
                  "  0  every file", "  1  a file failed", "  2  the command line is wrong"):
        assert words in helped.stdout, words

    write(tmp_path / "in", {"a.txt": SPECTRUM})
    done = run("in", "-o", "out", *SETTINGS, cwd=tmp_path, command=(SCRIPT,))
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    assert listing(tmp_path / "out") == ["a_10hz.txt"]


UNREADABLE = pathlib.Path("/proc/self/mem")  # opens, but its first read fails

# name: (the files of folder in: their content and state, options, exit status)
RUNS = {
    "all converted": ({"a.txt": (SPECTRUM, "converted"), "b.txt": (FOOTER, "warning")}, [], 0),
    "one failed": ({"a.txt": (SPECTRUM, "converted"), "b.txt": (UNREADABLE, "failed")}, [], 1),
    "one empty": ({"a.txt": (SPECTRUM, "converted"), "b.txt": (WORDS, "empty")}, [], 1),
    "one empty, allowed": ({"a.txt": (SPECTRUM, "converted"), "b.txt": (WORDS, "empty")}, ["--allow-empty"], 0),
    "one short": ({"a.txt": (SPECTRUM, "converted"), "b.txt": (BEYOND_THE_GRID, "short")},
                  ["--resolution", "0.01"], 1),
    "one short, allowed": ({"a.txt": (SPECTRUM, "converted"), "b.txt": (BEYOND_THE_GRID, "short")},
                           ["--resolution", "0.01", "--allow-empty"], 0),
    "one failed, empty allowed": ({"a.txt": (UNREADABLE, "failed"), "b.txt": (WORDS, "empty")}, ["--allow-empty"], 1),
}


@pytest.mark.parametrize("name", RUNS)
def test_the_exit_status_tells_failures_and_empty_results_and_each_file_is_named_with_its_reason(tmp_path, name,
                                                                                                 monkeypatch):
    files, options, status = RUNS[name]
    monkeypatch.chdir(tmp_path)  # so that the file's name in a message here is the name that the command was given
    folder = tmp_path / "in"
    folder.mkdir()
    for file, (content, _) in files.items():
        if content is UNREADABLE:
            os.symlink(content, folder / file)
        else:
            (folder / file).write_bytes(content)
    resolution = options[options.index("--resolution") + 1] if "--resolution" in options else "10"

    done = run("in", "--output", "out", *SETTINGS, *options, cwd=tmp_path)

    assert (done.returncode, done.stdout) == (status, ""), done.stderr
    expected = []
    for file, (_, state) in files.items():
        try:
            alone = converted_alone(f"in/{file}", "alone.txt", amplitude="rms", resolution=float(resolution))
        except OSError as error:
            assert state == "failed"
            expected.append(f"in/{file}: error: {error}")
            continue
        assert bool(alone.told) == (state != "converted"), file
        if alone.told:
            expected.append(f"in/{file}: {state}: " + " | ".join(str(warning) for warning in alone.told))
    states = ["converted" if state == "warning" else state for _, state in files.values()]
    summary = (f"2 files: {states.count('converted')} converted, {states.count('failed')} failed, "
               f"{states.count('empty')} empty" + (f", {states.count('short')} short" if "short" in states else ""))
    # Quiet when all is well, off a terminal.
    assert done.stderr.splitlines() == (expected + [summary] if expected else [])
    # A file that failed leaves no output, and no file of its own beside the others.
    assert listing(tmp_path / "out") == [file.replace(".txt", f"_{resolution}hz.txt")
                                         for file, (_, state) in files.items() if state != "failed"]


def test_what_the_user_named_that_gives_no_file_is_named_and_the_other_files_go_on(tmp_path):
    write(tmp_path / "in", {"a.txt": SPECTRUM})
    (tmp_path / "empty").mkdir()

    done = run("nothing*.txt", "in", "missing.txt", "empty", "--output", "out", *SETTINGS, cwd=tmp_path)

    assert (done.returncode, done.stdout) == (1, ""), done.stderr
    assert done.stderr.splitlines() == [
        "nothing*.txt: error: no file matches this pattern",
        "missing.txt: error: [Errno 2] Failed to open file: No such file or directory: 'missing.txt'",
        "empty: error: the folder holds no file to convert",
        "4 files: 1 converted, 3 failed, 0 empty"]
    assert listing(tmp_path / "out") == ["a_10hz.txt"]


def test_results_are_said_in_the_order_of_the_inputs_whatever_order_the_threads_finish_in(tmp_path):
    # The first file is the largest, so that the small ones after it finish first.
    frequencies = [0.05 * (n + 1) for n in range(199_999)]
    large = "".join(f"{f:.2f} 1.0e-3\n" for f in frequencies).encode() + b"END\n"
    files = {"00.txt": large}
    for number in range(1, 12):
        files[f"{number:02d}.txt"] = [FOOTER, WORDS, SPECTRUM][number % 3]
    write(tmp_path / "in", files)

    done = run("in", "--output", "out", *SETTINGS, "--jobs", "2", "--allow-empty", cwd=tmp_path)

    assert done.returncode == 0, done.stderr
    named = [line.split(":")[0] for line in done.stderr.splitlines()[:-1]]
    assert named == [f"in/{name}" for name in sorted(files) if files[name] != SPECTRUM]
    assert done.stderr.splitlines()[0].startswith("in/00.txt: warning: line 200000 holds text that is not a number; "
                                                  "the rest of the file is not read.")


def test_results_wait_for_those_before_them_and_are_handed_on_once_in_order():
    order = list(range(20))
    random.Random(7).shuffle(order)
    in_order = folders.InOrder()
    handed_on = []
    for index in order:
        handed_on += [int(result.name) for result in in_order.put(index, folders.FileResult(str(index)))]
        assert handed_on == list(range(len(handed_on)))
    assert handed_on == list(range(20))


# name: (files of folder in, files of folder out before the run, the command's inputs and options, its message lines)
REFUSALS = {
    "two folders with a file of one name": (
        {"x/a.txt": SPECTRUM, "y/a.txt": SPECTRUM}, {}, ["x", "y", "--output", "out"],
        ["x/a.txt and y/a.txt would both be written to out/a_10hz.txt: convert them into different folders"]),
    "an export and a text file of one stem": (
        {"in/a.csv": SPECTRUM, "in/a.txt": SPECTRUM}, {}, ["in", "--output", "out", "--delimiter", "space"],
        ["in/a.csv and in/a.txt would both be written to out/a_10hz.txt: convert them into different folders"]),
    "the input folder as output folder, with an earlier output in it": (
        {"in/a.txt": SPECTRUM, "in/a_10hz.txt": SPECTRUM}, {}, ["in", "--output", "in"],
        ["in/a.txt would be written to in/a_10hz.txt, which is the input in/a_10hz.txt: choose another output folder"]),
    "an output that links to an input, even with --force": (
        {"in/a.txt": SPECTRUM}, {"a_10hz.txt": "../in/a.txt"}, ["in", "--output", "out", "--force"],
        ["in/a.txt would be written to out/a_10hz.txt, which is the input in/a.txt: choose another output folder"]),
    "outputs that exist, without --force": (
        {"in/a.txt": SPECTRUM, "in/b.txt": SPECTRUM}, {"a_10hz.txt": b"earlier", "b_10hz.txt": b"earlier"},
        ["in", "--output", "out"],
        ["2 outputs exist already (out/a_10hz.txt, out/b_10hz.txt): give --force to replace them"]),
    "an output that is a folder": (
        {"in/a.txt": SPECTRUM}, {"a_10hz.txt": None}, ["in", "--output", "out", "--force"],
        ["in/a.txt would be written to out/a_10hz.txt, which is a folder: move it away, or choose another "
         "output folder"]),
}


@pytest.mark.parametrize("name", REFUSALS)
def test_outputs_that_clash_or_would_overwrite_are_refused_before_any_work_naming_the_inputs(tmp_path, name):
    inputs, outputs, arguments, lines = REFUSALS[name]
    for path, content in inputs.items():
        write((tmp_path / path).parent, {(tmp_path / path).name: content})
    (tmp_path / "out").mkdir()
    for file, content in outputs.items():
        if content is None:
            (tmp_path / "out" / file).mkdir()
        elif isinstance(content, str):
            os.symlink(content, tmp_path / "out" / file)
        else:
            (tmp_path / "out" / file).write_bytes(content)
    before = {path: path.read_bytes() for path in tmp_path.rglob("*") if path.is_file()}

    done = run(*arguments, *SETTINGS, cwd=tmp_path)

    assert (done.returncode, done.stdout) == (2, ""), done.stderr
    assert done.stderr.splitlines() == ["corvalen-folder: nothing was converted:", *lines]
    assert {path: path.read_bytes() for path in tmp_path.rglob("*") if path.is_file()} == before


def test_force_replaces_earlier_outputs_but_a_file_that_fails_leaves_its_earlier_output_as_it_was(tmp_path):
    write(tmp_path / "in", {"a.txt": SPECTRUM})
    os.symlink("/proc/self/mem", tmp_path / "in" / "b.txt")
    write(tmp_path / "out", {"a_10hz.txt": b"earlier a", "b_10hz.txt": b"earlier b"})

    done = run("in", "--output", "out", *SETTINGS, "--force", cwd=tmp_path)

    assert done.returncode == 1, done.stderr
    converted_alone(tmp_path / "in" / "a.txt", tmp_path / "alone.txt", **CONVERT)
    assert (tmp_path / "out" / "a_10hz.txt").read_bytes() == (tmp_path / "alone.txt").read_bytes()
    assert (tmp_path / "out" / "b_10hz.txt").read_bytes() == b"earlier b"
    assert listing(tmp_path / "out") == ["a_10hz.txt", "b_10hz.txt"]


# name: (arguments, words of the message)
USAGE_ERRORS = {
    "no amplitude": (["in", "-o", "out", "--resolution", "10"], "the following arguments are required: --amplitude"),
    "a resolution of 0": (["in", "-o", "out", "--amplitude", "rms", "--resolution", "0"],
                          "the resolution must be above 0 Hz"),
    "a resolution that is no number": (["in", "-o", "out", "--amplitude", "rms", "--resolution", "ten"],
                                       "--resolution: 'ten' is not a number of Hz"),
    "a negative header count": (["in", "-o", "out", *SETTINGS, "--header-lines", "-1"],
                                "the header lines to skip must be 0 or more"),
    "a comma both ways": (["in", "-o", "out", *SETTINGS, "--delimiter", ",", "--decimal", ","],
                          "a comma cannot be both the column separator and the decimal mark"),
    "no thread": (["in", "-o", "out", *SETTINGS, "--jobs", "0"], "argument -j/--jobs: invalid _positive value"),
    "threads and a cluster": (["in", "-o", "out", *SETTINGS, "--jobs", "2", "--scheduler", "tcp://127.0.0.1:1"],
                              "give --jobs or --scheduler, not both"),
    "an output folder that is a file": (["in", "-o", "in/a.txt", *SETTINGS],
                                        "the output folder in/a.txt is a file"),
}


@pytest.mark.parametrize("name", USAGE_ERRORS)
def test_a_wrong_command_line_is_a_usage_error_that_converts_nothing(tmp_path, name):
    arguments, words = USAGE_ERRORS[name]
    write(tmp_path / "in", {"a.txt": SPECTRUM})
    done = run(*arguments, cwd=tmp_path)
    assert (done.returncode, done.stdout) == (2, ""), done.stderr
    assert words in done.stderr and "corvalen-folder" in done.stderr
    assert listing(tmp_path) == ["in"]


CHANNELS = b",Frequency,Ch1,Ch2\n0,12.5,1,10\n1,17,2,20\n2,25,3,30\n"


def test_a_column_is_read_by_name_from_every_file_and_one_without_it_fails_alone(tmp_path):
    write(tmp_path / "in", {"a.csv": CHANNELS, "b.csv": CHANNELS.replace(b"Ch2", b"Other")})
    done = run("in", "-o", "out", *SETTINGS, "--delimiter", "auto", "--column", "ch2", cwd=tmp_path)
    assert done.returncode == 1, done.stderr
    assert "b.csv" in done.stderr and "no column of the file has that name" in done.stderr
    assert "a.csv" not in done.stderr
    expected = io.BytesIO()
    corvalen.convert(io.BytesIO(CHANNELS), expected, amplitude="rms", resolution=10, delimiter="auto", column="Ch2")
    assert (tmp_path / "out" / "a_10hz.txt").read_bytes() == expected.getvalue()
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["a_10hz.txt"]


def test_the_first_of_several_columns_is_read_and_the_others_are_said(tmp_path):
    write(tmp_path / "in", {"a.csv": CHANNELS})
    done = run("in", "-o", "out", *SETTINGS, "--delimiter", "auto", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "a.csv" in done.stderr and "give column= with another's name or position" in done.stderr


def test_a_scheduler_without_dask_says_how_to_install_it(tmp_path):
    hidden = write(tmp_path / "hidden" / "distributed", {"__init__.py": b"raise ImportError('hidden by the test')\n"})
    write(tmp_path / "in", {"a.txt": SPECTRUM})
    done = run("in", "-o", "out", *SETTINGS, "--scheduler", "tcp://127.0.0.1:1", cwd=tmp_path,
               env={**os.environ, "PYTHONPATH": str(hidden.parent)})
    assert (done.returncode, done.stdout) == (2, ""), done.stderr
    assert done.stderr == ("corvalen-folder: --scheduler needs Dask's distributed, which does not import here "
                           "(hidden by the test): install Debian's python3-distributed, or pip install "
                           "'corvalen[dask]'\n")
    assert listing(tmp_path) == ["hidden", "in"]


def on_a_terminal(arguments, cwd, env=None) -> str:
    """What the command writes to a terminal that is its standard error; its standard output must stay empty."""
    leader, follower = pty.openpty()
    with subprocess.Popen([sys.executable, "-m", "corvalen", *arguments], cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=follower) as command:
        os.close(follower)
        seen = b""
        while True:
            try:
                chunk = os.read(leader, 4096)
            except OSError:  # the terminal closed with the command's end
                break
            if not chunk:
                break
            seen += chunk
        out, _ = command.communicate(timeout=120)
    os.close(leader)
    assert out == b""
    return seen.decode()


@pytest.mark.parametrize("bar", ["tqdm", "its own"])
def test_a_progress_bar_and_the_summary_are_shown_on_a_terminal_alone(tmp_path, bar):
    if bar == "tqdm":
        pytest.importorskip("tqdm")
    write(tmp_path / "in", {"a.txt": SPECTRUM, "b.txt": FOOTER, "c.txt": SPECTRUM})
    env = dict(os.environ)
    if bar == "its own":
        hidden = write(tmp_path / "hidden" / "tqdm", {"__init__.py": b"raise ImportError('hidden by the test')\n"})
        env["PYTHONPATH"] = str(hidden.parent)

    seen = on_a_terminal(["in", "-o", "out", *SETTINGS, "--jobs", "1"], tmp_path, env)

    warning = "in/b.txt: warning: line 4 holds text that is not a number; the rest of the file is not read."
    assert warning in seen and "3 files: 3 converted, 0 failed, 0 empty" in seen
    assert ("0/3 [" if bar == "tqdm" else "3/3 files") in seen  # tqdm draws again after a tenth of a second
    # The bar is taken off the terminal's line before a line is written, and at the end.
    assert "\n" + warning in seen.replace("\r\n", "\n").replace("\r", "\n")
    assert seen.replace("\r\n", "\n").rstrip(" \r").endswith("3 files: 3 converted, 0 failed, 0 empty\n")


def test_ctrl_c_lets_the_files_under_way_finish_and_be_said_and_starts_no_other(tmp_path):
    # Two threads, each held at a pipe that the test feeds only after Ctrl+C; the files after them wait.
    folder = write(tmp_path / "in", {"b.txt": FOOTER, "d.txt": SPECTRUM, "e.txt": SPECTRUM})
    for name in ("a.txt", "c.txt"):
        os.mkfifo(folder / name)
    # Named one by one: a folder gives its regular files alone.
    inputs = [f"in/{name}" for name in ("a.txt", "b.txt", "c.txt", "d.txt", "e.txt")]
    with subprocess.Popen([sys.executable, "-m", "corvalen", *inputs, "--output", "out", *SETTINGS, "--jobs", "2"],
                          cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as command:
        feeds = []
        deadline = time.monotonic() + 60
        for name in ("a.txt", "c.txt"):
            while True:  # a writer opens without waiting once the command waits to read
                try:
                    feeds.append(os.open(folder / name, os.O_WRONLY | os.O_NONBLOCK))
                    break
                except OSError:
                    assert command.poll() is None and time.monotonic() < deadline, command.stderr.read()
                    time.sleep(0.02)
        command.send_signal(signal.SIGINT)
        time.sleep(1.0)  # the signal reaches the waiting main thread while both files are still under way
        for feed in feeds:
            os.write(feed, FOOTER)
            os.close(feed)
        out, err = command.communicate(timeout=60)

    assert (command.returncode, out) == (130, ""), err
    footer = "line 4 holds text that is not a number; the rest of the file is not read."
    assert err.splitlines() == [f"in/a.txt: warning: {footer}", f"in/b.txt: warning: {footer}",
                                f"in/c.txt: warning: {footer}",
                                "corvalen-folder: interrupted after 3 of 5 files: 3 converted, 0 failed, 0 empty"]
    assert listing(tmp_path / "out") == ["a_10hz.txt", "b_10hz.txt", "c_10hz.txt"]
