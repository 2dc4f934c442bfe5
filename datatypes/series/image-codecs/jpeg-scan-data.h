/* jpeg-scan-data.h: how many bytes of a JPEG can carry its blocks. */
#ifndef QEL_JPEG_SCAN_DATA_H
#define QEL_JPEG_SCAN_DATA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The bytes of entropy-coded data after the scan headers, restart markers included, up to the
 * end marker: what follows the end marker, the headers and the segments between scans (comments,
 * tables, application data) hold no blocks. 0 when the bytes do not start as a JPEG. */
size_t jpeg_scan_data_bytes(const uint8_t* data, size_t size);

#ifdef __cplusplus
}
#endif

#endif
