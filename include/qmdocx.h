/*
 * qmdocx.h: the interface of the qmdocx document filter.
 *
 * The filter converts Office Open XML WordprocessingML packages (DOCX) into
 * the host word processor's host document block and back. A host loads the
 * library (libqmdocx.so on Linux, qmdocx.dll on 64-bit Windows) and calls
 * three functions: GetFilterInfo, QM_Import and QM_Export. This header is
 * the contract between them; it is plain C99, usable from C++, and needs
 * nothing but the C library.
 *
 * Conventions
 * - Every record the host and the filter exchange is a run of bytes in a
 *   fixed layout: little-endian numbers, no alignment gaps, pointers and
 *   handles 8 bytes wide. The layouts are given below as sizes and offsets;
 *   read and write the fields with the qm_get_* and qm_set_* accessors (or
 *   your own), never through a C struct, whose padding would not match.
 * - Wide strings are NUL-terminated UTF-16, one uint16_t per code unit.
 * - Lengths on pages are twips (1/1440 inch). Colours are 0x00BBGGRR.
 * - The functions may be called from several threads at once, each call
 *   with its own blocks and records.
 * - Every input is treated as untrusted: a damaged package or host block
 *   gives a result code, never a crash, and nothing of the host's is
 *   touched then but what the description of the call says.
 *
 * Global blocks and files
 * The filter exchanges documents in "global blocks": movable memory named by
 * a handle (QM_HGLOBAL), which is locked to get the address of its bytes.
 * - On Windows these are the system's own: the host passes blocks from
 *   GlobalAlloc and frees what it owns with GlobalFree; a file QM_HANDLE is
 *   a file handle from CreateFile, and QM_NO_FILE is INVALID_HANDLE_VALUE.
 * - On Linux the library provides them: QMGlobalAlloc and its companions
 *   below, with the same meaning as their Windows namesakes. A handle is an
 *   opaque value from the library's table, not an address; every block the
 *   filter receives or returns must come from these functions. A file
 *   QM_HANDLE is a POSIX descriptor cast to a pointer (qm_file_handle), and
 *   QM_NO_FILE is -1 cast the same way.
 */
#ifndef QMDOCX_H
#define QMDOCX_H

#include <stddef.h>
#include <stdint.h>

#if UINTPTR_MAX != 0xFFFFFFFFFFFFFFFFu
#error "qmdocx is a 64-bit library: its records hold 8-byte pointers"
#endif

/*
 * QMDOCX_API marks the exported functions. The library's own sources are
 * compiled with QMDOCX_BUILDING defined; a host defines nothing.
 */
#if defined(_WIN32)
#if defined(QMDOCX_BUILDING)
#define QMDOCX_API __declspec(dllexport)
#else
#define QMDOCX_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define QMDOCX_API __attribute__((visibility("default")))
#else
#define QMDOCX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A global block (HGLOBAL on Windows) and a file (HANDLE on Windows). */
typedef void* QM_HGLOBAL;
typedef void* QM_HANDLE;

/* "No file": INVALID_HANDLE_VALUE on Windows, descriptor -1 on Linux. */
#define QM_NO_FILE ((QM_HANDLE)(intptr_t)-1)

/* ------------------------------------------------------------------------
 * Result codes
 *
 * QM_Import and QM_Export return one of these in a uint16_t. Nothing else is
 * ever returned: every failure inside a call, a processor fault included
 * where the platform allows it, ends as one of these codes.
 * ------------------------------------------------------------------------ */
enum {
  /* The conversion ran to its end. */
  QM_SUCCESS = 0,
  /* The input is no usable document. Import: empty input, an OLE compound
   * file (a binary document), no zip, no "[Content_Types].xml", no main
   * document, a main document without w:document or w:body. Export: no
   * host document block, one too short or without text blocks, a text
   * block without runs, formats or paragraphs. */
  QM_ERROR_NOT_A_DOCUMENT = 1,
  /* Malformed content: an XML part that does not parse (any document type
   * declaration, a start tag with more than 512 attributes, elements nested
   * deeper than 256, an attribute value of about 10 MB, ...); malformed
   * host section records on export. */
  QM_ERROR_MALFORMED = 2,
  /* Memory ran out, or the exported package came out empty. */
  QM_ERROR_OUT_OF_MEMORY = 3,
  /* No input was given, a file read failed or was short, or a zip entry
   * could not be extracted (damaged data, an unsupported method, a CRC
   * mismatch, an encrypted entry). */
  QM_ERROR_READ = 4,
  /* Export: no file and no writable result slot, or a file write failed. */
  QM_ERROR_WRITE = 5,
  /* An internal failure or inconsistent data: inconsistent host records,
   * a document beyond the host block's limits (more than 65535 sections, a
   * table that cannot be cut into text blocks), a fault inside the call. */
  QM_ERROR_INTERNAL = 9,
  /* Unsupported host version (see QM_HOST_VERSION_MIN/MAX). */
  QM_ERROR_HOST_VERSION = 10
};

