// The shared library is built entirely from the static library qmcore.
