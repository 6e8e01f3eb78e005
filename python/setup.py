# Builds the vorek package: the library's own C++ sources, compiled as a
# static library the way CMake compiles them, and a thin extension over
# include/vorek.h.
#
# The extension is written against the CPython C API rather than pybind11:
# the library's interface is a C header and the binding is a thin layer over
# it, pybind11 would need C++ exceptions and RTTI (the library is built
# without both), and the C API gives direct access to the buffer protocol
# and to the GIL, which is all the binding needs.  It needs nothing beyond
# Debian's python3-dev, python3-setuptools and python3-pip.
#
# The list of the library's sources is read from the root CMakeLists.txt
# (VOREK_CORE_SOURCES), so that one list serves both builds.  Set
# VOREK_TEST_FAULTS=1 for a test build in which the first occurrence of the
# bytes f1 to f4 forces each fault of the model; no installed build has it.
import glob
import os
import re
import sys
from concurrent.futures import ThreadPoolExecutor

from setuptools import Extension, setup
from setuptools.command.build_clib import build_clib
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CMAKE_LISTS = os.path.join(ROOT, "CMakeLists.txt")
TEST_FAULTS = os.environ.get("VOREK_TEST_FAULTS") == "1"


def cmake_list(text, name):
    """The items of `set(NAME ...)` in a CMakeLists.txt, comments left out."""
    match = re.search(r"set\(\s*" + name + r"\s+([^)]*)\)", text)
    if not match:
        sys.exit(f"setup.py: no set({name} ...) in {CMAKE_LISTS}")
    items = [line.split("#", 1)[0] for line in match.group(1).splitlines()]
    items = " ".join(items).split()
    if any("$" in item for item in items):
        sys.exit(f"setup.py: {name} in {CMAKE_LISTS} uses variables, which this script cannot expand")
    return items


def project_version(text):
    match = re.search(r"project\(\s*vorek\s+VERSION\s+([0-9.]+)", text)
    return match.group(1) if match else "0"


if not os.path.isfile(CMAKE_LISTS):
    sys.exit("setup.py: build from the vorek source tree: python/ must sit beside CMakeLists.txt")
with open(CMAKE_LISTS, encoding="utf-8") as f:
    cmake_text = f.read()

core_sources = [os.path.join(ROOT, s) for s in cmake_list(cmake_text, "VOREK_CORE_SOURCES")]
include_dirs = [ROOT] + [
    os.path.join(ROOT, d) for d in ("include", "common", "model", "compressor", "decompressor")
    if os.path.isdir(os.path.join(ROOT, d))
]
macros = []
if TEST_FAULTS:
    found = [path for path in glob.glob(os.path.join(ROOT, "**", "test_faults.cpp"), recursive=True)
             if not os.path.relpath(path, ROOT).startswith(("build", "python"))]
    if len(found) != 1:
        sys.exit("setup.py: VOREK_TEST_FAULTS=1 needs exactly one test_faults.cpp in the tree")
    core_sources += found
    macros.append(("VOREK_TEST_FAULTS", None))

# As CMake's Release build compiles them: C++17, no exceptions, no RTTI, so
# no C++ runtime is needed; hidden symbols, so the library's internal calls
# bind directly.
core_flags = ["-std=c++17", "-fno-exceptions", "-fno-rtti", "-fvisibility=hidden",
              "-fvisibility-inlines-hidden", "-O3", "-DNDEBUG", "-Wall", "-Wextra"]


class parallel_build_clib(build_clib):
    """build_clib, with the library's sources compiled on several cores."""

    def build_libraries(self, libraries):
        jobs = int(os.environ.get("VOREK_JOBS", "4"))
        for name, info in libraries:
            sources = list(info["sources"])

            def compile_one(source):
                return self.compiler.compile([source], output_dir=self.build_temp,
                                             macros=info.get("macros"),
                                             include_dirs=info.get("include_dirs"),
                                             extra_postargs=info.get("cflags"), debug=self.debug)

            with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
                objects = [obj for objs in pool.map(compile_one, sources) for obj in objs]
            self.compiler.create_static_lib(objects, name, output_dir=self.build_clib, debug=self.debug)


class build_ext_after_clib(build_ext):
    """build_ext, which builds the library first also when run alone
    (build_ext --inplace, editable installs)."""

    def run(self):
        self.run_command("build_clib")
        # Linked again every time: the library's sources are not among the
        # extension's own, by which build_ext would judge it up to date.
        self.force = True
        super().run()


class build_py_with_hook(build_py):
    """build_py, plus the .pth file that makes every interpreter of the
    environment register the codec with fsspec when fsspec is imported."""

    def run(self):
        super().run()
        self.copy_file(os.path.join(HERE, "vorek-codec-hook.pth"),
                       os.path.join(self.build_lib, "vorek-codec-hook.pth"), preserve_mode=0)

    def get_outputs(self, include_bytecode=1):
        return super().get_outputs(include_bytecode) + [os.path.join(self.build_lib, "vorek-codec-hook.pth")]


setup(
    name="vorek",
    version=project_version(cmake_text),
    description="Read and write the vorek stream format (an adaptive Huffman code over byte values)",
    long_description=open(os.path.join(HERE, "README.md"), encoding="utf-8").read(),
    long_description_content_type="text/markdown",
    license="MIT",
    python_requires=">=3.9",
    packages=["vorek"],
    py_modules=["_vorek_codec_hook"],
    libraries=[("vorek_core", {"sources": core_sources, "include_dirs": include_dirs,
                               "macros": macros, "cflags": core_flags})],
    ext_modules=[Extension(
        "vorek._vorek", sources=["vorek/_vorek.c"],
        include_dirs=[os.path.join(ROOT, "include")],
        extra_compile_args=["-O3", "-Wall", "-Wextra"],
        # The library's symbols stay inside the extension.
        extra_link_args=["-Wl,--exclude-libs,ALL"])],
    cmdclass={"build_clib": parallel_build_clib, "build_ext": build_ext_after_clib,
              "build_py": build_py_with_hook},
    zip_safe=False,
)
