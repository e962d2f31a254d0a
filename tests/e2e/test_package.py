"""The Debian package: `cpack -G DEB` from the build folder, unpacked into a scratch root as dpkg would lay
it out; the installed program tells its version, the sysop's tools are on the PATH, and a caller's visit
starts from the installed module directory with the sample configuration."""
import os
import pathlib
import re
import shutil
import subprocess

import pytest

from conftest import BUILD, ROOT
from world import World

MAIN_MENU = "What do you do?"


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(qarnair VERSION ([0-9.]+)", text).group(1)


# One worker makes the package for both tests when they run in parallel (pytest -n N --dist loadgroup).
pytestmark = pytest.mark.xdist_group("package")


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    if not shutil.which("cpack") or not shutil.which("dpkg-deb"):
        pytest.skip("cpack and dpkg-deb make the package")
    out = tmp_path_factory.mktemp("package")
    run = subprocess.run(["cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(out)],
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr
    [deb] = out.glob("qarnair_*.deb")
    root = out / "root"
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True, timeout=120)
    return deb, root


def test_the_package_installs_the_module_directory_and_the_tools(package):
    deb, root = package
    fields = subprocess.run(["dpkg-deb", "-f", str(deb), "Package", "Version", "Depends"], capture_output=True,
                            text=True, check=True).stdout
    assert f"Version: {project_version()}" in fields
    # libsodium, libtelnet and zlib are linked in: the C library is all the program needs of the system.
    assert "libc6" in fields
    assert "libtelnet" not in fields and "libsodium" not in fields and "zlib" not in fields
    module = root / "opt" / "qarnair"
    for name in ["qarnair", "QARNANS.ART", "QARNASC.ART", "QARNMAIN.ANS", "KELMORA.CFG.sample", "doc/SYSOP.md",
                 "bin/qarncode", "bin/qarnpack", "bin/qarncheck", "bin/qarnair-node",
                 "samples/qarnair-maintain.timer"]:
        assert (module / name).is_file(), name
    for tool in ["qarncode", "qarnpack", "qarncheck", "qarnair-node"]:
        link = root / "usr" / "bin" / tool
        assert os.readlink(link) == f"/opt/qarnair/bin/{tool}"
    assert not (root / "usr" / "bin" / "qarnair").exists(), "the program runs from its module directory"

    version = subprocess.run([str(module / "qarnair"), "--version"], capture_output=True, text=True, timeout=10)
    assert version.returncode == 0
    assert version.stdout.startswith(f"qarnair {project_version()}\n")


def test_a_visit_starts_from_the_installed_module_directory(package, tmp_path, run_program):
    _, root = package
    module = root / "opt" / "qarnair"
    world = World(tmp_path, BUILD)  # LORD's files; its own module directory stays unused
    sample = (module / "KELMORA.CFG.sample").read_text()
    (module / "KELMORA.CFG").write_text(sample.replace("BBSDir /bbs/lord/", f"BBSDir {world.lord}/"))
    for name in ("NPC.DAT", "FAIRTIME.DAT"):
        shutil.copy(world.kelmora / name, module / name)
    try:
        session = run_program(module / "qarnair", "1", f"{world.lord}/", cwd=world.root)
        session.expect_text(MAIN_MENU)
        session.send("J")
        assert session.wait_exit() == 0
        assert (module / "QARN001.LOG").read_text().count("End visit, errorlevel 0") == 1
    finally:
        for leftover in ("KELMORA.CFG", "NPC.DAT", "FAIRTIME.DAT"):
            (module / leftover).unlink(missing_ok=True)
