"""Prompt benchmarks: build_user_message on a typical request and on one with every field long,
and build_system_prompt once its template is cached. Prints only."""
import dataclasses
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "prompt"))

from prompt_helpers import Request  # noqa: E402
from timing import timed  # noqa: E402
from voxtrel.polish import prompt as p  # noqa: E402

TYPICAL = Request(
    raw="嗯，那个，明天上午十点在三号会议室开会，讨论一下 Q3 的预算，记得带上电脑和上周的 report。"
        "然后会后一起吃个午饭，王芳说她订好了餐厅。" * 3,
    mode="dictate", target_lang="en", app_kind="work_chat", app_name="飞书",
    window_title="产品研发群（32）", text_before="好的，那我们定一下时间。" * 10, text_after="",
    screen_terms=("Voxtrel", "Q3 预算", "王芳", "三号会议室", "OKR"), glossary="Voxtrel（沃克斯）",
    sound_alikes=(("沃克斯", "Voxtrel"), ("王方", "王芳")), pack_hints=(), rejected_hints=(),
    pronoun_default="她", people=(("王芳", "她"), ("李雷", "他")), segment=(0, 0),
    insist_list=False, only_translate=False)
LONG = dataclasses.replace(TYPICAL, raw="测试" * 5000, text_before="前" * 5000,
                           text_after="后" * 5000, screen_terms=("词语" * 20,) * 40)


def main():
    p.build_system_prompt("dictate")
    for name, fn, arg, rounds in (
        ("build_user_message, typical request", p.build_user_message, TYPICAL, 5000),
        ("build_user_message, 10,000-character fields", p.build_user_message, LONG, 500),
        ("build_system_prompt, cached template", lambda mode: p.build_system_prompt(
            mode, "en", "Voxtrel（沃克斯）", "她"), "dictate", 5000),
    ):
        med, p99 = timed(fn, arg, rounds)
        print(f"{name:48s} median {med * 1e6:8.1f} µs   p99 {p99 * 1e6:8.1f} µs")


if __name__ == "__main__":
    main()
