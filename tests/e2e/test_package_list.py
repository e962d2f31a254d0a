"""packages.txt is the one list ./demo.sh and ./test.sh install from: every library the build looks up
comes from a package it names for the build, and neither script names a package of its own."""
import pathlib
import re
import shutil
import subprocess

import pytest

from conftest import ROOT


def listed():
    packages = {}
    for line in (ROOT / "packages.txt").read_text().splitlines():
        words = line.split("#", 1)[0].split()
        if words:
            packages[words[0]] = words[1]
    return packages


def cmake_texts():
    return [path.read_text() for path in ROOT.rglob("CMakeLists.txt")
            if not any(part.startswith("build") for part in path.relative_to(ROOT).parts)]


def owner(path):
    """The Debian package that holds an installed file."""
    run = subprocess.run(["dpkg", "-S", str(path)], capture_output=True, text=True)
    assert run.returncode == 0, f"no package holds {path}"
    return run.stdout.split(":", 1)[0].split(",")[0].strip()


def test_every_library_the_build_looks_up_comes_from_a_build_package():
    if not shutil.which("pkg-config") or not shutil.which("dpkg"):
        pytest.skip("pkg-config and dpkg find the packages")
    packages = listed()
    modules = {m for text in cmake_texts() for m in re.findall(r"pkg_check_modules\(\w+ REQUIRED (?:IMPORTED_TARGET )?([\w.+-]+)\)", text)}
    assert {"libsodium", "libtelnet", "zlib"} <= modules
    for module in sorted(modules):
        directory = subprocess.run(["pkg-config", "--variable=pcfiledir", module], capture_output=True,
                                   text=True, check=True).stdout.strip()
        package = owner(pathlib.Path(directory) / f"{module}.pc")
        assert packages.get(package) == "build", f"{module} comes from {package}, not a build line of packages.txt"
    assert packages.get(owner(shutil.which("pkg-config"))) == "build" or packages.get("pkg-config") == "build"
    found = {name for text in cmake_texts() for name in re.findall(r"find_package\((\w+)", text)}
    # GoogleTest's CMake files, and the tests' other packages, are the tests' own.
    for name in sorted(found - {"PkgConfig", "Threads"}):  # CMake's own modules, no package's
        run = subprocess.run(["dpkg", "-S", f"{name}Config.cmake"], capture_output=True, text=True)
        holders = {line.split(":", 1)[0] for line in run.stdout.splitlines()}
        assert holders and holders & set(packages), f"find_package({name}): none of {holders} is in packages.txt"


def test_the_demo_and_the_tests_install_from_the_list_alone():
    packages = listed()
    assert set(packages.values()) <= {"build", "test"}
    for script in ("demo.sh", "test.sh"):
        text = (ROOT / script).read_text()
        assert "packages.txt" in text, script
        # The lines that look packages up or install them (cmake the command is not cmake the package).
        code = "\n".join(line for line in text.splitlines()
                         if not line.lstrip().startswith("#") and re.search(r"apt-get|dpkg|for pkg in|need\+=", line))
        named = [p for p in packages if re.search(rf"(?<![\w/.-]){re.escape(p)}(?![\w.-])", code)]
        assert named == [], f"{script} names {named} itself"
