"""Time to import each extension module in a fresh interpreter (median of several runs).

The figure covers the module's own load: its shared libraries, its tables and, for modules
holding sealed texts, opening them. Python's own start-up is measured apart and not included.
Figures only: nothing is asserted.
"""
import statistics
import subprocess
import sys

MODULES = [
    "voxtrel._core",
    "voxtrel._sealring",
    "voxtrel.assets",
    "voxtrel.usage",
    "voxtrel.hanwords",
    "voxtrel.polish.numbers",
    "voxtrel.polish.refiner",
    "voxtrel.polish.directives",
    "voxtrel.polish.clarify",
    "voxtrel.polish.rhymes",
]
RUNS = 7

PROBE = """
import time, importlib, sys
import voxtrel  # the package itself is not what is measured
start = time.perf_counter()
importlib.import_module(sys.argv[1])
print(time.perf_counter() - start)
"""


def import_seconds(module):
    out = subprocess.run([sys.executable, "-c", PROBE, module], check=True,
                         capture_output=True, text=True).stdout
    return float(out)


def main():
    print(f"{'module':<26}{'median':>10}{'min':>10}{'max':>10}")
    for module in MODULES:
        times = [import_seconds(module) for _ in range(RUNS)]
        print(f"{module:<26}{statistics.median(times) * 1e3:>8.2f}ms"
              f"{min(times) * 1e3:>8.2f}ms{max(times) * 1e3:>8.2f}ms")


if __name__ == "__main__":
    main()
