#!/usr/bin/env bash
# scripts/test-python.sh: the Python package's build and tests, with the
# system's own interpreter (/usr/bin/python3, for which Debian's packages are
# installed; another python3 may come first on PATH).
#
# 1. On Debian and Ubuntu, installs with apt-get what is missing of
#    python3-dev python3-setuptools python3-pip python3-venv python3-build
#    and the test dependencies python3-pytest python3-hypothesis
#    python3-numpy python3-pandas python3-fsspec python3-dask
#    python3-distributed.
# 2. Builds the wheel (python3 -m build --no-isolation --wheel python),
#    installs it into a fresh virtual environment made with
#    --system-site-packages, and runs python/tests there with pytest.
#
#   scripts/test-python.sh               all of it
#   scripts/test-python.sh --no-install  the same without step 1
#
# Everything goes to build-python/ (or $VOREK_PYTHON_BUILD_DIR).  Nothing is
# downloaded from a Python package index.
set -euo pipefail

install=1
for arg in "$@"; do
    case $arg in
        --no-install) install=0 ;;
        -h | --help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "usage: $0 [--no-install]" >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
build=${VOREK_PYTHON_BUILD_DIR:-$root/build-python}
packages=(python3-dev python3-setuptools python3-pip python3-venv python3-build python3-pytest
          python3-hypothesis python3-numpy python3-pandas python3-fsspec python3-dask python3-distributed)

if [ $install -eq 1 ] && command -v apt-get >/dev/null && command -v dpkg-query >/dev/null; then
    # shellcheck source=scripts/apt-install.sh
    source "$root/scripts/apt-install.sh"
    apt_install "${packages[@]}"
fi

# setuptools builds in python/build/; a file left there from an older tree
# would go into the wheel.
rm -rf "$build" "$root/python/build"
mkdir -p "$build"
VOREK_JOBS=${VOREK_JOBS:-4} "$python" -m build --no-isolation --wheel --outdir "$build/dist" "$root/python" \
    >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
"$python" -m venv --system-site-packages --without-pip "$build/venv"
"$build/venv/bin/python" -m pip install -q --no-index --no-deps "$build"/dist/vorek-*.whl
# Run from the build folder, so that the package under test is the
# installed one, not python/vorek; workers and fresh processes must know
# the codec by the installed .pth alone.
cd "$build"
VOREK_REQUIRE_INSTALLED=1 "$build/venv/bin/python" -m pytest -q -p no:cacheprovider "$root/python/tests"
