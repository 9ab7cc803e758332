"""ratio() + get_opcodes() on a dictated transcript and its edited version: voxtrel vs difflib.

Both sides build a fresh matcher per round (difflib caches its blocks per matcher), over the same
texts, with autojunk off. Prints per-round times and the speed-up; asserts nothing.
Run: PYTHONPATH=. python3 bench/bench_seqmatch.py
"""
import difflib
import random
import re
import time

from voxtrel import _core

# A raw dictation transcript: fillers, repeats, missing punctuation, as speech recognition gives.
TRANSCRIPT = (
    "嗯那个我想跟大家说一下就是下周一的项目评审会议啊时间改到下午三点了然后地点还是在三楼的大会议室"
    "大家记得提前准备好自己负责的那部分材料就是把进度表还有风险清单都更新一下嗯如果有什么问题的话"
    "可以在群里说或者直接找我也行然后还有一个事情就是那个客户那边反馈说上个版本的界面有点卡特别是"
    "在打开大文件的时候会等很久他们希望我们能在月底之前优化一下所以我想请前端组的同事先看一下是哪个"
    "环节比较慢然后后端这边也配合一下看看接口的响应时间有没有问题嗯另外就是测试组那边说自动化测试的"
    "覆盖率现在只有百分之六十左右我觉得这个有点低了希望大家在写新功能的时候顺便把单元测试补上就是"
    "不要等到最后再补因为到时候肯定来不及嗯还有就是下个月我们要开始做新的模块了就是那个数据导出的"
    "功能产品经理那边已经把需求文档发出来了大家有空的时候可以先看看有什么不清楚的地方可以直接问他"
    "然后我们下周三的时候再开一个小会讨论一下技术方案嗯差不多就是这些了哦对了还有一个就是报销的事情"
    "财务那边说这个月的报销单要在二十五号之前交上去过了这个时间就要等到下个月了所以大家抓紧一点"
    "好吧那就这样谢谢大家嗯那个会议纪要我会在今天下班之前发到群里大家看一下有没有遗漏的地方然后"
    "有问题随时联系我哦还有明天上午十点人事部门要来给新同事做入职培训大概一个小时左右需要借用一下我们"
    "这边的小会议室所以原来约在那个时间的讨论改到下午两点嗯就这些了大家辛苦了散会吧那个谁小王你等一下"
    "我还有点事情想跟你单独聊一下关于下个季度的招聘计划嗯我们组可能要再招两个人一个做前端一个做测试"
)

FILLERS = ["嗯", "那个", "就是", "啊", "哦对了"]
PUNCT = "，。"


def edited(text, seed=7):
    """What the polisher's model makes of it: fillers gone, punctuation added, a few words changed."""
    rnd = random.Random(seed)
    out = re.sub("|".join(FILLERS), lambda m: "" if rnd.random() < 0.8 else m.group(0), text)
    chars = []
    for i, c in enumerate(out):
        chars.append(c)
        if i % 17 == 16:
            chars.append(rnd.choice(PUNCT))
        elif rnd.random() < 0.02:
            chars[-1] = rnd.choice("的地得了在再做作")
    return "".join(chars)


def per_round(fn, budget=0.5):
    fn()
    n, start = 0, time.perf_counter()
    while True:
        fn()
        n += 1
        elapsed = time.perf_counter() - start
        if elapsed >= budget:
            return elapsed / n


def main():
    print(f"{'chars':>6} {'edited':>6} {'ratio':>8} {'difflib µs':>12} {'voxtrel µs':>12} {'speed-up':>9}")
    for size in (150, 300, 600):
        a = TRANSCRIPT[:size]  # prefixes of one text: no repeated copies to cross-match
        b = edited(a)

        def ours():
            m = _core.SequenceMatcher(a, b)
            return m.ratio(), m.get_opcodes()

        def ref():
            m = difflib.SequenceMatcher(None, a, b, autojunk=False)
            return m.ratio(), m.get_opcodes()

        assert ours() == ref(), "results differ"  # a benchmark of a wrong answer is worthless
        t_ref, t_ours = per_round(ref), per_round(ours)
        print(f"{len(a):>6} {len(b):>6} {ours()[0]:>8.4f} {t_ref * 1e6:>12.1f} {t_ours * 1e6:>12.1f} "
              f"{t_ref / t_ours:>8.1f}x")


if __name__ == "__main__":
    main()
