/* A small host program of the filter, built against the installed header and
 * library: it imports a package, exports the result back (once into a new
 * global block, once into a file) and imports what it exported. Every block
 * it receives it frees. It exits 0 when everything went as the header says.
 *
 *   host IN.docx OUT.docx
 */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <qmdocx.h>

static int failures = 0;

static void check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "host: %s\n", what);
    ++failures;
  }
}

/* The file's bytes in a new global block, or NULL. */
static QM_HGLOBAL read_package(const char* path) {
  FILE* in = fopen(path, "rb");
  QM_HGLOBAL block = NULL;
  long size;
  if (!in) return NULL;
  if (fseek(in, 0, SEEK_END) == 0 && (size = ftell(in)) > 0 && fseek(in, 0, SEEK_SET) == 0) {
    block = QMGlobalAlloc(QM_GMEM_MOVEABLE, (size_t)size);
    if (block && fread(QMGlobalLock(block), 1, (size_t)size, in) != (size_t)size) {
      QMGlobalUnlock(block);
      QMGlobalFree(block);
      block = NULL;
    } else if (block) {
      QMGlobalUnlock(block);
    }
  }
  fclose(in);
  return block;
}

/* Imports the package in `input` as a host of version 1800; returns the
 * result code and hands over the result block through `result`. */
static unsigned import_package(QM_HGLOBAL input, QM_HANDLE file, QM_HGLOBAL* result) {
  unsigned char slot[QM_RESULT_SLOT_SIZE] = {0};
  unsigned char params[QM_PARAMS_SIZE] = {0};
  unsigned code;
  qm_set_u16(slot, QM_RESULT_SLOT_HOST_VERSION, 1800);
  qm_set_u16(params, QM_PARAMS_HOST_VERSION, 1800);
  qm_set_u32(params, QM_PARAMS_OPTIONS, QM_OPTION_TITLE);
  code = QM_Import(input, file, NULL, slot, params, NULL);
  *result = qm_get_pointer(slot, QM_RESULT_SLOT_RESULT);
  if (code == QM_SUCCESS) {
    QM_HGLOBAL title = qm_get_pointer(params, QM_PARAMS_TITLE);
    check(qm_get_u32(params, QM_PARAMS_PAGE_WIDTH) > 0, "no page width written back");
    if (title) check(QMGlobalFree(title) == NULL, "the title block cannot be freed");
  } else {
    check(*result == NULL, "a failed import left a result in the slot");
  }
  return code;
}

int main(int argc, char** argv) {
  unsigned char info[QM_FILTERINFO_SIZE] = {0};
  QM_HGLOBAL input, document = NULL, package = NULL, again = NULL;
  uint32_t size = 0, file_size = 0;
  const unsigned char* bytes;
  int out;

  if (argc != 3) {
    fprintf(stderr, "usage: host IN.docx OUT.docx\n");
    return 64;
  }
  qm_set_u32(info, QM_FILTERINFO_RECORD_SIZE, sizeof info);
  GetFilterInfo(info);
  check(qm_get_u32(info, QM_FILTERINFO_LOWEST_VERSION) == QM_HOST_VERSION_MIN, "lowest version");
  check(qm_get_u32(info, QM_FILTERINFO_HIGHEST_VERSION) == QM_HOST_VERSION_MAX, "highest version");

  input = read_package(argv[1]);
  check(input != NULL, "cannot read the package");
  if (!input) return 1;
  check(import_package(input, QM_NO_FILE, &document) == QM_SUCCESS, "import failed");
  check(QMGlobalFlags(input) == 0, "the input block was left locked");
  QMGlobalFree(input);
  if (!document) return 1;
  bytes = QMGlobalLock(document);
  check(qm_get_u16(bytes, QM_BLOCK_VERSION) == 1800, "result block version");
  check(qm_get_u16(bytes, QM_BLOCK_TEXT_BLOCK_COUNT) >= 1, "result block without text");
  QMGlobalUnlock(document);

  /* Back to a package in a new global block... */
  check(QM_Export(document, QM_NO_FILE, &package, NULL, &size) == QM_SUCCESS, "export to a block failed");
  check(package != NULL && size > 4 && QMGlobalSize(package) >= size, "no package block");
  if (package) {
    bytes = QMGlobalLock(package);
    check(bytes[0] == 'P' && bytes[1] == 'K', "the package is no zip");
    QMGlobalUnlock(package);
  }
  /* ...and into a file, through its descriptor. */
  out = open(argv[2], O_RDWR | O_CREAT | O_TRUNC, 0644);
  check(out >= 0, "cannot create the output file");
  if (out >= 0) {
    check(QM_Export(document, qm_file_handle(out), NULL, NULL, &file_size) == QM_SUCCESS, "export to a file failed");
    check(file_size > 4, "no package size for the file");
    check(lseek(out, 0, SEEK_CUR) == (off_t)file_size, "the file does not hold the package");
    /* The exported package imports again, this time from the file. */
    check(lseek(out, 0, SEEK_SET) == 0, "cannot rewind the output file");
    check(import_package(NULL, qm_file_handle(out), &again) == QM_SUCCESS, "the exported package does not import");
    close(out);
  }
  QMGlobalFree(again);
  QMGlobalFree(package);

  /* A host block is no package: the import refuses it and leaves nothing. */
  check(import_package(document, QM_NO_FILE, &again) == QM_ERROR_NOT_A_DOCUMENT, "a host block imported");
  QMGlobalFree(document);

  if (failures == 0) printf("host: import, export and import again: package of %u bytes\n", (unsigned)size);
  return failures == 0 ? 0 : 1;
}
