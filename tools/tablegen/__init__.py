"""The table generator behind tools/maketables.py, one module per concern:
codings (shared by all), sources (reading the extracts), evidence (counting
the words), policy, examples, output, and refresh."""
