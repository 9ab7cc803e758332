"""The polishing library: rule-based clean-up, model calls and their checks."""
