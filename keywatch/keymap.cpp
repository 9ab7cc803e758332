/*
 * Maps X key codes to Mac virtual key codes through a 256-entry table built at compile time, and
 * tracks which X keys are held so that raw events, which carry no modifier state, can still be
 * given a flags word. ModifierState keeps one bit per X key code: update records presses and
 * releases and tells when a modifier changed, reset reloads every bit from a 32-byte server key
 * map, and flags rebuilds family and side bits from the held keys that find_modifier recognizes.
 * Codes the table does not fill read as kUnmapped.
 */
#include "keymap.hpp"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

#include "keywatch.hpp"

namespace vx::keywatch {
namespace {

// Added to each kernel code to index the table by X key code; KEY_A, kernel code 30, lands at
// index 38.
constexpr unsigned kEvdevOffset = 8;

// Pairs of kernel key code and Mac virtual key code; each entry writes its own slot, so order does
// not matter, and any code not listed stays kUnmapped.
constexpr std::pair<unsigned, std::int64_t> kKeys[] = {
    {KEY_A, 0},          {KEY_S, 1},           {KEY_D, 2},          {KEY_F, 3},
    {KEY_H, 4},          {KEY_G, 5},           {KEY_Z, 6},          {KEY_X, 7},
    {KEY_C, 8},          {KEY_V, 9},           {KEY_102ND, 10},     {KEY_B, 11},
    {KEY_Q, 12},         {KEY_W, 13},          {KEY_E, 14},         {KEY_R, 15},
    {KEY_Y, 16},         {KEY_T, 17},          {KEY_1, 18},         {KEY_2, 19},
    {KEY_3, 20},         {KEY_4, 21},          {KEY_6, 22},         {KEY_5, 23},
    {KEY_EQUAL, 24},     {KEY_9, 25},          {KEY_7, 26},         {KEY_MINUS, 27},
    {KEY_8, 28},         {KEY_0, 29},          {KEY_RIGHTBRACE, 30}, {KEY_O, 31},
    {KEY_U, 32},         {KEY_LEFTBRACE, 33},  {KEY_I, 34},         {KEY_P, 35},
    {KEY_ENTER, 36},     {KEY_L, 37},          {KEY_J, 38},         {KEY_APOSTROPHE, 39},
    {KEY_K, 40},         {KEY_SEMICOLON, 41},  {KEY_BACKSLASH, 42}, {KEY_COMMA, 43},
    {KEY_SLASH, 44},     {KEY_N, 45},          {KEY_M, 46},         {KEY_DOT, 47},
    {KEY_TAB, 48},       {KEY_SPACE, 49},      {KEY_GRAVE, 50},     {KEY_BACKSPACE, 51},
    {KEY_ESC, 53},       {KEY_RIGHTMETA, 54},  {KEY_LEFTMETA, 55},  {KEY_LEFTSHIFT, 56},
    {KEY_CAPSLOCK, 57},  {KEY_LEFTALT, 58},    {KEY_LEFTCTRL, 59},  {KEY_RIGHTSHIFT, 60},
    {KEY_RIGHTALT, 61},  {KEY_RIGHTCTRL, 62},  {KEY_F17, 64},       {KEY_KPDOT, 65},
    {KEY_KPASTERISK, 67}, {KEY_KPPLUS, 69},    {KEY_NUMLOCK, 71},   {KEY_VOLUMEUP, 72},
    {KEY_VOLUMEDOWN, 73}, {KEY_MUTE, 74},      {KEY_KPSLASH, 75},   {KEY_KPENTER, 76},
    {KEY_KPMINUS, 78},   {KEY_F18, 79},        {KEY_F19, 80},       {KEY_KPEQUAL, 81},
    {KEY_KP0, 82},       {KEY_KP1, 83},        {KEY_KP2, 84},       {KEY_KP3, 85},
    {KEY_KP4, 86},       {KEY_KP5, 87},        {KEY_KP6, 88},       {KEY_KP7, 89},
    {KEY_F20, 90},       {KEY_KP8, 91},        {KEY_KP9, 92},       {KEY_YEN, 93},
    {KEY_RO, 94},        {KEY_KPCOMMA, 95},    {KEY_F5, 96},        {KEY_F6, 97},
    {KEY_F7, 98},        {KEY_F3, 99},         {KEY_F8, 100},       {KEY_F9, 101},
    {KEY_F11, 103},      {KEY_F13, 105},       {KEY_F16, 106},      {KEY_F14, 107},
    {KEY_F10, 109},      {KEY_COMPOSE, 110},   {KEY_F12, 111},      {KEY_F15, 113},
    {KEY_INSERT, 114},   {KEY_HOME, 115},      {KEY_PAGEUP, 116},   {KEY_DELETE, 117},
    {KEY_F4, 118},       {KEY_END, 119},       {KEY_F2, 120},       {KEY_PAGEDOWN, 121},
    {KEY_F1, 122},       {KEY_LEFT, 123},      {KEY_RIGHT, 124},    {KEY_DOWN, 125},
    {KEY_UP, 126},
};

constexpr std::array<std::int64_t, 256> build_table() {
  std::array<std::int64_t, 256> t{};
  for (auto& v : t) v = kUnmapped;
  for (auto [evdev, mac] : kKeys) t[evdev + kEvdevOffset] = mac;
  return t;
}

constexpr auto kTable = build_table();

}  // namespace

// Codes of 256 and above return kUnmapped without touching the table.
std::int64_t mac_keycode(unsigned x_keycode) {
  return x_keycode < kTable.size() ? kTable[x_keycode] : kUnmapped;
}

bool ModifierState::update(unsigned x_keycode, bool down) {
  // Only the low 8 bits index the bitset, so a code of 300 is stored as 44.
  x_keycode &= 0xFF;
  std::int64_t mac = mac_keycode(x_keycode);
  // A key counts as a modifier when it maps to Caps Lock or to a find_modifier row; other keys are
  // still recorded, so is_down can spot repeats, but they never make update return true.
  bool modifier = mac == kCapsLockKey || find_modifier(mac) != nullptr;
  // Compared before the write: a second press of an already held Shift returns false, so no second
  // flags event is due.
  bool changed = down_.test(x_keycode) != down;
  down_.set(x_keycode, down);
  return modifier && changed;
}

// Key k is bit k%8 of byte k/8, as in the X server's key map: byte 7 holding 0x40 means key 62 is
// held.
void ModifierState::reset(const char keys[32]) {
  down_.reset();
  for (unsigned k = 0; k < 256; ++k)
    if (keys[k / 8] & (1 << (k % 8))) down_.set(k);
}

// Each held key with a find_modifier row adds its family flag and its own side bit; left Shift
// (Mac 56) alone gives kShift | 0x02. Caps Lock and unmapped keys have no row, so they add
// nothing.
std::uint64_t ModifierState::flags() const {
  std::uint64_t f = 0;
  for (unsigned k = 0; k < 256; ++k) {
    if (!down_.test(k)) continue;
    if (const Modifier* m = find_modifier(mac_keycode(k))) f |= m->family | m->own;
  }
  return f;
}

}  // namespace vx::keywatch
