"""The system prompt: templates filled with the language, the pronoun rule and the glossary."""
import pytest

from helpers import in_threads, run_python
from voxtrel.polish import prompt as p

from prompt_helpers import sealed

PLACEHOLDERS = ("{target_language}", "{pronoun_rule}", "{glossary}")


@pytest.mark.parametrize("mode", list(p.TEMPLATES))
@pytest.mark.parametrize("pronoun", ["她", "他", "", "它"])
def test_every_template_fills_with_no_placeholder_left(mode, pronoun):
    text = p.build_system_prompt(mode, "ja", "张三（小张）\nKubernetes（k8s）", pronoun)
    assert not any(ph in text for ph in PLACEHOLDERS)
    assert text == text.strip() and "Kubernetes（k8s）" in text
    template = (p.TEMPLATE_DIR / p.TEMPLATES[mode]).read_text("utf-8")
    for ph in PLACEHOLDERS[1:] if mode != "translate" else PLACEHOLDERS:
        assert ph in template, (mode, ph)
    if mode == "translate":
        assert "Japanese" in text


@pytest.mark.parametrize("mode, pronoun, rule", [
    ("longform", "她", ("dictate", "她")),
    ("dictate", "他", ("dictate", "他")),
    ("translate", "他", ("translate", "他")),
    ("translate", "她", ("translate", "她")),
    ("dictate", "它", ("dictate", "")),
    ("translate", "they", ("translate", "")),
])
def test_pronoun_rule(mode, pronoun, rule):
    text = p.build_system_prompt(mode, "en", "", pronoun)
    chosen = p.PRONOUN_RULES[rule[0]][rule[1]]
    assert chosen in text
    others = {t for rules in p.PRONOUN_RULES.values() for t in rules.values()} - {chosen}
    assert not any(o in text for o in others)


def test_glossary():
    assert p.EMPTY_GLOSSARY in p.build_system_prompt("dictate", glossary=" \n\t\n ")
    text = p.build_system_prompt("dictate", glossary="\n  阿里云（阿里）\n 钉钉 \n\n")
    assert "阿里云（阿里）\n 钉钉" in text and p.EMPTY_GLOSSARY not in text
    # Placeholders in the glossary are the user's text and stay as written.
    text = p.build_system_prompt("translate", "ja", "{target_language}\n{pronoun_rule}")
    assert "{target_language}\n{pronoun_rule}" in text


def test_target_language():
    assert "Japanese" in p.build_system_prompt("translate", " JA ")
    assert "翻译成de" in p.build_system_prompt("translate", "de")
    assert "EN-us" in p.build_system_prompt("translate", "EN-us")
    assert p.build_system_prompt("translate") == p.build_system_prompt(
        mode="translate", target_lang="en", glossary="", pronoun_default="")


@pytest.mark.parametrize("mode, shown", [("chat", "'chat'"), ("it's", '"it\'s"'),
                                         ("", "''"), ("a\nb", "'a\\nb'")])
def test_unknown_mode(mode, shown):
    for _ in range(2):
        with pytest.raises(ValueError) as e:
            p.build_system_prompt(mode)
        assert str(e.value) == sealed("_UNKNOWN_MODE") + shown
    with pytest.raises(ValueError):
        p._template(mode)


def test_arguments():
    with pytest.raises(TypeError):
        p.build_system_prompt()
    with pytest.raises(TypeError):
        p.build_system_prompt("dictate", "en", "", "", "extra")
    with pytest.raises(TypeError):
        p.build_system_prompt("dictate", colour="red")
    with pytest.raises(UnicodeEncodeError):
        p.build_system_prompt("dictate", glossary="\ud800")


SCRIPT = r"""
import voxtrel.assets as assets
reads = []
real = assets.read_text
def spy(path):
    reads.append(path)
    return real(path)
assets.read_text = spy
from voxtrel.polish import prompt as p
a = p.build_system_prompt("dictate", "en", "x")
b = p.build_system_prompt("dictate", "en", "x")
assert a == b and len(reads) == 1 and reads[0] == p.TEMPLATE_DIR / "dictate.txt", reads
def broken(path):
    raise FileNotFoundError(path)
assets.read_text = broken
try:
    p.build_system_prompt("translate")
except FileNotFoundError:
    pass
else:
    raise SystemExit("a failed read must reach the caller")
assets.read_text = spy
p.build_system_prompt("translate")   # the failure left nothing cached: read again
assert len(reads) == 2
p.build_system_prompt("dictate")
assert len(reads) == 2
print("ok")
"""


def test_each_template_is_read_once_and_failures_are_not_kept():
    out = run_python(SCRIPT)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "ok"


def test_threads_get_the_same_prompt():
    want = {m: p.build_system_prompt(m, "zh", "词表", "他") for m in p.TEMPLATES}
    bad = []

    def run():
        for _ in range(100):
            for m in p.TEMPLATES:
                if p.build_system_prompt(m, "zh", "词表", "他") != want[m]:
                    bad.append(m)

    in_threads(run)
    assert not bad


from hypothesis import given, strategies as st  # noqa: E402


@given(st.text(st.characters(blacklist_categories=("Cs",)), max_size=12))
def test_unknown_mode_message_shows_the_mode_as_python_repr_does(mode):
    if mode in p.TEMPLATES:
        return
    # Code points that Unicode 15.0 assigned after Python's own tables may print differently.
    if any(__import__("unicodedata").category(c) == "Cn" for c in mode):
        return
    with pytest.raises(ValueError) as e:
        p.build_system_prompt(mode)
    assert str(e.value) == sealed("_UNKNOWN_MODE") + repr(mode)
