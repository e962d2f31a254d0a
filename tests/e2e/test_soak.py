"""The soak's short form (tests/e2e/soak.py holds it and its long form): six nodes for twenty seconds with
a kill -9 every two seconds or so, callers who stop reading hung up on, the score file held now and then
and MAINTAIN running, then every shared file whole, no score without its fee and every telegram to a
visit that lived shown once. QARNAIR_SOAK_SEED=N repeats a run."""
import os
import random

from soak import Soak

SEED = int(os.environ.get("QARNAIR_SOAK_SEED") or random.randrange(1, 100000))


def test_a_short_soak_loses_and_doubles_nothing(tmp_path, qarnair_bin):
    figures, problems, check = Soak(qarnair_bin.parent, tmp_path, nodes=6, seconds=20, kill_every=2, seed=SEED).run()
    print(f"\nsoak (seed {SEED}): " + ", ".join(f"{name} {value}" for name, value in figures.items()))
    assert not problems, f"seed {SEED} (QARNAIR_SOAK_SEED={SEED} repeats it):\n" + "\n".join(problems) + "\n" + check
    assert figures["killed (kill -9)"] > 0 and figures["MAINTAIN runs"] > 0
    assert figures["score file held by another process"] > 0
    assert figures["sent to a visit that lived to the end"] > 0
