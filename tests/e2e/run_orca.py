"""Runs Debian's Orca with every utterance appended to a file, one line each:
    run_orca.py PREFS_DIR SPOKEN_FILE
Orca's own launcher refuses to start beside any other Orca of the same account, whatever its
desktop; a suite's Orca has a desktop and buses of its own, so this starts it the way that
launcher does, without that check. Orca's speech log ("SPEECH OUTPUT: '...'") is the one its
regression tests read."""

import logging
import sys


def main(prefs, spoken):
    handler = logging.FileHandler(spoken, encoding="utf-8")
    handler.setFormatter(logging.Formatter("%(created).3f %(message)s"))
    from orca import orca  # noqa: E402 (Orca's modules start their logs as they load)
    logging.getLogger("speech").addHandler(handler)
    manager = orca.getSettingsManager()
    manager.activate(prefs, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
