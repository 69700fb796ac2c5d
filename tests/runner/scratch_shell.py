"""A bash for the runner's tests: in a scratch directory, with a script of
the test command sourced before the lines a case runs, and a PATH that holds
only the tools the case allows and the commands it writes itself, so that
nothing real (apt-get, ctest, cmake) is within its reach."""

import os
import shutil
import stat
import subprocess

from halvetor_support.sandbox import real_temp_dir


class ScratchShell:

    def __init__(self, test, script, tools):
        self.script = script
        self.scratch = real_temp_dir(test)
        self.bin = os.path.join(self.scratch, "bin")
        os.mkdir(self.bin)
        for tool in tools:
            os.symlink(shutil.which(tool), os.path.join(self.bin, tool))

    def add_command(self, name, body):
        """A command on the PATH: a bash script of the given lines."""
        path = os.path.join(self.bin, name)
        with open(path, "w") as command:
            command.write("#!%s\n%s" % (shutil.which("bash"), body))
        os.chmod(path, stat.S_IRWXU)

    def run(self, body, **settings):
        """Sources the script, then runs body; the logs go to logs/."""
        environment = {"PATH": self.bin, "HALVETOR_LOG_DIR": "logs", **settings}
        return subprocess.run([shutil.which("bash"), "-c", 'source "$1"\n' + body, "test",
                               self.script],
                              cwd=self.scratch, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, env=environment, timeout=60)
