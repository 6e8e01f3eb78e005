"""What the tests share: the repository's folders, the installed package,
and a test build of the package in which inputs force the model's faults."""
import os
import subprocess
import sys
import sysconfig

import pytest

import vorek

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(PYTHON_DIR)
VECTORS = os.path.join(ROOT, "tests", "vectors")
CLI_CASES = os.path.join(ROOT, "tests", "cli", "cases")
FAULT_CASES = os.path.join(ROOT, "tests", "cli", "fault_cases")
EXAMPLES = os.path.join(ROOT, "examples")


def installed_with_hook():
    """True when vorek is installed with its .pth file, so that every new
    interpreter of this environment knows the codec."""
    site = os.path.dirname(os.path.dirname(os.path.abspath(vorek.__file__)))
    return os.path.isfile(os.path.join(site, "vorek-codec-hook.pth"))


@pytest.fixture(scope="session")
def needs_installed():
    if not installed_with_hook():
        message = "vorek is not installed with vorek-codec-hook.pth (pip install ./python does that)"
        if os.environ.get("VOREK_REQUIRE_INSTALLED") == "1":
            pytest.fail(message)
        pytest.skip(message)


@pytest.fixture(scope="session")
def faulty_path():
    """A folder holding the package built with VOREK_TEST_FAULTS=1, for
    PYTHONPATH: the first occurrence of f1, f2, f3 or f4 forces a fault."""
    base = os.path.join(PYTHON_DIR, "build-faults")
    lib = os.path.join(base, "lib")
    env = dict(os.environ, VOREK_TEST_FAULTS="1")
    subprocess.run([sys.executable, "setup.py", "-q", "build", "--build-base", base, "--build-lib", lib],
                   cwd=PYTHON_DIR, env=env, check=True, stdout=subprocess.DEVNULL)
    ext = "_vorek" + sysconfig.get_config_var("EXT_SUFFIX")
    assert os.path.isfile(os.path.join(lib, "vorek", ext))
    return lib


def run_python(code_or_args, pythonpath=None, **kwargs):
    """Runs the interpreter of the tests in a fresh process."""
    env = dict(os.environ)
    if pythonpath:
        # Run there too, so that the folder of the command comes first.
        env["PYTHONPATH"] = pythonpath
        kwargs.setdefault("cwd", pythonpath)
    args = ["-c", code_or_args] if isinstance(code_or_args, str) else list(code_or_args)
    return subprocess.run([sys.executable, *args], env=env, capture_output=True, **kwargs)


def vector_cases():
    """(name, check) of every vector in tests/vectors/index.tsv."""
    cases = []
    with open(os.path.join(VECTORS, "index.tsv"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            name, check = line.split("\t")[:2]
            cases.append((name, check))
    return cases


def vector_file(name, suffix):
    with open(os.path.join(VECTORS, name + suffix), "rb") as f:
        return f.read()
