// str <-> std::u32string for every binding: to_u32, from_u32 and the text casters now live in
// py/cast.hpp with the other typed arguments; this header stays for the code that includes it.
#pragma once

#include "py/cast.hpp"
