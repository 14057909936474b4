"""Runs a script's test_* functions in name order, each reported as ok or
FAIL; MEMO_TEST picks those whose name holds it. The exit status counts
failures as one."""
import os


def run_tests(namespace):
    only = os.environ.get("MEMO_TEST")
    tests = [value for name, value in sorted(namespace.items()) if name.startswith("test_")]
    failed = 0
    for test in tests:
        if only and only not in test.__name__:
            continue
        try:
            test()
            print(f"ok   {test.__name__}")
        except AssertionError as error:
            failed += 1
            print(f"FAIL {test.__name__}: {error}")
    return 1 if failed else 0
