/* jpeg-codec.c: JPEG through libjpeg-turbo. Its errors arrive by longjmp from the error manager,
 * so its calls stay in this C translation unit, with nothing to destroy in the setjmp frames. */
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "datatypes/series/image-codecs/codec-libraries.h"
#include "datatypes/series/image-codecs/jpeg-scan-data.h"
#include "datatypes/series/image-codecs/pixel-sink.h"

#include <jerror.h> /* after jpeglib.h, which codec-libraries.h brings */

enum { kJpegWorkingMemory = 256 << 20, kJpegQuality = 90 };

typedef struct SilentErrors {
  struct jpeg_error_mgr manager;
  jmp_buf escape;
  int data_ran_out;    /* the library asked for bytes past the end and made up the rest */
  int ran_out_in_scan; /* ... while it read a scan's data, not the markers between scans */
  int bits_missing;    /* a Huffman scan's data ended (at a marker or the end) before its blocks' bits */
} SilentErrors;

static void escape_on_error(j_common_ptr info) { longjmp(((SilentErrors*)info->err)->escape, 1); }

/* Whether a decoder is inside a scan's data: the scan's rows of blocks are not all read. */
static int inside_scan(j_common_ptr common) {
  const j_decompress_ptr info = (j_decompress_ptr)common;
  return info->is_decompressor && info->input_iMCU_row < info->total_iMCU_rows;
}

/* Messages are not shown; the two that say the data ended too soon are noted. */
static void note_the_end(j_common_ptr info, int level) {
  SilentErrors* errors = (SilentErrors*)info->err;
  if (level >= 0) return;
  if (info->err->msg_code == JWRN_JPEG_EOF) {
    errors->data_ran_out = 1;
    if (inside_scan(info)) errors->ran_out_in_scan = 1;
  }
  if (info->err->msg_code == JWRN_HIT_MARKER) errors->bits_missing = 1;
}

static void silence(SilentErrors* errors) {
  libjpeg.jpeg_std_error(&errors->manager);
  errors->manager.error_exit = escape_on_error;
  errors->manager.emit_message = note_the_end;
  errors->data_ran_out = 0;
  errors->ran_out_in_scan = 0;
  errors->bits_missing = 0;
}

/* An ink value as the colour it leaves: Adobe writes CMYK inverted (0 full ink). */
static uint32_t ink_channel(uint32_t ink, uint32_t black, int inverted) {
  if (!inverted) {
    ink = 255 - ink;
    black = 255 - black;
  }
  return (ink * black + 127) / 255;
}

static void cmyk_row_to_pixels(const JSAMPLE* cmyk, uint32_t* pixels, JDIMENSION width, int inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
    uint32_t k = cmyk[3];
    pixels[x] = 0xFF000000u | ink_channel(cmyk[0], k, inverted) << 16 | ink_channel(cmyk[1], k, inverted) << 8 |
                ink_channel(cmyk[2], k, inverted);
  }
}

static uint64_t component_blocks(const jpeg_component_info* component) {
  return (uint64_t)component->width_in_blocks * component->height_in_blocks;
}

static uint64_t frame_blocks(const struct jpeg_decompress_struct* info) {
  uint64_t blocks = 0;
  for (int c = 0; c < info->num_components; ++c) blocks += component_blocks(&info->comp_info[c]);
  return blocks;
}

/* The most blocks the scans' data can code. With Huffman codes every block of every component
 * costs at least one bit, so no more than eight times the bytes inside scans (what follows the
 * end marker and the segments between scans count nothing). Arithmetic coding has no bound of
 * the kind: its coder learns that a flat area's blocks are all alike and then spends almost
 * nothing on one (one colour over 16384 x 16384, 12.6 million blocks, takes 216 bytes, as it does
 * over 1024 x 1024), so any frame is real, and its own blocks are all its data can be said to
 * code. What a hostile file can cost is held by the image size limit, the scan budget below, and
 * data that runs out being refused. */
