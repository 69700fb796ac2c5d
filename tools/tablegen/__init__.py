"""The table generator behind tools/maketables.py, one module per concern:
codings (shared by all), sources, policy, output, and refresh."""
