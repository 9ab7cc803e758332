// Example-word corrections: "敬是安静的静" -- a character named, explained by a familiar word
// that holds it, and named again.
#include "polish/clarify/clarify.hpp"
#include "polish/clarify/sound.hpp"
#include "polish/clarify/tables.hpp"

namespace vx::clarify {

std::optional<u32> replacement(u32v x, u32v y, u32v z) {
  // The example word's own window that sounds like the named characters.
  if (std::optional<u32v> found = match_in(y, x)) {
    if (*found != x) return u32(*found);
    return std::nullopt;
  }
  // The characters named again, when they sound like the named ones.
  if (z != x && same_sound(z, x)) return u32(z);
  // One character named again for a name of several: the first of the name's characters that
  // sounds like it is the one explained.
  if (z.size() == 1 && x.size() > 1) {
    std::size_t at = x.size();
    for (std::size_t i = 0; i < x.size(); ++i)
      if (same_sound(x.substr(i, 1), z)) {
        at = i;
        break;
      }
    if (at == x.size()) return std::nullopt;
    char32_t meant = z[0];
    if (y.find(z[0]) == u32v::npos) {
      for (char32_t c : y)
        if (same_sound(u32v(&c, 1), z)) {
          meant = c;
          break;
        }
    }
    u32 fixed(x);
    fixed[at] = meant;
    if (fixed != x) return fixed;
    return std::nullopt;
  }
  return std::nullopt;
}

namespace {

// The characters an explanation names: x, less a last "就" that belongs to the "就是" after it.
u32v named(const vx::re::Match& m, const Example& p) {
  u32v x = m.group(p.x);
  const u32v subject = m.subject();
  if (x.size() > 1 && x.back() == U'就' && m.end(p.x) < subject.size() &&
      subject[m.end(p.x)] == U'是')
    x.remove_suffix(1);
  return x;
}

// A name said only inside its explanation, kept in its place (written `name`) while the rest
// of the explanation goes: the text ahead of the name stays, and so does what follows the
// characters named again (the white space and mark that close the explanation).
u32 keep_name(u32v text, const vx::re::Match& m, const Example& p, u32v name) {
  u32 out(text.substr(0, m.start(p.x)));
  out += name;
  out += text.substr(m.end(p.z));
  return out;
}

// `rest` (the text with the explanation cut) with the run at `at` written as `meant`. The cut
// changes nothing ahead of the explanation but white space and marks at its very end, so an
// all-Han run ahead of it stands at the same place in `rest`.
u32 rewrite_at(u32 rest, std::size_t at, u32v meant) {
  rest.replace(at, meant.size(), meant);
  return rest;
}

}  // namespace

std::optional<u32> apply_example(u32v text) {
  const Example& p = tables().example;
  std::optional<u32> result;
  p.re.each(text, [&](const vx::re::Match& m) {
    const u32v x = m.group(p.x), y = m.group(p.y), z = m.group(p.z);
    // Gate: the characters named again sound like the named ones, or one of them does.
    bool sounds = same_sound(z, x);
    if (!sounds && z.size() == 1)
      for (std::size_t i = 0; i < x.size() && !sounds; ++i) sounds = same_sound(x.substr(i, 1), z);
    if (!sounds) return true;
    // An example word holding nothing that sounds like the character named again explains
    // nothing ("钱是公司的钱" is a statement, not an explanation), unless it names the
    // character's radical ("琳是王字旁的琳").
    if (!match_in(y, z) &&
        !tables().radical_core.fullmatch(text.substr(m.start(p.y), m.end(p.z) - m.start(p.y))))
      return true;

    const std::size_t start = m.start(), end = m.end();
    const u32v name = named(m, p);
    std::optional<u32> right = replacement(x, y, z);
    if (!right) {
      std::optional<u32v> in_word = match_in(y, x);
      const bool confirms = (in_word && *in_word == x) || z == x ||
                            (z.size() == 1 && x.find(z[0]) != u32v::npos);
      if (!confirms) return true;
      std::optional<std::size_t> at = nearest_same_sound(text, start, x);
      if (!at && name.size() > 1) {
        result = keep_name(text, m, p, name);
        return false;
      }
      u32 rest = cut(text, static_cast<std::int64_t>(start), static_cast<std::int64_t>(end));
      if (at && text.substr(*at, x.size()) != x) rest = rewrite_at(std::move(rest), *at, x);
      result = std::move(rest);
      return false;
    }
    std::optional<std::size_t> at = nearest_same_sound(text, start, *right, x);
    if (!at) {
      if (name.size() > 1) {
        result = keep_name(text, m, p, u32v(*right).substr(0, name.size()));
        return false;
      }
      return true;  // nothing ahead to rewrite: the explanation stays
    }
    if (text.substr(*at, right->size()) == *right) return true;  // already written as meant
    result = rewrite_at(cut(text, static_cast<std::int64_t>(start), static_cast<std::int64_t>(end)),
                        *at, *right);
    return false;
  });
  return result;
}

}  // namespace vx::clarify