/* ------------------------------------------------------------------------
 * Host versions
 *
 * A host names its version (the version of the host document blocks it
 * reads and writes) in the result slot and in FILTER_PARAMS. The import
 * takes a version above QM_HOST_VERSION_MAX as QM_HOST_VERSION_MAX and
 * refuses one below QM_HOST_VERSION_MIN with QM_ERROR_HOST_VERSION; the
 * export refuses a block whose version lies outside the range. What the
 * result block holds grows with the version, in steps at 1500, 1600, 1700
 * and 1800 (column breaks and page borders from 1500, merged cells kept as
 * cells and vertically merged rows joined from 1700, ...).
 * ------------------------------------------------------------------------ */
#define QM_HOST_VERSION_MIN 1400
#define QM_HOST_VERSION_MAX 1800

/* ------------------------------------------------------------------------
 * FILTERINFO: what the filter accepts, filled by GetFilterInfo.
 *
 * 56 bytes. The host sets the u32 at offset 0 to the size of its record;
 * the filter writes at most that many bytes (and at most 56).
 * ------------------------------------------------------------------------ */
#define QM_FILTERINFO_SIZE 56
#define QM_FILTERINFO_RECORD_SIZE 0    /* u32: in, the host's size; out, the bytes written */
#define QM_FILTERINFO_LOWEST_VERSION 4 /* u32: QM_HOST_VERSION_MIN */
#define QM_FILTERINFO_HIGHEST_VERSION 8 /* u32: QM_HOST_VERSION_MAX */
/* Offsets 12 (u32 1), 16 (u16 4), 18 (u16 0), 20 (u16 31), 22 (u16 161) and
 * 24 (u16 300) hold the filter's fixed description values; bytes 26 to 55
 * are 0. */

/* ------------------------------------------------------------------------
 * FILTER_PARAMS: the host's parameter record, given to both calls.
 *
 * 342 bytes owned by the host; the whole record must be readable (export)
 * or writable (import), else the filter ignores it. Bytes not listed here
 * are neither read nor written. "in" is read by the filter, "out" written
 * by the import.
 * ------------------------------------------------------------------------ */
#define QM_PARAMS_SIZE 342
/* u16 in, import: the host version; it replaces the result slot's. */
#define QM_PARAMS_HOST_VERSION 0
/* const uint16_t* in, import: the folder against which relative links of
 * the document are resolved; may be NULL. */
#define QM_PARAMS_BASE_FOLDER 4
/* const uint16_t* in, may be NULL. Import: the hyperlink base, first choice
 * over the document's own. Export: the document's path, against which
 * hyperlink targets are made relative; NULL or empty takes the document's
 * own. */
#define QM_PARAMS_HYPERLINK_BASE 12
/* u32 page width and height; i16 margins. Out from the import (the first
 * section's page); in for the export, where a width or height of 0 and a
 * negative margin take the document's own value. */
#define QM_PARAMS_PAGE_WIDTH 20
#define QM_PARAMS_PAGE_HEIGHT 24
#define QM_PARAMS_LEFT_MARGIN 28
#define QM_PARAMS_TOP_MARGIN 30
#define QM_PARAMS_RIGHT_MARGIN 32
#define QM_PARAMS_BOTTOM_MARGIN 34
/* QM_HGLOBAL, with QM_OPTION_TITLE only: a global block holding the title,
 * NUL-terminated UTF-16. Import (out): a block already there is freed
 * (unless it is no valid handle) and replaced by a new one that the host
 * owns and frees, or by NULL when the document has no title. Export (in):
 * read when not NULL and larger than 2 bytes; never freed. */
#define QM_PARAMS_TITLE 36
/* u32 page background colour, QM_NO_BACKGROUND for none. Out from the
 * import; in for the export, where QM_NO_BACKGROUND takes the document's. */
#define QM_PARAMS_BACKGROUND 44
/* u32 out: written as 0 by the import. */
#define QM_PARAMS_CLEARED 48
/* u32 in: option bits, QM_OPTION_*. */
#define QM_PARAMS_OPTIONS 194
/* const uint16_t* in, import: the document's own path; its folder is the
 * last choice of the hyperlink base. May be NULL. */
#define QM_PARAMS_DOCUMENT_PATH 210
/* Window handle in, import: the host's window, kept when the platform
 * accepts it as a window. On Linux there is no window system and it is
 * never used. */
