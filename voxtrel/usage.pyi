"""Usage labels: FAST_SUFFIX marks tokens used on the fast tier."""



FAST_SUFFIX: str = ...
