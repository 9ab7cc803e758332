import os
import sys

from hypothesis import settings

# CI runs more examples; a developer's run stays quick.
settings.register_profile("ci", max_examples=400, deadline=None)
settings.register_profile("dev", max_examples=120, deadline=None)
settings.load_profile("ci" if os.environ.get("CI") else "dev")

# tests/helpers.py, importable from every test folder.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
