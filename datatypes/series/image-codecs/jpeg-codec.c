/* jpeg-codec.c: JPEG through libjpeg-turbo. Its errors arrive by longjmp from the error manager,
 * so its calls stay in this C translation unit, with nothing to destroy in the setjmp frames. */
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "datatypes/series/image-codecs/codec-libraries.h"
#include "datatypes/series/image-codecs/pixel-sink.h"

#include <jerror.h> /* after jpeglib.h, which codec-libraries.h brings */

enum { kJpegWorkingMemory = 256 << 20, kJpegQuality = 90 };

typedef struct SilentErrors {
  struct jpeg_error_mgr manager;
  jmp_buf escape;
  int data_ran_out; /* the library asked for bytes past the end and made up the rest */
  int bits_missing; /* a scan's data ended before the bits its blocks needed */
} SilentErrors;

static void escape_on_error(j_common_ptr info) { longjmp(((SilentErrors*)info->err)->escape, 1); }
/* Messages are not shown; the two that say the data ended too soon are noted. */
static void note_the_end(j_common_ptr info, int level) {
  SilentErrors* errors = (SilentErrors*)info->err;
  if (level >= 0) return;
  if (info->err->msg_code == JWRN_JPEG_EOF) errors->data_ran_out = 1;
  if (info->err->msg_code == JWRN_HIT_MARKER) errors->bits_missing = 1;
}

static void silence(SilentErrors* errors) {
  libjpeg.jpeg_std_error(&errors->manager);
  errors->manager.error_exit = escape_on_error;
  errors->manager.emit_message = note_the_end;
  errors->data_ran_out = 0;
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

/* With Huffman codes every block of every component costs at least one bit, so a file holds no
 * more blocks than eight times its bytes. */
static uint64_t most_huffman_blocks(size_t size) { return (uint64_t)size * 8; }

/* Whether the entropy-coded data could hold the frame's blocks. Arithmetic coding has no bound of
 * the kind: its coder learns that a flat area's blocks are all alike and then spends almost
 * nothing on one (one colour over 16384 x 16384, 12.6 million blocks, takes 216 bytes, as it does
 * over 1024 x 1024), so any size is real. What a hostile file can cost is held by the image size
 * limit, the scan budget below, and data that runs out being refused row by row. */
static int data_can_fill(const struct jpeg_decompress_struct* info, size_t size) {
  return info->arith_code || frame_blocks(info) <= most_huffman_blocks(size);
}

/* A scan's header is ten bytes, and a scan whose data is empty (or one end-of-band run) still
 * takes its decoder over every block of its components, so repeated headers would make the work
 * grow with scans x blocks. Together the scans may visit each block of the frame 64 times, or, in
 * a file larger than its frame needs, the blocks Huffman data of its size could hold 64 times:
 * real encoders' scripts visit each block some 5 to 10 times. */
enum { kScanPasses = 64 };

typedef struct ScanBudget {
  struct jpeg_progress_mgr manager;
  int scan;              /* the scan last counted */
  uint64_t blocks_left; /* what the scans not yet started may visit */
} ScanBudget;

/* The progress hook, called before each row of input a scan decodes: a new scan's blocks are
 * taken from the budget before any of them is decoded, and a scan past it refuses the file. */
static void count_scan_blocks(j_common_ptr common) {
  j_decompress_ptr info = (j_decompress_ptr)common;
  ScanBudget* budget = (ScanBudget*)info->progress;
  if (info->input_scan_number == budget->scan) return;
  budget->scan = info->input_scan_number;
  uint64_t blocks = 0;
  for (int c = 0; c < info->comps_in_scan; ++c) blocks += component_blocks(info->cur_comp_info[c]);
  if (blocks > budget->blocks_left) longjmp(((SilentErrors*)info->err)->escape, 1);
  budget->blocks_left -= blocks;
}

static void budget_scans(struct jpeg_decompress_struct* info, ScanBudget* budget, size_t size) {
  budget->manager.progress_monitor = count_scan_blocks;
  budget->scan = 0;
  const uint64_t frame = frame_blocks(info), data = most_huffman_blocks(size);
  budget->blocks_left = kScanPasses * (frame > data ? frame : data);
  info->progress = &budget->manager;
}

/* Whether the data ended before the pixels had it all (the library makes up the rest). Only a
 * single Huffman scan of every component tells the two apart: there a file cut short runs out of
 * bits inside the scan, while one whose blocks are all there and which lacks no more than its
 * end marker decodes whole. Where several scans make the image, or arithmetic coding reads ahead
 * without a word, nothing tells a missing end marker from missing scans or rows: data that runs
 * out refuses the file. */
static int data_cut_short(const struct jpeg_decompress_struct* info, const SilentErrors* errors) {
  if (!errors->data_ran_out) return 0;
  const int one_huffman_scan = !info->progressive_mode && !info->arith_code && info->comps_in_scan == info->num_components;
  return !one_huffman_scan || errors->bits_missing;
}

/* Grey, YCbCr and RGB come straight out as BGRA; CMYK and YCCK (which the library turns into
 * CMYK) are converted here, row by row through one scratch row. EXIF orientation is ignored.
 * A size the sink refuses is refused before any scan is read. A file with several scans is read
 * whole by the start of decompression, so one whose scans overrun their budget or whose data
 * ends too soon is refused before its pixels are allocated. */
int jpeg_decode_pixels(const uint8_t* data, size_t size, PixelSink* sink) {
  struct jpeg_decompress_struct info;
  SilentErrors errors;
  ScanBudget budget;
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
  if (!data_can_fill(&info, size) || !sink->fits(sink->context, info.image_width, info.image_height))
    longjmp(errors.escape, 1);
  budget_scans(&info, &budget, size);
  int ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = ink ? JCS_CMYK : JCS_EXT_BGRA;
  libjpeg.jpeg_start_decompress(&info);
  if (data_cut_short(&info, &errors)) longjmp(errors.escape, 1);
  const JDIMENSION width = info.output_width;
  uint32_t* pixels = sink->allocate(sink->context, width, info.output_height, kEveryPixel);
  if (!pixels) longjmp(errors.escape, 1);
  if (ink && !(scratch = (JSAMPLE*)malloc((size_t)width * 4))) longjmp(errors.escape, 1);
  while (info.output_scanline < info.output_height) {
    /* Data found cut short is refused at once: past its end the library would make up every
     * row left. */
    if (data_cut_short(&info, &errors)) longjmp(errors.escape, 1);
    uint32_t* row = pixels + (size_t)info.output_scanline * width;
    JSAMPROW target = ink ? scratch : (JSAMPROW)row;
    libjpeg.jpeg_read_scanlines(&info, &target, 1);
    if (ink) cmyk_row_to_pixels(scratch, row, width, info.saw_Adobe_marker);
  }
  libjpeg.jpeg_finish_decompress(&info);
  if (data_cut_short(&info, &errors)) longjmp(errors.escape, 1);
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
