"""python3 -m vorek IN OUT compresses; python3 -m vorek -d IN OUT decompresses."""
import sys

from ._command import main

sys.exit(main())