#define QM_PARAMS_HOST_WINDOW 260
/* const uint16_t* in, import with QM_OPTION_FIELD_KEYWORDS: the field types
 * the host keeps, as NUL-terminated keywords back to back ("DATE\0REF\0")
 * ended by an empty string; NULL keeps every type but PAGE, SYMBOL, EMBED,
 * INCLUDEPICTURE and HYPERLINK. */
#define QM_PARAMS_FIELD_KEYWORDS 314

#define QM_NO_BACKGROUND 0x80000000u

/* Option bits at QM_PARAMS_OPTIONS. No other bit is read. */
/* Exchange the document title through QM_PARAMS_TITLE (both calls). */
#define QM_OPTION_TITLE 0x80u
/* Import: a HYPERLINK field becomes a link mark. */
#define QM_OPTION_HYPERLINK_FIELDS 0x400u
/* Import: embedded OLE objects are left out (their pictures stay). */
#define QM_OPTION_NO_EMBEDDED_OBJECTS 0x10000u
/* Import: the fields the host keeps (QM_PARAMS_FIELD_KEYWORDS) become field
 * marks with their keyword and arguments, form fields with their
 * properties; without it every field gives its result text. */
#define QM_OPTION_FIELD_KEYWORDS 0x80000u

/* ------------------------------------------------------------------------
 * IMPORT_RESULT_SLOT: the import's in/out slot, 8 bytes owned by the host.
 *
 * In: the host version in the u16 at offset 0 (the rest is not read). Out:
 * the 8 bytes hold the handle of the result block; they are cleared as soon
 * as the version has been read, so they hold NULL after any failure.
 * ------------------------------------------------------------------------ */
#define QM_RESULT_SLOT_SIZE 8
#define QM_RESULT_SLOT_HOST_VERSION 0 /* u16 in */
#define QM_RESULT_SLOT_RESULT 0       /* QM_HGLOBAL out */

/* ------------------------------------------------------------------------
 * The host document block
 *
 * The host's own exchange format for a whole document (its text blocks with
 * their formats, tables, objects and marks, the document information with
 * the styles, and the page formats with the headers and footers). It begins
 * with a 14-byte header whose u16 at offset 0 is the block's version (one of
 * the host versions) and whose u16 at offset 2 is the number of text blocks
 * of the main story. `qmhost dump FILE` lists a block field by field.
 * ------------------------------------------------------------------------ */
#define QM_BLOCK_VERSION 0         /* u16 */
#define QM_BLOCK_TEXT_BLOCK_COUNT 2 /* u16 */

/* ------------------------------------------------------------------------
 * The functions
 * ------------------------------------------------------------------------ */

/*
 * Fills the host's FILTERINFO record. `info` points at the record, whose
 * first u32 the host has set to its size: below 4 nothing is written, above
 * 56 the record is taken as 56 bytes. An unreadable or unwritable record is
 * left untouched. Nothing is allocated.
 */
QMDOCX_API void GetFilterInfo(void* info);

/*
 * Converts one DOCX package into one host document block.
 *
 * input   the package in a global block, or NULL. Borrowed: never freed or
 *         changed.
 * file    when input is NULL: an open file positioned at the package's first
 *         byte (read from there to its end; the position moves), or
 *         QM_NO_FILE.
 * memory  when input is NULL and file is QM_NO_FILE: the package in memory.
 *         The filter takes the package to run from the pointer to the end
 *         of the readable memory region that holds it, so the buffer's
 *         readable memory must end exactly where the package ends; a global
 *         block or a file is the better choice. At most 4 GiB.
 * slot    IMPORT_RESULT_SLOT, required: the host version in, the handle of
 *         the result block out. The host owns the result block and frees it
 *         (QMGlobalFree on Linux, GlobalFree on Windows).
 * params  FILTER_PARAMS, or NULL. Read at the start (version, paths,
 *         options, field keywords); after a successful import the page
 *         size, margins, background and, with QM_OPTION_TITLE, the title are
 *         written back.
 * reserved  pass NULL; it is never read.
 *
 * Returns a result code. On failure the slot holds NULL and nothing is left
 * allocated.
 */
QMDOCX_API uint16_t QM_Import(QM_HGLOBAL input, QM_HANDLE file, void* memory, void* slot, void* params,
                              void* reserved);

