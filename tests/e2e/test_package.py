"""The Debian package: `cpack -G DEB` from the build folder, unpacked into a scratch root as dpkg would lay
it out: an installed tree under /usr with the copyright, changelog and manual pages, lintian finding no
error or warning, a program that writes nothing into its tree, and a module directory made by the install
step where a caller plays."""
import gzip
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


# One worker makes the package for both tests when they run in parallel (pytest -n N --dist loadgroup); the
# package is the optimised build's, the one a sysop installs.
pytestmark = [pytest.mark.xdist_group("package"), pytest.mark.optimised]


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


def test_the_package_lays_out_an_installed_tree_and_the_documents_debian_asks_for(package):
    deb, root = package
    fields = subprocess.run(["dpkg-deb", "-f", str(deb), "Package", "Version", "Depends", "Maintainer"],
                            capture_output=True, text=True, check=True).stdout
    assert f"Version: {project_version()}" in fields
    # Computed from the programs by dpkg-shlibdeps, not written by hand; libsodium and libtelnet are linked
    # in: the C library and zlib are all the program needs of the system.
    assert "libc6" in fields and "zlib1g" in fields
    assert "libtelnet" not in fields and "libsodium" not in fields
    assert "root@localhost" not in fields and re.search(r"Maintainer: .+ <[^@\s]+@[^@\s]+\.[a-z]+>", fields)
    files = {str(path.relative_to(root)) for path in root.rglob("*") if not path.is_dir()}
    assert all(name.startswith("usr/") for name in files), sorted(name for name in files if not name.startswith("usr/"))
    for name in ["usr/lib/qarnair/qarnair", "usr/share/qarnair/QARNANS.ART", "usr/share/qarnair/QARNASC.ART",
                 "usr/share/qarnair/QARNMAIN.ANS", "usr/share/qarnair/KELMORA.CFG.sample",
                 "usr/share/qarnair/samples/qarnair-maintain.timer", "usr/share/qarnair/samples/qarnair.logrotate",
                 "usr/share/doc/qarnair/SYSOP.md", "usr/share/doc/qarnair/copyright",
                 "usr/share/doc/qarnair/changelog.gz", "usr/share/man/man6/qarnair.6.gz",
                 "usr/share/man/man6/qarnair-node.6.gz"]:
        assert name in files, name
    for tool in ["qarncode", "qarnpack", "qarncheck", "qarnair-node"]:
        assert f"usr/games/{tool}" in files, tool
        assert f"usr/share/man/man6/{tool}.6.gz" in files, tool
    assert "Expat" in (root / "usr/share/doc/qarnair/copyright").read_text()
    changelog = gzip.decompress((root / "usr/share/doc/qarnair/changelog.gz").read_bytes()).decode()
    assert changelog.startswith(f"qarnair ({project_version()}) ")

    version = subprocess.run([str(root / "usr/lib/qarnair/qarnair"), "--version"], capture_output=True, text=True,
                             timeout=10)
    assert version.returncode == 0
    assert version.stdout.startswith(f"qarnair {project_version()}\n")


def test_lintian_finds_no_error_and_no_warning(package):
    if not shutil.which("lintian"):
        pytest.skip("lintian checks the package")
    deb, _ = package
    run = subprocess.run(["lintian", "--tag-display-limit", "0", str(deb)], capture_output=True, text=True,
                         timeout=600)
    tags = [line for line in run.stdout.splitlines() if line[:2] in ("E:", "W:")]
    assert tags == [], run.stdout


def tree_state(root):
    return {path: path.read_bytes() for path in root.rglob("*") if path.is_file() and not path.is_symlink()}


def test_the_installed_program_writes_nothing_into_its_tree(package, tmp_path):
    _, root = package
    before = tree_state(root)
    program = root / "usr/lib/qarnair/qarnair"
    for form in ("config", "MAINTAIN", "VERIFY", "1"):
        run = subprocess.run([str(program), form], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                             timeout=30, cwd=tmp_path)
        assert run.returncode == 1, form
        assert "qarnair-node --install" in run.stderr, run.stderr
    assert tree_state(root) == before
    assert sorted(path.name for path in (root / "usr/lib/qarnair").iterdir()) == ["qarnair"]


def test_a_module_directory_made_by_the_install_step_plays(package, tmp_path, run_program):
    _, root = package
    before = tree_state(root)
    world = World(tmp_path, BUILD)  # LORD's files; its module directory is made anew
    module = tmp_path / "door"
    made = subprocess.run([str(root / "usr/games/qarnair-node"), "--install", str(module)], capture_output=True,
                          text=True, timeout=30)
    assert made.returncode == 0, made.stderr
    assert os.readlink(module / "qarnair") == str(root / "usr/lib/qarnair/qarnair")
    assert {"QARNANS.ART", "QARNASC.ART", "ZEP_KEYS.RIP", "KELMORA.CFG.sample"} <= {p.name for p in module.iterdir()}
    sample = (module / "KELMORA.CFG.sample").read_text()
    (module / "KELMORA.CFG").write_text(sample.replace("BBSDir /bbs/lord/", f"BBSDir {world.lord}/"))
    for name in ("NPC.DAT", "FAIRTIME.DAT"):
        shutil.copy(world.kelmora / name, module / name)
    check = subprocess.run([str(root / "usr/games/qarncheck"), str(module)], capture_output=True, text=True,
                           timeout=30)
    assert "50 screens, each a file or in QARNANS.ART" in check.stdout, check.stdout

    session = run_program(module / "qarnair", "1", f"{world.lord}/", cwd=world.root)
    session.expect_text(MAIN_MENU)
    session.send("J")
    assert session.wait_exit() == 0
    assert (module / "QARN001.LOG").read_text().count("End visit, errorlevel 0") == 1
    assert "Screen missing" not in (module / "QARN001.LOG").read_text()
    assert tree_state(root) == before, "nothing is written into the installed tree"
