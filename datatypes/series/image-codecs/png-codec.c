/* png-codec.c: PNG through libpng. libpng reports errors by longjmp, so its calls stay in this C
 * translation unit: the setjmp frames below hold nothing that needs destroying, and the caller
 * sees only a status. */
#include <stdlib.h>
#include <string.h>

#include "datatypes/series/image-codecs/codec-libraries.h"
#include "datatypes/series/image-codecs/pixel-sink.h"

enum { kPngChunkCap = 8 << 20, kPngMaxSide = 65535 };

typedef struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
  int last_row; /* the last row of the last pass is being read */
} MemoryReader;

static void read_from_memory(png_structp png, png_bytep into, size_t n) {
  MemoryReader* reader = (MemoryReader*)libpng.png_get_io_ptr(png);
  if (n > reader->size - reader->at) libpng.png_error(png, "read past the data");
  memcpy(into, reader->data + reader->at, n);
  reader->at += n;
}

/* The buffer libpng's errors jump back to (what its png_jmpbuf names). */
static jmp_buf* escape_buffer(png_structp png) { return libpng.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)); }

static void silent_error(png_structp png, png_const_charp message) {
  (void)message;
  libpng.png_longjmp(png, 1);
}

static void silent_warning(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

/* A chunk name's ancillary bit: the case bit of its first letter. */
enum { kPngAncillaryBit = 0x20000000 };

/* Reading, a complaint about an ancillary chunk (a colour profile libpng finds wrong, say) is a
 * warning and the chunk is ignored; one while a critical chunk is read is an error, so the
 * image is whole or refused. Once the last row is read, complaints about what follows it (more
 * compressed data than the rows take, bytes past the end of the deflate stream) are warnings:
 * the pixels are all there, and a last row the data leaves short is still an error. */
static void reading_warning(png_structp png, png_const_charp message) {
  const MemoryReader* reader = (const MemoryReader*)libpng.png_get_io_ptr(png);
  if (!(libpng.png_get_io_chunk_type(png) & kPngAncillaryBit) && !reader->last_row) libpng.png_error(png, message);
}

/* Reads every row of every pass (with interlace handling each pass visits every row), noting
 * the last. */
static void read_rows(png_structp png, MemoryReader* reader, int passes, uint32_t* pixels, png_uint_32 width,
                      png_uint_32 height) {
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) {
      reader->last_row = pass == passes - 1 && y == height - 1;
      libpng.png_read_row(png, (png_bytep)(pixels + (size_t)y * width), NULL);
    }
}

/* Grey to RGB, tRNS expanded, 16-bit samples to their high byte, opaque alpha added where the
 * file has none, BGRA in memory; gamma is ignored. Palette images come out as one index a byte
 * instead, which colours_from_palette turns into pixels. Answers the number of passes. */
static int set_plain_transforms(png_structp png, int indexed) {
  if (indexed) {
    libpng.png_set_packing(png);
  } else {
    libpng.png_set_expand(png);
    libpng.png_set_strip_16(png);
    libpng.png_set_gray_to_rgb(png);
    libpng.png_set_bgr(png);
    libpng.png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  return libpng.png_set_interlace_handling(png);
}

/* The indexes, one a byte at the start of each row of pixels, turned into the palette's colours
 * with the tRNS alpha, from each row's end so no index is overwritten before it is read. An
 * index past the palette's end names no colour (libpng would make it black): 0 then. */
static int colours_from_palette(png_structp png, png_infop info, uint32_t* pixels, png_uint_32 width,
                                png_uint_32 height) {
  png_colorp palette = NULL;
  int entries = 0;
  png_bytep alpha = NULL;
  int alphas = 0;
  libpng.png_get_PLTE(png, info, &palette, &entries);
  if (!libpng.png_get_tRNS(png, info, &alpha, &alphas, NULL)) alphas = 0;
  uint32_t colours[256];
  for (int i = 0; i < entries; ++i)
    colours[i] = (uint32_t)(i < alphas ? alpha[i] : 0xFF) << 24 | (uint32_t)palette[i].red << 16 |
                 (uint32_t)palette[i].green << 8 | palette[i].blue;
  for (png_uint_32 y = 0; y < height; ++y) {
    uint32_t* row = pixels + (size_t)y * width;
    const uint8_t* indexes = (const uint8_t*)row;
    for (png_uint_32 x = width; x-- > 0;) {
      const uint8_t index = indexes[x];
      if (index >= entries) return 0;
      row[x] = colours[index];
    }
  }
  return 1;
}

int png_decode_pixels(const uint8_t* data, size_t size, PixelSink* sink) {
  MemoryReader reader = {data, size, 0, 0};
  png_structp png = libpng.png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, silent_error, reading_warning);
  if (!png) return kCodecFailed;
  png_infop info = libpng.png_create_info_struct(png);
  if (!info || setjmp(*escape_buffer(png))) {
    libpng.png_destroy_read_struct(&png, info ? &info : NULL, NULL);
    return kCodecFailed;
  }
  /* Benign errors come to the warning handler, which keeps those of critical chunks errors. */
  libpng.png_set_benign_errors(png, 1);
  /* The pixels need no ancillary chunk but tRNS: the others (profiles, gamma, text) are skipped
   * unread, so none costs memory or inflating. */
  libpng.png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, NULL, -1);
  libpng.png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
  libpng.png_set_chunk_malloc_max(png, kPngChunkCap);
  libpng.png_set_read_fn(png, &reader, read_from_memory);
  libpng.png_read_info(png, info);
  png_uint_32 width = libpng.png_get_image_width(png, info), height = libpng.png_get_image_height(png, info);
  uint32_t* pixels = sink->allocate(sink->context, width, height, kEveryPixel);
  if (!pixels) libpng.png_error(png, "size refused");
  const int indexed = libpng.png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  const int passes = set_plain_transforms(png, indexed);
  libpng.png_read_update_info(png, info);
  if (libpng.png_get_rowbytes(png, info) != (size_t)width * (indexed ? 1 : 4)) libpng.png_error(png, "unexpected row layout");
  read_rows(png, &reader, passes, pixels, width, height);
  if (indexed && !colours_from_palette(png, info, pixels, width, height)) libpng.png_error(png, "index past the palette");
  libpng.png_destroy_read_struct(&png, &info, NULL);
  return kCodecDone;
}

static void write_to_bytes(png_structp png, png_bytep data, size_t n) {
  if (!encoded_bytes_append((EncodedBytes*)libpng.png_get_io_ptr(png), data, n)) libpng.png_error(png, "no memory");
}

static void flush_nothing(png_structp png) { (void)png; }

int png_encode_pixels(const uint32_t* pixels, int64_t width, int64_t height, EncodedBytes* out) {
  png_structp png = libpng.png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, silent_error, silent_warning);
  if (!png) return kCodecFailed;
  png_infop info = libpng.png_create_info_struct(png);
  if (!info || setjmp(*escape_buffer(png))) {
    libpng.png_destroy_write_struct(&png, info ? &info : NULL);
    return kCodecFailed;
  }
  libpng.png_set_write_fn(png, out, write_to_bytes, flush_nothing);
  libpng.png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  libpng.png_write_info(png, info);
  libpng.png_set_bgr(png);
  for (int64_t y = 0; y < height; ++y) libpng.png_write_row(png, (png_const_bytep)(pixels + y * width));
  libpng.png_write_end(png, info);
  libpng.png_destroy_write_struct(&png, &info);
  return kCodecDone;
}
