"""python3 -m vorek [-d] against the programs' own command-line cases:
every case of tests/cli/cases and tests/cli/fault_cases that runs the tool
once with arguments (an `args` file) runs here with vorek as
`python3 -m vorek` and vorex as `python3 -m vorek -d`, and must give the
same standard output, error stream, exit status and files."""
import os
import re
import shutil
import subprocess
import sys

import pytest

import vorek
from conftest import CLI_CASES, FAULT_CASES

PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.abspath(vorek.__file__)))


def arg_cases(folder):
    return sorted(name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name, "args")))


def tree(root):
    """Every entry under root: relative path -> ("link", target) |
    ("dir",) | ("file", bytes)."""
    entries = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                entries[rel] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                entries[rel] = ("dir",)
            else:
                with open(path, "rb") as f:
                    entries[rel] = ("file", f.read())
    return entries


def usage_as_the_programs_name_it(text):
    text = re.sub(r"^Usage: \S+ -m vorek -d inputfile", "Usage: vorex inputfile", text, flags=re.M)
    return re.sub(r"^Usage: \S+ -m vorek inputfile", "Usage: vorek inputfile", text, flags=re.M)


def run_case(folder, name, tmp_path, pythonpath=None):
    case = os.path.join(folder, name)
    with open(os.path.join(case, "args")) as f:
        words = f.read().split("\n")
    if words and words[-1] == "":
        words.pop()
    tool, args = words[0], words[1:]
    work = tmp_path / "work"
    if os.path.isdir(os.path.join(case, "before")):
        shutil.copytree(os.path.join(case, "before"), work, symlinks=True)
    else:
        work.mkdir()
    command = [sys.executable, "-m", "vorek"] + (["-d"] if tool == "vorex" else []) + args
    # The package the tests import, wherever the case runs.
    env = dict(os.environ, PYTHONPATH=pythonpath or PACKAGE_PARENT)
    done = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    expected = {s: open(os.path.join(case, s), "rb").read() for s in ("stdout", "stderr")}
    assert done.stdout == expected["stdout"]
    assert usage_as_the_programs_name_it(done.stderr.decode("latin-1")) == expected["stderr"].decode("latin-1")
    assert done.returncode == int(open(os.path.join(case, "status")).read())
    after = os.path.join(case, "after")
    assert tree(work) == (tree(after) if os.path.isdir(after) else {})


@pytest.mark.parametrize("name", arg_cases(CLI_CASES))
def test_program_case(name, tmp_path):
    run_case(CLI_CASES, name, tmp_path)


@pytest.mark.parametrize("name", arg_cases(FAULT_CASES))
def test_program_fault_case(name, tmp_path, faulty_path):
    run_case(FAULT_CASES, name, tmp_path, pythonpath=faulty_path)


def test_the_cases_cover_both_directions_and_every_status():
    statuses = {int(open(os.path.join(CLI_CASES, n, "status")).read()) for n in arg_cases(CLI_CASES)}
    assert {3, 4, 6, 7} <= statuses


def test_new_output_takes_the_input_permission_bits(tmp_path):
    source = tmp_path / "in"
    source.write_bytes(b"abracadabra")
    os.chmod(source, 0o640)
    old = os.umask(0o022)
    try:
        subprocess.run([sys.executable, "-m", "vorek", str(source), str(tmp_path / "out")], check=False,
                       capture_output=True, env=dict(os.environ, PYTHONPATH=PACKAGE_PARENT))
    finally:
        os.umask(old)
    assert (tmp_path / "out").stat().st_mode & 0o777 == 0o640


def test_output_that_is_standard_output_gets_no_banner(tmp_path):
    source = tmp_path / "in"
    source.write_bytes(b"abracadabra")
    with open(tmp_path / "out", "wb") as out:
        done = subprocess.run([sys.executable, "-m", "vorek", str(source), "/dev/stdout"], stdout=out,
                              stderr=subprocess.PIPE, env=dict(os.environ, PYTHONPATH=PACKAGE_PARENT))
    assert done.returncode == 7
    assert (tmp_path / "out").read_bytes() == bytes.fromhex("9e2f0dd0dd8ec950")


# The programs' run-script cases about messages, statuses, the banner,
# signals and the output's mode and links.  The later cases on how the
# programs name a new output (unnamed files, hidden temporaries, the group,
# descriptors named by path) concern the C programs' own file handling,
# which python3 -m vorek does not take on.
RUN_SCRIPT_CASES = (
    "banner_unwritable_keeps_success", "closed_standard_descriptors", "existing_output_keeps_mode",
    "failure_fifo_output_kept", "failure_on_dev_stdout", "failure_output_moved",
    "failure_through_hard_link", "failure_through_symlink", "file_size_limit_fails_write",
    "new_output_mode_follows_input", "output_is_stdout_no_banner", "pipe_form_round_trip",
    "signal_after_close_keeps_output", "signal_removes_output",
)


def run_script_cases():
    for name in RUN_SCRIPT_CASES:
        assert os.path.isfile(os.path.join(CLI_CASES, name, "run")), name
    return list(RUN_SCRIPT_CASES)


def test_program_cases_with_run_scripts(tmp_path):
    # Signals, closed descriptors, links, FIFOs, the file size limit, an
    # unwritable banner: the cases' own driver runs them with vorek and
    # vorex on PATH, here two scripts that start python3 -m vorek [-d].
    tools = {}
    for tool, option in (("vorek", ""), ("vorex", " -d")):
        path = tmp_path / tool
        path.write_text(f'#!/bin/sh\nexec "{sys.executable}" -m vorek{option} "$@"\n')
        path.chmod(0o755)
        tools[tool] = str(path)
    names = run_script_cases()
    assert len(names) >= 10
    env = dict(os.environ, PYTHONPATH=PACKAGE_PARENT, CLI_CASES=" ".join(names))
    done = subprocess.run(["bash", os.path.join(os.path.dirname(CLI_CASES), "run_cases.sh"), tools["vorek"],
                           tools["vorex"]], env=env, capture_output=True, text=True, timeout=600)
    passed, failed, skipped = map(int, re.findall(r"\d+", done.stdout.strip().splitlines()[-1]))
    assert (failed, passed + skipped) == (0, len(names)) and passed > 0, done.stdout
    assert done.returncode == 0
