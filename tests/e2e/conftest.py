"""End-to-end harness: the real program in a pseudo-terminal, its screen read back through pyte."""
import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("QARNAIR_BUILD", ROOT / "build"))


@pytest.fixture
def qarnair_bin():
    path = BUILD / "qarnair"
    assert path.exists(), f"build the program first: {path}"
    return path
