// key-codes.cpp: the keysym, virtual-key and key-word tables (key-codes.h).
#include "gui/backend-gtk/key-codes.h"

#include <array>

#include "runtime/text/case-map.h"

namespace qel {

namespace {

// Keysyms first to last map onto virtual-key codes from vk on.
struct KeysymRange {
  uint32_t first, last, vk;
};
constexpr KeysymRange kKeysyms[] = {
    {0x0061, 0x007A, 0x41},  // a-z
    {0x0041, 0x005A, 0x41},  // A-Z
    {0x0030, 0x0039, 0x30},  // 0-9
    {0x0020, 0x0020, 0x20},  // space
    {0x003B, 0x003B, 0xBA},  // semicolon
    {0x003D, 0x003D, 0xBB},  // equal
    {0x002C, 0x002C, 0xBC},  // comma
    {0x002D, 0x002D, 0xBD},  // minus
    {0x002E, 0x002E, 0xBE},  // period
    {0x002F, 0x002F, 0xBF},  // slash
    {0x0060, 0x0060, 0xC0},  // grave
    {0x005B, 0x005B, 0xDB},  // bracketleft
    {0x005C, 0x005C, 0xDC},  // backslash
    {0x005D, 0x005D, 0xDD},  // bracketright
    {0x0027, 0x0027, 0xDE},  // apostrophe
    {0xFF08, 0xFF09, 0x08},  // BackSpace, Tab
    {0xFE20, 0xFE20, 0x09},  // ISO_Left_Tab (Shift+Tab)
    {0xFF0D, 0xFF0D, 0x0D},  // Return
    {0xFF8D, 0xFF8D, 0x0D},  // KP_Enter
    {0xFF13, 0xFF13, 0x13},  // Pause
    {0xFF14, 0xFF14, 0x91},  // Scroll_Lock
    {0xFF1B, 0xFF1B, 0x1B},  // Escape
    {0xFF50, 0xFF50, 0x24},  // Home
    {0xFF51, 0xFF54, 0x25},  // Left, Up, Right, Down
    {0xFF55, 0xFF57, 0x21},  // Prior, Next, End
    {0xFF61, 0xFF61, 0x2C},  // Print
    {0xFF63, 0xFF63, 0x2D},  // Insert
    {0xFFFF, 0xFFFF, 0x2E},  // Delete
    {0xFF67, 0xFF67, 0x5D},  // Menu
    {0xFF7F, 0xFF7F, 0x90},  // Num_Lock
    {0xFFE5, 0xFFE5, 0x14},  // Caps_Lock
    // the keypad with NumLock off: the same codes as the keys it stands for
    {0xFF95, 0xFF95, 0x24},  // KP_Home
    {0xFF96, 0xFF99, 0x25},  // KP_Left, KP_Up, KP_Right, KP_Down
    {0xFF9A, 0xFF9C, 0x21},  // KP_Prior, KP_Next, KP_End
    {0xFF9D, 0xFF9D, 0x0C},  // KP_Begin
    {0xFF9E, 0xFF9E, 0x2D},  // KP_Insert
    {0xFF9F, 0xFF9F, 0x2E},  // KP_Delete
    // the keypad with NumLock on
    {0xFFB0, 0xFFB9, 0x60},  // KP_0-KP_9
    {0xFFAA, 0xFFAF, 0x6A},  // KP_Multiply, KP_Add, KP_Separator, KP_Subtract, KP_Decimal, KP_Divide
    {0xFFBE, 0xFFD5, 0x70},  // F1-F24
    {0xFFE1, 0xFFE4, 0xA0},  // Shift_L, Shift_R, Control_L, Control_R
    {0xFFE7, 0xFFE8, 0xA4},  // Meta_L, Meta_R
    {0xFFE9, 0xFFEA, 0xA4},  // Alt_L, Alt_R
    {0xFE03, 0xFE03, 0xA5},  // ISO_Level3_Shift (AltGr): the right Alt, a modifier
    {0xFF7E, 0xFF7E, 0xA5},  // Mode_switch (AltGr on older layouts)
    {0xFFEB, 0xFFEC, 0x5B},  // Super_L, Super_R
};

// Any other key that types a character.
constexpr uint32_t kTypingKey = 0xDF;

// The keys whose key-down reports a character: bit 0x80 >> (code & 7) of byte code >> 3.
constexpr std::array<uint8_t, 32> kCharacterKeys = {0x00, 0xC4, 0x00, 0x10, 0x80, 0x00, 0xFF, 0xC0,
                                                    0x7F, 0xFF, 0xFF, 0xE0, 0xFF, 0xF7, 0x00, 0x00,
                                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F,
                                                    0x80, 0x00, 0x00, 0x1F, 0x38, 0x7F, 0xFC, 0x00};

struct KeyWord {
  uint32_t vk;
  const char* word;
};
constexpr KeyWord kKeyWords[] = {
    {0x21, "page-up"},     {0x22, "page-down"},    {0x23, "end"},           {0x24, "home"},
    {0x25, "left"},        {0x26, "up"},           {0x27, "right"},         {0x28, "down"},
    {0x2D, "insert"},      {0x2E, "delete"},       {0x70, "F1"},            {0x71, "F2"},
    {0x72, "F3"},          {0x73, "F4"},           {0x74, "F5"},            {0x75, "F6"},
    {0x76, "F7"},          {0x77, "F8"},           {0x78, "F9"},            {0x79, "F10"},
    {0x7A, "F11"},         {0x7B, "F12"},          {0xA0, "left-shift"},    {0xA1, "right-shift"},
    {0xA2, "left-control"}, {0xA3, "right-control"}, {0x91, "scroll-lock"}, {0x13, "pause"},
    {0x14, "caps-lock"},   {0x90, "num-lock"},     {0xA4, "left-alt"},      {0xA5, "right-alt"},
    {0x5B, "left-command"}, {0x5C, "right-command"},
};

// Backspace, tab, return, escape and space: codes that are the characters their keys report.
bool code_is_its_character(uint32_t vk) { return vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B || vk == 0x20; }

uint32_t vk_in_table(uint32_t keyval) {
  for (const KeysymRange& range : kKeysyms)
    if (keyval >= range.first && keyval <= range.last) return range.vk + (keyval - range.first);
  return 0;
}

}  // namespace

KeyCode key_code(const NativeMsg& msg) {
  uint32_t vk = vk_in_table(msg.keyval);
  // the key's own character (the keypad's digits type theirs at any level), else its level 0's
  uint32_t character = msg.code_point != 0 ? msg.code_point : msg.base_code_point;
  if (vk == 0) {
    vk = vk_in_table(msg.base_keyval);
    character = msg.base_code_point;
  }
  if (vk == 0 && msg.base_code_point != 0) vk = kTypingKey;
  if (!is_character_key(vk)) return {vk, 0};
  // the keypad's Enter types no character in X's tables; it reports Return's, as its code does
  if (character == 0 && code_is_its_character(vk)) character = vk;
  return {vk, unicode_case_map(character, Case::upper)};
}

bool is_character_key(uint32_t vk) { return vk < 256 && (kCharacterKeys[vk >> 3] & (0x80 >> (vk & 7))) != 0; }

bool is_modifier_key(uint32_t vk) { return vk == 0x10 || vk == 0x11 || (vk >= 0xA0 && vk <= 0xA5); }

const char* key_word(uint32_t vk) {
  for (const KeyWord& entry : kKeyWords)
    if (entry.vk == vk) return entry.word;
  return nullptr;
}

uint32_t keyval_of_character(uint32_t code_point) {
  switch (code_point) {
    case 0x08: return 0xFF08;  // BackSpace
    case 0x09: return 0xFF09;  // Tab
    case 0x0A:
    case 0x0D: return 0xFF0D;  // Return
    case 0x1B: return 0xFF1B;  // Escape
    case 0x7F: return 0xFFFF;  // Delete
    default: break;
  }
  if ((code_point >= 0x20 && code_point <= 0x7E) || (code_point >= 0xA0 && code_point <= 0xFF)) return code_point;
  return 0x01000000 | code_point;
}

}  // namespace qel
