"""The benchmark programs' output as a script reads it: with --benchmark_format=json or csv
stdout is that format alone, and the table of figures beside their yardsticks holds only
figures that ran."""

import argparse
import csv
import io
import json
import re
import subprocess
import sys
import unittest

import progress

ARGS = None

# Short runs: the figures are not looked at, only the shape of the output.
QUICK = "--benchmark_min_time=0.01"


def run(program, *arguments):
    return progress.run([program, QUICK, *arguments], capture_output=True, text=True, check=True)


class JsonIsAllOfStdout(unittest.TestCase):
    # Each program with a filter that keeps it short, and the names the filter lets through.
    CASES = [
        ("reading", "BM_LoadTest100$|BM_ReadBytes100$|BM_WriteResults$", ["BM_LoadTest100", "BM_ReadBytes100", "BM_WriteResults"]),
        ("reading", "BM_LoadTest100$", ["BM_LoadTest100"]),
        ("labels", "/200$", ["BM_LayOutAnswer/200", "BM_PaintAnswer/200", "BM_QtDrawsWholeAnswer/200"]),
        ("checker", ".", ["BM_Check100Questions", "BM_Check100QuestionsFollowedByHoles"]),
        ("journal", "BM_Journal/1000/", ["BM_Journal/1000/real_time"]),
    ]

    def test_each_program(self):
        for program, filter_, names in self.CASES:
            with self.subTest(program=program, filter=filter_):
                result = run(getattr(ARGS, program), f"--benchmark_filter={filter_}", "--benchmark_format=json")
                report = json.loads(result.stdout)
                ran = [benchmark["name"] for benchmark in report["benchmarks"]]
                self.assertEqual(ran, names)


class YardstickTable(unittest.TestCase):
    def rows(self, text):
        """The rows of the table of figures beside their yardsticks, by the figure's name."""
        _, header, table = text.partition("yardstick")
        self.assertTrue(header, text)
        return {line.split()[0]: line for line in table.splitlines()[1:] if line.startswith("BM_")}

    def test_with_json_the_table_is_on_stderr_and_only_what_ran(self):
        result = run(ARGS.reading, "--benchmark_filter=BM_LoadTest100$|BM_ReadBytes100$|BM_WriteResults$",
                     "--benchmark_format=json")
        json.loads(result.stdout)
        self.assertEqual(list(self.rows(result.stderr)), ["BM_LoadTest100"])
        self.assertNotIn("ms per MiB", result.stderr)
        self.assertNotIn(" 0.000 ", result.stderr)

    def test_a_figure_without_its_yardstick_makes_no_table(self):
        result = run(ARGS.reading, "--benchmark_filter=BM_LoadTest100$", "--benchmark_format=json")
        self.assertNotIn("yardstick", result.stderr)
        self.assertNotIn("ms per MiB", result.stderr)

    def test_with_csv_stdout_is_csv(self):
        result = run(ARGS.reading, "--benchmark_filter=BM_LoadTest100$|BM_ReadBytes100$", "--benchmark_format=csv")
        records = list(csv.DictReader(io.StringIO(result.stdout)))
        self.assertEqual([record["name"] for record in records], ["BM_LoadTest100", "BM_ReadBytes100"])
        self.assertIn("BM_LoadTest100", self.rows(result.stderr))

    def test_on_the_console_the_table_follows_the_runs(self):
        result = run(ARGS.reading, "--benchmark_filter=BM_LoadTest100$|BM_ReadBytes100$|LongAnswer/16$")
        runs, _, after = result.stdout.partition("yardstick")
        self.assertIn("BM_ReadBytesLongAnswer/16", runs)
        self.assertEqual(sorted(self.rows(result.stdout)), ["BM_LoadLongAnswer/16", "BM_LoadTest100"])
        per_mebibyte = re.search(r"loading, ms per MiB: (.*)", after)
        self.assertIsNotNone(per_mebibyte, after)
        self.assertRegex(per_mebibyte.group(1), r"^16 MiB [0-9.]+$")
        self.assertNotIn(" 0.000", per_mebibyte.group(1))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("reading", "labels", "checker", "journal"):
        parser.add_argument(f"--{name}", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
