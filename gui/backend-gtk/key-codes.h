// key-codes.h: keys as the events report them. X names a key by its keysym (GDK's keyval); the
// event rules are written over virtual-key codes (VK), the codes of the key words and of the set
// of keys whose key-down reports a character. These tables map the one onto the other.
#pragma once

#include <cstdint>

#include "gui/backend-gtk/gtk-module.h"

namespace qel {

// A key as key-down and key-up see it: its virtual-key code, and for a key that reports a
// character, that character (the key's own at shift level 0, upper-cased: B for b and B, 1 for !).
struct KeyCode {
  uint32_t vk;
  uint32_t character;  // 0 for a key that reports no character
};

// The code comes from the keyval, else from the keyval at shift level 0 (the shifted symbols of
// the number row), else, for a key that types a character no table knows (another layout's
// letters), it is a key that types (0xDF); 0 for an unknown key that types nothing.
KeyCode key_code(const NativeMsg& msg);

// Whether the key's key-down reports a character (backspace, tab, return, escape, space,
// digits, letters, the keypad's digits and operators, punctuation).
bool is_character_key(uint32_t vk);

// Whether the key is a modifier (shift, control or alt, on either side): its key-down raises no
// `key` event.
bool is_modifier_key(uint32_t vk);

// The key word of a key that reports no character (home, F1, left-shift ...); null for a code
// the words do not cover.
const char* key_word(uint32_t vk);

// The keyval that types the character (X's rule: Latin-1 as itself, the rest offset by
// 0x01000000; the control characters as their keys).
uint32_t keyval_of_character(uint32_t code_point);

}  // namespace qel
