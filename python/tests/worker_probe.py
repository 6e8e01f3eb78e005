"""Run on Dask workers by the tests; imports nothing of vorek itself."""
import sys


def imported(name):
    return name in sys.modules