/*
 * Converts one host document block into one DOCX package.
 *
 * document  the host document block in a global block. Borrowed: never
 *           freed or changed.
 * file      an open, writable file, or QM_NO_FILE. With a file the package
 *           is written at the file's current position and the file is cut
 *           there first; nothing is written before the whole package has
 *           been built, so a failed call leaves the file as it was.
 * result    without a file: receives the handle of a new global block that
 *           holds the package; the host owns it and frees it. May be NULL
 *           when a file is given.
 * params    FILTER_PARAMS, or NULL: page size, margins, background and
 *           (with QM_OPTION_TITLE) title in place of the document's, the
 *           document path for relative hyperlinks. Only read.
 * size      NULL, or receives the package size in bytes when the call
 *           succeeds.
 *
 * Returns a result code. A failed call leaves *result and *size unchanged.
 */
QMDOCX_API uint16_t QM_Export(QM_HGLOBAL document, QM_HANDLE file, QM_HGLOBAL* result, void* params,
                              uint32_t* size);

#if !defined(_WIN32)
/*
 * Global blocks for hosts on Linux, with the meaning of their Windows
 * namesakes. Every function accepts any value as a handle: one that is not
 * a live block of the table is answered as invalid.
 */

/* Flags of QMGlobalAlloc, and the answer of QMGlobalFlags for an invalid
 * handle. */
#define QM_GMEM_MOVEABLE 0x0002u
#define QM_GMEM_ZEROINIT 0x0040u
#define QM_GMEM_INVALID_HANDLE 0x8000u

/* A new block of `bytes` bytes (0 is allowed), zero-filled with
 * QM_GMEM_ZEROINIT; NULL when memory runs out. */
QMDOCX_API QM_HGLOBAL QMGlobalAlloc(unsigned flags, size_t bytes);
/* Locks the block and returns its first byte (NULL for an invalid handle or
 * an empty block); each lock raises the lock count. */
QMDOCX_API void* QMGlobalLock(QM_HGLOBAL block);
/* Lowers the lock count; returns non-zero while the block stays locked. */
QMDOCX_API int QMGlobalUnlock(QM_HGLOBAL block);
/* The block's size in bytes; 0 for an invalid handle. */
QMDOCX_API size_t QMGlobalSize(QM_HGLOBAL block);
/* QM_GMEM_INVALID_HANDLE for an invalid handle, else the lock count. */
QMDOCX_API unsigned QMGlobalFlags(QM_HGLOBAL block);
/* Frees the block; NULL on success, the handle itself when it is invalid. */
QMDOCX_API QM_HGLOBAL QMGlobalFree(QM_HGLOBAL block);

/* The file QM_HANDLE of a POSIX descriptor. */
static inline QM_HANDLE qm_file_handle(int descriptor) { return (QM_HANDLE)(intptr_t)descriptor; }
#endif

/* ------------------------------------------------------------------------
 * Accessors of the records' fields: little-endian at a byte offset.
 * ------------------------------------------------------------------------ */
static inline uint16_t qm_get_u16(const void* record, size_t offset) {
  const unsigned char* p = (const unsigned char*)record + offset;
  return (uint16_t)(p[0] | (p[1] << 8));
}
static inline int16_t qm_get_i16(const void* record, size_t offset) {
  const uint16_t v = qm_get_u16(record, offset);
  return (int16_t)(v < 0x8000u ? (int)v : (int)v - 0x10000);
}
static inline uint32_t qm_get_u32(const void* record, size_t offset) {
  const unsigned char* p = (const unsigned char*)record + offset;
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline void* qm_get_pointer(const void* record, size_t offset) {
  const uint64_t v = (uint64_t)qm_get_u32(record, offset) | ((uint64_t)qm_get_u32(record, offset + 4) << 32);
  return (void*)(uintptr_t)v;
}
static inline void qm_set_u16(void* record, size_t offset, uint16_t value) {
  unsigned char* p = (unsigned char*)record + offset;
  p[0] = (unsigned char)(value & 0xFFu);
  p[1] = (unsigned char)(value >> 8);
}
static inline void qm_set_i16(void* record, size_t offset, int16_t value) {
  qm_set_u16(record, offset, (uint16_t)value);
}
static inline void qm_set_u32(void* record, size_t offset, uint32_t value) {
  unsigned char* p = (unsigned char*)record + offset;
  p[0] = (unsigned char)(value & 0xFFu);
  p[1] = (unsigned char)((value >> 8) & 0xFFu);
  p[2] = (unsigned char)((value >> 16) & 0xFFu);
  p[3] = (unsigned char)(value >> 24);
}
static inline void qm_set_pointer(void* record, size_t offset, const void* value) {
  const uint64_t v = (uint64_t)(uintptr_t)value;
  qm_set_u32(record, offset, (uint32_t)(v & 0xFFFFFFFFu));
  qm_set_u32(record, offset + 4, (uint32_t)(v >> 32));
}

#ifdef __cplusplus
}
#endif

#endif /* QMDOCX_H */
