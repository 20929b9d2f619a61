"""The layers' include check: the tree as it stands passes, and an include against an arrow
is named with the arrow it breaks."""

import os
import subprocess
import sys
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
layers = __import__("check-layers")


class CheckLayers(unittest.TestCase):
    def test_the_tree_follows_every_arrow(self):
        done = subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "check-layers.py")],
                              cwd=SOURCE, capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stdout), (0, ""))

    def test_includes_against_and_along_the_arrows(self):
        rows = [
            # (file, include, broken arrow or None)
            ("check/Texts.cpp", "quiz/Unit1.h", "quiz"),
            ("check/Texts.cpp", "quiz/core/Grading.h", None),
            ("runtime/TextFile.cpp", "vcl/TForm.h", "vcl"),
            ("quiz/core/QuizCore.cpp", "quiz/Unit1.h", "quiz"),
            ("quiz/Unit1.cpp", "quiz/core/QuizCore.h", None),
            ("journal/ResultsFile.cpp", "vcl/QtConvert.h", "vcl"),
            ("exam/helper/main.cpp", "vcl/TForm.h", "vcl"),
            ("exam/client/ExamSession.cpp", "exam/helper/Helper.h", "exam/helper"),
            ("exam/helper/main.cpp", "exam/protocol/Messages.h", None),
            ("vcl/TForm.cpp", "window/Form1Design.h", "window"),
            ("tests/quiz/loading_test.cpp", "vcl/TForm.h", None),
            ("app/main.cpp", "window/Form1Design.h", None),
        ]
        for path, header, broken in rows:
            with self.subTest(path=path, header=header):
                found = layers.broken_arrows(path, [f'#include "{header}"'])
                self.assertEqual([target for _, _, target in found], [broken] if broken else [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
