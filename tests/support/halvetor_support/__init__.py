"""What the Python layers of tests share.

program   where the program and the trees are, how to start the program (the
          one place that knows about a runner prefix and how the program
          spells its own path), the stream buffer size, clean environments
sandbox   a scratch directory holding a copy of the program and the files a
          case writes beside it, and runs of the program in it
codings   the codings' grids, entry numbers and default substitutes, and
          crafted translation files
runner    unittest's main, with a run whose every case was skipped reported
          as skipped

CTest sets the environment they read (tests/support/test_settings.cmake);
run by hand, a driver needs PYTHONPATH=tests/support, HALVETOR_PROGRAM for
another program than build/halvetor, and HALVETOR_STREAM_BUFFER_SIZE where
it sizes inputs in stream buffers. `ctest --test-dir build -R <name> -V`
sets them all.
"""
