# SPDX-License-Identifier: MIT
"""Runs one test module as ctest runs it: `python3 runner.py test_viewer`.
The exit status is unittest's, except that a module none of whose tests ran
(each skipped, or the whole module) exits with SKIPPED, which ctest shows as
a skip rather than a pass."""
import sys
import unittest

SKIPPED = 77


class CountingResult(unittest.TextTestResult):
    """Counts the tests and subtests that ran and passed."""

    passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1

    def addSubTest(self, test, subtest, outcome):
        super().addSubTest(test, subtest, outcome)
        if outcome is None:
            self.passed += 1


def main(module):
    tests = unittest.defaultTestLoader.loadTestsFromName(module)
    result = unittest.TextTestRunner(verbosity=2, resultclass=CountingResult).run(tests)
    if not result.wasSuccessful():
        return 1
    return SKIPPED if result.skipped and not result.passed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
