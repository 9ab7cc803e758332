import os
import sys

# The plain Python reference beside these tests (paragraphs_reference.py) imports by name.
sys.path.insert(0, os.path.dirname(__file__))
