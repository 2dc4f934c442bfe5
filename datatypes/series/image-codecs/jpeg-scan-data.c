/* jpeg-scan-data.c: a walk over a JPEG's markers that counts the bytes of its scans' data, read
 * as the library reads them: bytes that are no marker between segments are passed over, and a
 * scan's data runs to the first marker that is not a restart. */
#include "datatypes/series/image-codecs/jpeg-scan-data.h"

#include <string.h>

enum {
  kMarkerStart = 0xFF,
  kStuffedZero = 0x00,
  kArithmeticTemporary = 0x01,
  kStartOfImage = 0xD8,
  kEndOfImage = 0xD9,
  kStartOfScan = 0xDA,
};

static int is_restart(uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

/* Markers without a length: the restarts, the start of the image, the arithmetic coder's TEM;
 * and 0x00, which after 0xFF outside a scan is no marker and is passed over. */
static int stands_alone(uint8_t code) {
  return is_restart(code) || code == kStartOfImage || code == kArithmeticTemporary || code == kStuffedZero;
}

/* The length of a scan's data from `at`: up to a marker other than a restart, 0xFF bytes that
 * fill before a code passed over, a stuffed zero and a restart read as data. */
static size_t scan_data_length(const uint8_t* data, size_t size, size_t at) {
  size_t end = at;
  while (end < size) {
    const uint8_t* mark = memchr(data + end, kMarkerStart, size - end);
    if (!mark) return size - at;
    end = (size_t)(mark - data);
    size_t code = end + 1;
    while (code < size && data[code] == kMarkerStart) ++code;
    if (code == size || !(data[code] == kStuffedZero || is_restart(data[code]))) break;
    end = code + 1;
  }
  return end - at;
}

size_t jpeg_scan_data_bytes(const uint8_t* data, size_t size) {
  if (size < 2 || data[0] != kMarkerStart || data[1] != kStartOfImage) return 0;
  size_t total = 0, at = 2;
  while (at + 1 < size) {
    const uint8_t code = data[at + 1];
    if (data[at] != kMarkerStart || code == kMarkerStart) {
      ++at;
      continue;
    }
    at += 2;
    if (code == kEndOfImage) break;
    if (stands_alone(code)) continue;
    if (at + 2 > size) break;
    const size_t length = (size_t)data[at] << 8 | data[at + 1];
    at += length < 2 ? 2 : length;
    if (code == kStartOfScan && at < size) {
      const size_t scan = scan_data_length(data, size, at);
      total += scan;
      at += scan;
    }
  }
  return total;
}
