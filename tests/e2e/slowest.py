"""Prints the slowest end-to-end tests of one or more pytest JUnit XML files (setup and teardown included),
for the summary at the end of ./test.sh:  slowest.py N FILE..."""
import sys
import xml.etree.ElementTree as ElementTree


def main():
    count, files = int(sys.argv[1]), sys.argv[2:]
    times = []
    for name in files:
        try:
            root = ElementTree.parse(name).getroot()
        except (OSError, ElementTree.ParseError):
            continue  # a run that did not get as far as writing its file
        for suite in root.iter("testsuite"):
            build = suite.get("name", "")
            for case in suite.iter("testcase"):
                test = f"{case.get('classname', '').replace('.', '/')}.py::{case.get('name')}"
                times.append((float(case.get("time") or 0), build, test))
    if not times:
        return
    times.sort(reverse=True)
    print(f"== the {min(count, len(times))} slowest end-to-end tests (setup and teardown included)")
    for seconds, build, test in times[:count]:
        print(f"   {seconds:6.1f} s  {build:4}  {test}")


if __name__ == "__main__":
    main()
