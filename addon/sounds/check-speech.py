#!/usr/bin/env python3
"""How well the cabin announcements can be understood: check-speech.py DIR ANNOUNCEMENTS.txt [MAX_WER]

An offline recogniser (pocketsphinx_continuous with its US English model) writes down what it
hears in each announcement of DIR, and the word error rate against the words in
ANNOUNCEMENTS.txt (substituted + dropped + inserted words over the words meant) stands in for a
passenger who has never heard the text. Prints one line per announcement, one per voice and the
whole set's rate; exits 1 when the set is above 13 % or a voice on its own above 18 % (or both
above MAX_WER per cent, where given: 100 only reports), and 2 when the recogniser is not
installed.

The bars come from the measurement: the voices of today (rms for the cabin crew, kal16 for the
captain) give 10.4 % (rms 10.7 %, kal16 8.2 %); the slt voice that spoke for the crew before gave
20.8 % and the set 18.6 %. Both tools are deterministic, so the same files give the same rate."""
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

MAX_WER_PCT = 13.0         # the whole set
MAX_VOICE_WER_PCT = 18.0   # each voice on its own
RECOGNISER_RATE_HZ = 16000   # the rate the model was trained at


def announcements(path):
    """(file, voice, words) per block "[FILE.wav] VOICE" of the announcements file."""
    blocks, name, voice, text = [], None, None, []
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#"):
            continue
        head = re.fullmatch(r"\[(\S+)\] (\S+)", line.strip())
        if head:
            if name:
                blocks.append((name, voice, words(" ".join(text))))
            name, voice, text = head[1], head[2], []
        else:
            text.append(line)
    if name:
        blocks.append((name, voice, words(" ".join(text))))
    return blocks


def words(text):
    """Lower-case words; a hyphen or any mark but an apostrophe parts them."""
    return re.sub(r"[^a-z']+", " ", text.lower()).split()


def word_errors(meant, heard):
    """The fewest substitutions, deletions and insertions that turn `meant` into `heard`."""
    row = list(range(len(heard) + 1))
    for i, m in enumerate(meant, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(heard, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (m != h))
    return row[-1]


def transcribe(recogniser, wav, scratch):
    """What the recogniser hears in WAV, as words."""
    mono16k = scratch / (wav.stem + ".16k.wav")
    subprocess.run(["sox", "-D", "-V1", str(wav), "-r", str(RECOGNISER_RATE_HZ), "-c", "1", "-b", "16",
                    str(mono16k)], check=True)
    out = subprocess.run([recogniser, "-infile", str(mono16k), "-logfn", "/dev/null"],
                         check=True, capture_output=True, text=True).stdout
    return words(out)


def pct(errors, total):
    return 100.0 * errors / total if total else 0.0


def main(folder, texts, max_wer_pct, max_voice_wer_pct):
    recogniser = shutil.which("pocketsphinx_continuous")
    if recogniser is None:
        print("check-speech: pocketsphinx_continuous is not installed "
              "(Debian: pocketsphinx pocketsphinx-en-us; scripts/setup.sh --tests)")
        return 2
    blocks = announcements(texts)
    missing = [b[0] for b in blocks if not (folder / b[0]).is_file()]
    if missing:
        print("fault: missing:", ", ".join(missing))
        return 1
    with tempfile.TemporaryDirectory() as scratch, ThreadPoolExecutor(max_workers=3) as pool:
        heard = list(pool.map(lambda b: transcribe(recogniser, folder / b[0], Path(scratch)), blocks))
    by_voice, faults = {}, []
    total_errors = total_words = 0
    for (name, voice, meant), got in zip(blocks, heard):
        errors = word_errors(meant, got)
        print(f"{name:20} {voice:5} {len(meant):4} words  {errors:3} errors  WER {pct(errors, len(meant)):5.1f} %")
        e, n = by_voice.get(voice, (0, 0))
        by_voice[voice] = (e + errors, n + len(meant))
        total_errors += errors
        total_words += len(meant)
    for voice, (e, n) in sorted(by_voice.items()):
        print(f"voice {voice:5} {n:4} words  {e:3} errors  WER {pct(e, n):5.1f} %")
        if pct(e, n) > max_voice_wer_pct:
            faults.append(f"the {voice} voice's word error rate {pct(e, n):.1f} % is above {max_voice_wer_pct:g} %")
    print(f"word error rate {pct(total_errors, total_words):.1f} % "
          f"({total_errors} of {total_words} words; bar {max_wer_pct:g} %)")
    if pct(total_errors, total_words) > max_wer_pct:
        faults.append(f"the announcements' word error rate {pct(total_errors, total_words):.1f} % "
                      f"is above {max_wer_pct:g} %")
    for f in faults:
        print("fault:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: check-speech.py DIR ANNOUNCEMENTS.txt [MAX_WER_PCT]")
    bars = (float(sys.argv[3]),) * 2 if len(sys.argv) == 4 else (MAX_WER_PCT, MAX_VOICE_WER_PCT)
    sys.exit(main(Path(sys.argv[1]), Path(sys.argv[2]), *bars))
