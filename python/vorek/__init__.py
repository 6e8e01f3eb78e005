"""Read and write the vorek stream format, an adaptive Huffman code over byte
values, in the shape of the standard library's bz2 and lzma modules.

    vorek.compress(data) / vorek.decompress(data)   one call for a whole buffer
    vorek.Compressor / vorek.Decompressor           a stream in chunks
    vorek.open(file, mode) / vorek.VorekFile        a file object
    python3 -m vorek [-d] IN OUT                    the programs' command line

A stream has no header and no checksum, and its end is told only by its last
byte: any bytes decode to something, and a few inputs (such as b"badcdda")
cannot be stored at all, which compress() and flush() report as VorekError.
Importing fsspec registers the codec there as "vorek", extension "vk".
"""
from ._error import VorekError
from ._vorek import VERSION_NUMBER, VERSION_STRING, Compressor, Decompressor, compress, decompress
from ._file import VorekFile, open

__all__ = ["VorekError", "Compressor", "Decompressor", "compress", "decompress", "VorekFile", "open",
           "VERSION_NUMBER", "VERSION_STRING"]

# Registers the codec with fsspec now if fsspec is loaded, else when it is.
import _vorek_codec_hook

_vorek_codec_hook.install()
del _vorek_codec_hook
