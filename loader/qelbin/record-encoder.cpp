// record-encoder.cpp: writing values as the record variant's 32-bit little-endian words.
#include <cstring>
#include <vector>

#include "datatypes/scalars/bitset.h"
#include "datatypes/scalars/date.h"
#include "datatypes/scalars/money.h"
#include "datatypes/scalars/tuple.h"
#include "evaluator/error.h"
#include "evaluator/eval-support.h"
#include "evaluator/function.h"
#include "loader/qelbin/qelbin-encode-support.h"
#include "loader/qelbin/qelbin-encoder.h"
#include "loader/qelbin/qelbin-format.h"
#include "loader/qelbin/qelbin-records.h"
#include "loader/qelbin/qelbin.h"
#include "runtime/contexts.h"
#include "runtime/series.h"

namespace qel {

namespace {

// A 32-bit word, little-endian, at the tail.
template <class Out>
void put_word(Out& out, uint32_t w) {
  // Low byte first: 0x01020304 goes out as 04 03 02 01. This works on both the body and the header
  // vector, since each has push_back.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// The record variant: each record is a header word holding the type and flags, then fields as
// 32-bit words, with names written as indexes into symbols_.
class RecordEncoder : public QelbinEncoder {
 public:
  explicit RecordEncoder(uint64_t estimate) : QelbinEncoder(estimate) { symbols_.name_alignment = 8; }

  // The records of the value; then the header before them.
  std::vector<uint8_t> image_header(const Cell& v) override {
    // The body is written first, so its size and the symbol table are known when the header is
    // built. The header holds the magic, the version byte and a flags byte, then two words, the
    // second of them the body's size. When there are symbols, the symbol count, the size of the
    // names, each offset and then the names bytes follow.
    value(v);
    std::vector<uint8_t> out(kQelbinMagic.begin(), kQelbinMagic.end());
    out.push_back(kQelbinVersion);
    out.push_back(symbols_.size() ? kFlagSymbols : 0);
    put_word(out, 1);
    put_word(out, static_cast<uint32_t>(body_.size()));
    if (symbols_.size()) {
      put_word(out, static_cast<uint32_t>(symbols_.size()));
      put_word(out, static_cast<uint32_t>(symbols_.names().size()));
      for (uint32_t offset : symbols_.offsets()) put_word(out, offset);
      out.insert(out.end(), symbols_.names().begin(), symbols_.names().end());
    }
    return out;
  }

 private:
  void word(uint32_t w) { put_word(body_, w); }
  // The header word of the value's record: its type, the new-line marker and the flags.
  void header(const Cell& v, uint32_t flags, Type type = Type::none_id) {
    // Type::none_id as the default means the cell's own type; op_header passes Type::op in its
    // place.
    const Type written = type == Type::none_id ? cell_type(v) : type;
    word(static_cast<uint32_t>(written) | flags | (v.header & kNewLineFlag ? kRecordNewLine : 0));
  }
  // n bytes and zeros to a multiple of 4.
  void padded(const uint8_t* p, uint64_t n) {
    // Pads to a word: 5 bytes are followed by 3 zero bytes.
    body_.append(p, n);
    while (body_.size() % 4) body_.push_back(0);
  }
  // A double high word first, after a type-0 word when the body is not 8-byte aligned.
  void aligned_double(const Cell& v) {
    // The skip word makes the header word start at a multiple of 8. With a 12-byte body, the skip
    // goes at 12, the header at 16, and the double's words at 20 and 24.
    if (body_.size() % 8) word(kRecordSkip);
    header(v, 0);
    high_first(payload_f64(v));
  }
  void high_first(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    word(static_cast<uint32_t>(bits >> 32));
    word(static_cast<uint32_t>(bits));
  }
  // A reference path: the copy marker, the number of indexes, then each index as a word.
  void path(std::span<const int32_t> indexes) {
    word(kRecordCopy);
    word(static_cast<uint32_t>(indexes.size()));
    for (int32_t index : indexes) word(static_cast<uint32_t>(index));
  }

  void scalar(const Cell& v) override {
    switch (cell_type(v)) {
      case Type::logic: case Type::datatype: return header(v, 0), word(v.w1);
      case Type::char_: case Type::integer: return header(v, 0), word(v.w2);
      case Type::float_: case Type::percent: case Type::time: return aligned_double(v);
      case Type::pair: return header(v, 0), word(v.w2), word(v.w3);
      case Type::point2d: return header(v, 0), word(v.w1), word(v.w2);
      case Type::typeset: case Type::point3d: return header(v, 0), word(v.w1), word(v.w2), word(v.w3);
      case Type::date: return header(v, 0), word(v.w1), high_first(date_time(v));
      case Type::tuple:
        // The tuple's length rides in the header's size bits, and all three payload words are
        // written whatever the length.
        return header(v, static_cast<uint32_t>(tuple_length(v)) << kRecordSizeShift), word(v.w1), word(v.w2),
               word(v.w3);
      case Type::money:
        header(v, money_negative_bit(v) ? kRecordNegative : 0);
        // The bytes from offset 4 of the cell: one byte and the amount, padded to a word. The sign
        // is carried in the header flag.
        return padded(reinterpret_cast<const uint8_t*>(&v) + 4, 1 + kMoneyAmountBytes);
      case Type::issue: return header(v, 0), word(symbols_.index(v.w2));
      default: return header(v, 0);  // unset!, none!
    }
  }

  // The global slot is found again by the symbol when the word is read, so none is written.
  void global_word(const Cell& v) override {
    // kUnresolved takes the place where word_reference writes w3, so both kinds of word record
    // have the same leading words.
    header(v, kRecordDefinition);
    word(symbols_.index(v.w2));
    word(kUnresolved);
  }
  void word_reference(const Cell& v, std::span<const int32_t> at) override {
    header(v, kRecordReference);
    word(symbols_.index(v.w2));
    word(v.w3);
    path(at);
  }
  void word_before_owner(const Cell& v, const Cell& owner) override {
    header(v, 0);
    word(symbols_.index(v.w2));
    word(v.w3);
    // The header word of the owner's type follows the word's symbol and w3. An object owner with a
    // nonzero w3 gets kRecordHooks, as series_header sets it.
    header(make_cell(cell_type(owner)), cell_type(owner) == Type::object && owner.w3 != 0 ? kRecordHooks : 0);
  }
  void native_header(const Cell& v) override {
    header(v, 0);
    word(v.w1);
  }
  void op_header(const Cell& v) override {
    // The wrapped type goes into the header's flag bits. The base then writes the wrapped value as
    // its own record.
    header(v, static_cast<uint32_t>(op_wrapped_type(v)) << kRecordWrappedShift, Type::op);
  }
  void error_header(const Cell& v) override {
    header(v, 0);
    word(error_field(v, ErrorField::code).w2);
  }
  void spec_block_header() override {
    // A bare block type word, with no new-line flag, then head 0.
    word(static_cast<uint32_t>(Type::block));
    word(0);
  }

  // The header and the leading words a record of the type has whether or not it is a reference.
  void series_header(const Cell& v, uint32_t flags) {
    const Type type = cell_type(v);
    uint32_t size = 0;
    // Only the byte-holding series carry their buffer's unit width in the size bits. The
    // string-to-url range relies on the order of Type.
    if (type == Type::vector || (type >= Type::string && type <= Type::url) || type == Type::tag ||
        type == Type::email || type == Type::ref || type == Type::binary)
      size = series_buffer(v.w2)->unit() << kRecordSizeShift;
    if (type == Type::bitset && bitset_negated(v.w2)) flags |= kRecordComplemented;
    if (type == Type::object && v.w3 != 0) flags |= kRecordHooks;
    header(v, flags | size);
    // These types have no head index, so w1 is not written. For the others, w1 is the head index
    // beside the whole series.
    const bool headless = type == Type::bitset || type == Type::map || type == Type::object || type == Type::function;
    if (!headless) word(v.w1);
  }
  void reference(const Cell& v, std::span<const int32_t> at) override {
    // A reference keeps the same leading words as a first occurrence, so the reader gets this
    // value's own head index even when the series is shared.
    series_header(v, kRecordReference);
    path(at);
  }
  void full_header(const Cell& v) override { series_header(v, 0); }

  void byte_content(const Cell& v) override {
    if (cell_type(v) == Type::image) {
      // An image writes w3 before its pixel bytes.
      word(v.w3);
      const std::span<const uint8_t> pixels = qelbin_image_bytes(v);
      return padded(pixels.data(), pixels.size());
    }
    const uint32_t unit = series_buffer(v.w2)->unit();
    const uint32_t units = qelbin_series_units(v.w2);
    word(units);
    if (cell_type(v) == Type::vector) word(v.w3);
    // The length is computed in 64 bits, so units times unit cannot wrap.
    padded(qelbin_series_bytes(v.w2), uint64_t{units} * unit);
  }

  void record_count(uint32_t n) override { word(n); }

  void object_header(const Cell& object) override {
    word(object.w2);
    if (object.w3 != 0) {
      word(static_cast<uint32_t>(qelbin_hook_index(object, 0)));
      word(static_cast<uint32_t>(qelbin_hook_index(object, 1)));
    }
  }
  void function_rooms(const Cell& function) override {
    const Cell body = *function_more_cell(function, kMoreBody);
    word(qelbin_series_units(function.w2));
    // The body's room counts its units after its index, or 0 when the body is not a block.
    word(cell_type(body) == Type::block ? qelbin_series_units(body.w2) - body.w1 : 0);
  }
  void context_header(NodeId context, uint8_t flags) override {
    // The low two flag bits are the context kind. Bits 8, 4 and 16 map to their record flags, and
    // bit 16 also tells context_record whether the values follow.
    uint32_t header_word = static_cast<uint32_t>(Type::context) | uint32_t{flags & 3u} << kRecordContextKindShift;
    if (flags & 8) header_word |= kRecordContextFlag;
    if (flags & 4) header_word |= kRecordContextOnStack;
    if (flags & 16) header_word |= kRecordContextValues;
    word(header_word);
    const uint32_t n = context_length(context);
    word(n);
    for (uint32_t i = 0; i < n; ++i) word(symbols_.index(context_word_at(context, i)->w2));
  }
};

}  // namespace

Cell qelbin_encode_records(const Cell& value) {
  RecordEncoder encoder(qelbin_size_estimate(value));
  return qelbin_encoded(encoder, value);
}

}  // namespace qel
