import re
import subprocess

from conftest import ROOT


def test_no_argument_prints_usage_and_fails(qarnair_bin):
    run = subprocess.run([str(qarnair_bin)], capture_output=True, timeout=10)
    assert run.returncode == 1
    assert b"The required line parameters are:" in run.stdout
    assert b"1- Node Number or CONFIG" in run.stdout


def test_help_and_version_end_with_errorlevel_0(qarnair_bin):
    help_run = subprocess.run([str(qarnair_bin), "--help"], capture_output=True, timeout=10)
    assert help_run.returncode == 0
    assert f"e.g. {qarnair_bin} * /bbs/lord/ (in 3RDPARTY.DAT)".encode() in help_run.stdout
    assert b"C:\\" not in help_run.stdout.upper()
    assert b"--door32 PATH" in help_run.stdout and b"QARNAIR_SOCKET" in help_run.stdout
    version = subprocess.run([str(qarnair_bin), "-V"], capture_output=True, timeout=10)
    assert version.returncode == 0
    assert version.stdout.startswith(b"qarnair 2.")


def test_a_door_option_without_its_value_is_refused(qarnair_bin):
    run = subprocess.run([str(qarnair_bin), "--socket"], capture_output=True, timeout=10)
    assert run.returncode == 1
    assert b"--socket needs a value" in run.stderr


# The errorlevels the program gives, each seen by a test: 0 and 1 in these end-to-end tests, 11 in
# test_visit's hang-ups, 12 and 13 in the kit's timer tests (visit_timers_test.cpp).
GIVEN = {0, 1, 11, 12, 13}


def test_help_and_the_documents_list_only_the_errorlevels_the_program_gives(qarnair_bin):
    help_text = subprocess.run([str(qarnair_bin), "--help"], capture_output=True, text=True, timeout=10).stdout
    listed = help_text[help_text.index("Errorlevels:"):]
    assert {int(n) for n in re.findall(r"(?<![\w(])(\d+) [a-z]", listed)} == GIVEN, listed
    for document in ("README.md", "docs/SYSOP.md"):
        text = (ROOT / document).read_text()
        table = text[text.index("| errorlevel | when |"):]
        table = table[:table.index("\n\n")]
        assert {int(n) for n in re.findall(r"^\| (\d+) \|", table, re.M)} == GIVEN, document
    manual = (ROOT / "packaging" / "qarnair.6").read_text()
    status = manual[manual.index(".SH EXIT STATUS"):manual.index(".PP\n.B qarncheck")]
    assert {int(n) for n in re.findall(r"^\.B (\d+)$", status, re.M)} == GIVEN
