"""The package's one exception."""


class VorekError(ValueError):
    """A failure of the library: an input the format cannot end, or a fault of
    the code model.

    `code` is the library's result code (VOREK_E_GAP is -1; the others are in
    docs/api.md) and `message` the text the programs print for it, without
    its trailing newline.
    """

    def __init__(self, message, code):
        super().__init__(message, code)
        self.message = message
        self.code = code

    def __str__(self):
        return self.message
