"""The table generator behind tools/maketables.py, one module per concern:
codings (shared by all), sources (reading the extracts), evidence (counting
what the extracts hold), policy, examples, words (the word files), output,
and refresh."""