static uint64_t blocks_scans_can_code(const struct jpeg_decompress_struct* info, size_t scan_bytes) {
  return info->arith_code ? frame_blocks(info) : (uint64_t)scan_bytes * 8;
}

/* A scan's header is ten bytes, and a scan whose data is empty (or end-of-band runs) still takes
 * its decoder over every block of its components, so repeated headers would make the work grow
 * with scans x blocks. Together the scans may visit 64 times the blocks their data can code:
 * real encoders' scripts visit each block some 5 to 10 times. */
enum { kScanPasses = 64 };

/* What the progress hook keeps across scans. */
typedef struct ScanWatch {
  struct jpeg_progress_mgr manager;
  int scan;                   /* the scan last counted */
  uint64_t blocks_left;       /* what the scans not yet started may visit */
  unsigned components_read;   /* a bit for each component a sequential scan has brought */
  int every_coefficient_read; /* whether the scans started so far give every component all its coefficients */
} ScanWatch;

/* Whether the scans started so far give every component all its coefficients, so that no further
 * scan could add to a pixel: each component's sequential scan, or a progressive script whose
 * every coefficient has its last bit (the library's table of it lives until the decoding ends). */
static int every_coefficient_read(const struct jpeg_decompress_struct* info, const ScanWatch* watch) {
  if (!info->progressive_mode) return watch->components_read == (1u << info->num_components) - 1;
  for (int c = 0; c < info->num_components; ++c)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (info->coef_bits[c][k] != 0) return 0;
  return 1;
}

/* Whether the data was found cut short, where the library makes up what it lacks: a Huffman scan
 * whose blocks' bits ran out (at the end of the bytes or at a marker), an arithmetic scan whose
 * data ran out (its decoder reads zeros past a scan's end without a word, and its encoder leaves
 * out its last zero bytes, so the end of the bytes there cannot be told from a cut), or bytes
 * that end before the scans gave every coefficient. What is left lacks no more than its end
 * marker and decodes whole. */
static int data_cut_short(const struct jpeg_decompress_struct* info, const ScanWatch* watch) {
  const SilentErrors* errors = (const SilentErrors*)info->err;
  if (errors->bits_missing) return 1;
  if (!errors->data_ran_out) return 0;
  return (info->arith_code && errors->ran_out_in_scan) || !watch->every_coefficient_read;
}

static void refuse_if_cut_short(const struct jpeg_decompress_struct* info, const ScanWatch* watch) {
  if (data_cut_short(info, watch)) longjmp(((SilentErrors*)info->err)->escape, 1);
}

/* Takes a scan's blocks from the budget before any of them is decoded (a scan past it refuses
 * the file) and notes what its components gain. */
static void start_scan(j_decompress_ptr info, ScanWatch* watch) {
  watch->scan = info->input_scan_number;
  uint64_t blocks = 0;
  for (int c = 0; c < info->comps_in_scan; ++c) {
    blocks += component_blocks(info->cur_comp_info[c]);
    watch->components_read |= 1u << info->cur_comp_info[c]->component_index;
  }
  if (blocks > watch->blocks_left) longjmp(((SilentErrors*)info->err)->escape, 1);
  watch->blocks_left -= blocks;
  watch->every_coefficient_read = every_coefficient_read(info, watch);
}

/* The progress hook, called before each row of blocks a scan decodes and each row of pixels read
 * out: a new scan is counted, and data found cut short is refused at once (past it the library
 * would make up every row left). */
static void watch_scans(j_common_ptr common) {
  const j_decompress_ptr info = (j_decompress_ptr)common;
  ScanWatch* watch = (ScanWatch*)info->progress;
  if (info->input_scan_number != watch->scan) start_scan(info, watch);
  refuse_if_cut_short(info, watch);
}

static void watch_the_scans(struct jpeg_decompress_struct* info, ScanWatch* watch, uint64_t codable_blocks) {
  watch->manager.progress_monitor = watch_scans;
  watch->scan = 0;
  watch->blocks_left = kScanPasses * codable_blocks;
  watch->components_read = 0;
  watch->every_coefficient_read = 0;
  info->progress = &watch->manager;
}

