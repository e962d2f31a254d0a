import subprocess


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
