import subprocess


def test_no_argument_prints_usage_and_fails(qarnair_bin):
    run = subprocess.run([str(qarnair_bin)], capture_output=True, timeout=10)
    assert run.returncode == 1
    assert b"The required line parameters are:" in run.stdout
    assert b"1- Node Number or CONFIG" in run.stdout