/* Grey, YCbCr and RGB come straight out as BGRA; CMYK and YCCK (which the library turns into
 * CMYK) are converted here, row by row through one scratch row. EXIF orientation is ignored.
 * A size the sink refuses, or more blocks than the scans' data can code, is refused before any
 * scan is read. A file with several scans is read whole by the start of decompression, so one
 * whose scans overrun their budget or whose data is cut short is refused before its pixels are
 * allocated. */
int jpeg_decode_pixels(const uint8_t* data, size_t size, PixelSink* sink) {
  struct jpeg_decompress_struct info;
  SilentErrors errors;
  ScanWatch watch;
  JSAMPLE* volatile scratch = NULL;
  info.err = &errors.manager;
  silence(&errors);
  if (setjmp(errors.escape)) {
    free(scratch);
    libjpeg.jpeg_destroy_decompress(&info);
    return kCodecFailed;
  }
  libjpeg.jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
  info.mem->max_memory_to_use = kJpegWorkingMemory;
  libjpeg.jpeg_mem_src(&info, data, (unsigned long)size);
  libjpeg.jpeg_read_header(&info, TRUE);
  const uint64_t codable_blocks = blocks_scans_can_code(&info, jpeg_scan_data_bytes(data, size));
  if (frame_blocks(&info) > codable_blocks || !sink->fits(sink->context, info.image_width, info.image_height))
    longjmp(errors.escape, 1);
  watch_the_scans(&info, &watch, codable_blocks);
  int ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = ink ? JCS_CMYK : JCS_EXT_BGRA;
  libjpeg.jpeg_start_decompress(&info);
  refuse_if_cut_short(&info, &watch);
  const JDIMENSION width = info.output_width;
  uint32_t* pixels = sink->allocate(sink->context, width, info.output_height, kEveryPixel);
  if (!pixels) longjmp(errors.escape, 1);
  if (ink && !(scratch = (JSAMPLE*)malloc((size_t)width * 4))) longjmp(errors.escape, 1);
  while (info.output_scanline < info.output_height) {
    uint32_t* row = pixels + (size_t)info.output_scanline * width;
    JSAMPROW target = ink ? scratch : (JSAMPROW)row;
    libjpeg.jpeg_read_scanlines(&info, &target, 1);
    if (ink) cmyk_row_to_pixels(scratch, row, width, info.saw_Adobe_marker);
  }
  libjpeg.jpeg_finish_decompress(&info);
  refuse_if_cut_short(&info, &watch);
  free(scratch);
  libjpeg.jpeg_destroy_decompress(&info);
  return kCodecDone;
}

/* Quality 90, 4:2:0 (the library's default sampling), no alpha. */
int jpeg_encode_pixels(const uint32_t* pixels, int64_t width, int64_t height, EncodedBytes* out) {
  struct jpeg_compress_struct info;
  SilentErrors errors;
  /* The library grows the buffer through the address it is given, so the variable lives in
   * memory and holds the current buffer when an error escapes. */
  unsigned char* written = NULL;
  unsigned long length = 0;
  info.err = &errors.manager;
  silence(&errors);
  if (setjmp(errors.escape)) {
    libjpeg.jpeg_destroy_compress(&info);
    free(written);
    return kCodecFailed;
  }
  libjpeg.jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
  libjpeg.jpeg_mem_dest(&info, &written, &length);
  info.image_width = (JDIMENSION)width;
  info.image_height = (JDIMENSION)height;
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRA;
  libjpeg.jpeg_set_defaults(&info);
  libjpeg.jpeg_set_quality(&info, kJpegQuality, TRUE);
  libjpeg.jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = (JSAMPROW)(pixels + (size_t)info.next_scanline * (size_t)width);
    libjpeg.jpeg_write_scanlines(&info, &row, 1);
  }
  libjpeg.jpeg_finish_compress(&info);
  int appended = encoded_bytes_append(out, written, length);
  libjpeg.jpeg_destroy_compress(&info);
  free(written);
  return appended ? kCodecDone : kCodecFailed;
}
