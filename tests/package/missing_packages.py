"""./demo.sh and ./test.sh, run by a user who is not root on a machine that
lacks the packages the programs need, stop at once and say what to run as
root, instead of going on to fail at cmake: command not found.

Runs copies of the scripts with dpkg-query answering "not installed" for
every package, and cmake and apt-get replaced by stand-ins that leave a
mark; as root, the scripts run as nobody.

usage: missing_packages.py source-folder work-folder
"""
import os
import shutil
import subprocess
import sys
import unittest

SKIPPED = 77
SOURCE, WORK = sys.argv[1], sys.argv[2]
NOBODY = 65534
MARK = '#!/bin/sh\necho "$0 $*" >> "{marks}/ran"\nexit 0\n'


def script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class MissingPackages(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        self.tree = os.path.join(WORK, "tree")
        os.makedirs(os.path.join(self.tree, "scripts"))
        for name in ("demo.sh", "test.sh", "scripts/install-deps.sh"):
            shutil.copy2(os.path.join(SOURCE, name), os.path.join(self.tree, name))
        self.stubs = os.path.join(WORK, "stubs")
        self.marks = os.path.join(WORK, "marks")
        os.makedirs(self.stubs)
        os.makedirs(self.marks)
        os.chmod(self.marks, 0o777)  # nobody leaves its marks here
        script(os.path.join(self.stubs, "dpkg-query"), "#!/bin/sh\nexit 1\n")
        for program in ("cmake", "ctest", "ninja", "apt-get"):
            script(os.path.join(self.stubs, program), MARK.format(marks=self.marks))
        for folder, _, _ in os.walk(WORK):
            os.chmod(folder, os.stat(folder).st_mode | 0o755)

    def run_as_user(self, name):
        command = [os.path.join(self.tree, name)]
        if os.geteuid() == 0:
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] + command
        env = {"PATH": f"{self.stubs}:/usr/bin:/bin", "HOME": WORK, "LANG": "C"}
        return subprocess.run(command, cwd=WORK, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def test_each_script_stops_saying_what_to_run_as_root(self):
        for name in ("demo.sh", "test.sh"):
            with self.subTest(script=name):
                ran = os.path.join(self.marks, "ran")
                if os.path.exists(ran):
                    os.remove(ran)
                result = self.run_as_user(name)
                self.assertNotEqual(result.returncode, 0, result.stderr)
                self.assertIn("run as root", result.stderr)
                self.assertIn("apt-get install --no-install-recommends", result.stderr)
                self.assertIn("cmake", result.stderr.split("missing packages:")[1].splitlines()[0])
                self.assertIn(f"{name}: stopped", result.stderr)
                self.assertNotIn("command not found", result.stderr)
                self.assertFalse(os.path.exists(ran),
                                 f"{name} went on after the missing packages and ran: "
                                 + (open(ran).read() if os.path.exists(ran) else ""))


if __name__ == "__main__":
    if os.geteuid() == 0 and not shutil.which("setpriv"):
        print("skipped: running as root and setpriv (util-linux) is not there to become nobody")
        sys.exit(SKIPPED)
    unittest.main(argv=sys.argv[:1])
