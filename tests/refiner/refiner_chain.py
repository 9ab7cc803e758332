"""The rules chain a finished text goes through in the engine, in its order: normalize, the
filler, hum and extras rules, then the list layout."""
from voxtrel.polish import refiner as r


def chain(text, kind="other"):
    out = r.normalize(text, kind)
    for f in (r.drop_leading_filler, r.drop_trailing_hum, r.trim_spoken_extras,
              r.number_bullets, r.colon_before_list, r.space_before_list):
        out = f(out)
    return out
