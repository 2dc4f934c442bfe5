// script-text-test.cpp: a script's bytes as the lexer reads its code: what stands before the code
// keeps only its line ends, an interpreter line is no code, and CR LF is LF.
#include <gtest/gtest.h>

#include <string>

#include "loader/script-text.h"

namespace qel {
namespace {

std::string code_of(const std::string& text, size_t start) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::vector<uint8_t> code = script_code_bytes(bytes, start);
  return std::string(code.begin(), code.end());
}

TEST(ScriptText, TheCodeKeepsTheFilesLines) {
  struct Row {
    std::string text;
    size_t start;
    std::string code;
  } rows[] = {
      {"#!/bin/qel\nQel [] 1", 0, "\nQel [] 1"},
      {"#!/bin/qel", 0, ""},
      {"#! /usr/bin/env qel\nQel []", 0, "\nQel []"},
      // an issue! that save wrote first is data, not an interpreter line
      {"#!0Z #!\n1", 0, "#!0Z #!\n1"},
      {"#!", 0, "#!"},
      {"junk\r\nmore\nQel [] 1", 11, "\n\nQel [] 1"},
      {"Qel []\r\nx: {a\r\nb}\r\n", 0, "Qel []\nx: {a\nb}\n"},
      {"a\rb\r", 0, "a\rb\r"},
      {"#!/bin/qel\r\nQel\r\n", 12, "\nQel\n"},
      {"ab", 5, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(code_of(row.text, row.start), row.code) << row.text;
}

}  // namespace
}  // namespace qel
