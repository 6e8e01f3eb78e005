"""Registers the vorek codec with fsspec as "vorek", extension "vk".

fsspec keeps its codecs in a table filled at import and reads no plugin list
for them, so a process that never imports vorek (a fresh Dask worker, say)
would not know the name.  The vorek-codec-hook.pth file, installed beside this
module, runs install() at every interpreter start of the environment.  That
imports nothing: it only watches for fsspec.compression to be imported, then
adds the codec, whose open function imports vorek when a file is first opened.
"""
import sys

NAME = "vorek"
EXTENSION = "vk"


def _open(infile, mode="rb", **kwargs):
    import vorek

    return vorek.VorekFile(infile, mode=mode, **kwargs)


def _register(compression):
    if NAME in compression.compr:
        return
    import fsspec.utils

    taken = EXTENSION in fsspec.utils.compressions
    compression.register_compression(NAME, _open, [] if taken else [EXTENSION])


class _Loader:
    """The loader of fsspec.compression, registering the codec once it ran."""

    def __init__(self, loader):
        self._loader = loader

    def create_module(self, found):
        return self._loader.create_module(found)

    def exec_module(self, module):
        self._loader.exec_module(module)
        _register(module)

    def __getattr__(self, name):
        return getattr(self._loader, name)


class _Finder:
    """Finds fsspec.compression through the other finders, under _Loader."""

    def find_spec(self, name, path, target=None):
        if name != "fsspec.compression":
            return None
        for finder in sys.meta_path:
            if finder is self or not hasattr(finder, "find_spec"):
                continue
            found = finder.find_spec(name, path, target)
            if found is not None:
                if found.loader is not None and hasattr(found.loader, "exec_module"):
                    found.loader = _Loader(found.loader)
                return found
        return None


def install():
    """Registers the codec now when fsspec is loaded, else when it is."""
    module = sys.modules.get("fsspec.compression")
    if module is not None and hasattr(module, "register_compression"):
        _register(module)
    elif not any(isinstance(f, _Finder) for f in sys.meta_path):
        sys.meta_path.insert(0, _Finder())
