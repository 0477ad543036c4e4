/* The plain program that the whole `sorvane-cli scan` is measured against:
 * it reads the fullflash and the detect file whole, parses the detect file,
 * converts each element's hex, makes one pass over the image that looks up
 * the 8 bytes at every offset in a hash table, and prints what scan prints
 * (row, label, found; then the status line) in one write. Elements of fewer
 * than 8 bytes go by memmem. Labels are printed as they stand.
 *
 *   scan_baseline FULLFLASH DETECTFILE
 *
 * What keeps the one pass plain but not slower than it need be:
 * - an element listed more than once (the same bytes) is searched once; its
 *   copies hang off the first and take its offset at the end;
 * - each distinct element looks up 8 of its bytes (not all 0x00 or 0xFF)
 *   that no other element has chosen, where it has such, so that animation
 *   frames that begin alike get keys of their own;
 * - an element leaves its key's chain once found, and a hit walks only the
 *   elements still looked for; a key with none left leaves the filter, so
 *   that the offsets that hold it (it may be a common one) stop there.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef struct {
  int row;
  const char* label;
  size_t labelLength;
  unsigned char* bytes;
  size_t length;
  size_t anchor; /* where the looked-up 8 bytes lie in the pattern */
  int64_t found;
  int next;  /* the next element still looked for with the same key, or -1 */
  int first; /* the element of the same bytes listed first (itself if none) */
} Element;

static unsigned char* readWhole(const char* path, size_t* size) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return NULL;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return NULL;
  }
  size_t total = (size_t)st.st_size;
  unsigned char* data = malloc(total + 1);
  size_t got = 0;
  while (data != NULL && got < total) {
    ssize_t n = read(fd, data + got, total - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd);
  *size = got;
  return data;
}

static int digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

static uint64_t load8(const unsigned char* p) {
  uint64_t w;
  memcpy(&w, p, 8);
  return w;
}

static int flat(uint64_t w) { return ((w ^ (w << 1)) & 0xFEFEFEFEFEFEFEFEULL) == 0; }

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: scan_baseline FULLFLASH DETECTFILE\n");
    return 2;
  }
  size_t imageSize = 0, detectSize = 0;
  unsigned char* image = readWhole(argv[1], &imageSize);
  unsigned char* detect = readWhole(argv[2], &detectSize);
  if (image == NULL || detect == NULL) {
    fprintf(stderr, "scan_baseline: cannot read the files\n");
    return 1;
  }

  /* One quoted field a line: "[group]", or "{label}", "HEX", "width". */
  size_t capacity = 1024, count = 0;
  Element* elements = malloc(capacity * sizeof(Element));
  int row = 0, field = 0;
  size_t at = 0;
  while (at < detectSize) {
    size_t end = at;
    while (end < detectSize && detect[end] != '\n') ++end;
    size_t b = at, e = end;
    if (e > b && detect[e - 1] == '\r') --e;
    if (e > b && detect[b] == '"') ++b;
    if (e > b && detect[e - 1] == '"') --e;
    at = end + 1;
    if (e == b && field == 0) continue;
    if (field == 0 && detect[b] == '[') {
      ++row;
    } else if (field == 0 && detect[b] == '{') {
      if (count == capacity) elements = realloc(elements, (capacity *= 2) * sizeof(Element));
      Element* el = &elements[count];
      el->row = ++row;
      el->label = (const char*)detect + b + 1;
      el->labelLength = e - b >= 2 ? e - b - 2 : 0;
      field = 1;
    } else if (field == 1) {
      Element* el = &elements[count];
      el->length = (e - b) / 2;
      el->bytes = malloc(el->length + 1);
      for (size_t i = 0; i < el->length; ++i) {
        el->bytes[i] = (unsigned char)(digit(detect[b + 2 * i]) << 4 | digit(detect[b + 2 * i + 1]));
      }
      el->found = -1;
      el->next = -1;
      el->anchor = 0;
      field = 2;
    } else {
      ++count;
      field = 0;
    }
  }

  /* Elements of the same bytes: a table of the first of each, by a hash of
   * the whole pattern. */
  unsigned bits = 4;
  while (((size_t)1 << bits) < count * 2) ++bits;
  size_t slots = (size_t)1 << bits;
  int* firsts = malloc(slots * sizeof(int));
  for (size_t s = 0; s < slots; ++s) firsts[s] = -1;
  for (size_t i = 0; i < count; ++i) {
    Element* el = &elements[i];
    el->first = (int)i;
    uint64_t h = 1469598103934665603ULL;
    for (size_t b = 0; b < el->length; ++b) h = (h ^ el->bytes[b]) * 1099511628211ULL;
    size_t s = (size_t)((h * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    while (firsts[s] >= 0) {
      const Element* other = &elements[firsts[s]];
      if (other->length == el->length && memcmp(other->bytes, el->bytes, el->length) == 0) break;
      s = (s + 1) & (slots - 1);
    }
    if (firsts[s] >= 0) {
      el->first = firsts[s];
    } else {
      firsts[s] = (int)i;
    }
  }

  /* The key of an element: the first 8 of its bytes, not all 0x00 or 0xFF,
   * that no other element uses yet; else the first 8 not all 0x00 or 0xFF. */
  uint64_t* keys = calloc(slots, sizeof(uint64_t));
  int* heads = malloc(slots * sizeof(int));
  char* used = calloc(slots, 1);
  for (size_t s = 0; s < slots; ++s) heads[s] = -1;
  /* A bit per hash value of 16 bits in front of the table: most offsets
   * stop there. */
  uint64_t* filter = calloc(1024, sizeof(uint64_t));
  unsigned* users = calloc(65536, sizeof(unsigned)); /* keys in use of each filter bit */
  size_t remaining = 0;
  for (size_t i = 0; i < count; ++i) {
    Element* el = &elements[i];
    if (el->first != (int)i) continue;
    if (el->length < 8) {
      if (el->length > 0) {
        const unsigned char* hit = memmem(image, imageSize, el->bytes, el->length);
        if (hit != NULL) el->found = hit - image;
      }
      continue;
    }
    size_t fallback = 0;
    while (fallback + 8 < el->length && flat(load8(el->bytes + fallback))) ++fallback;
    size_t k = fallback, s = 0;
    for (;; ++k) {
      if (k + 8 > el->length) {
        k = fallback;
        break;
      }
      const uint64_t key = load8(el->bytes + k);
      if (flat(key)) continue;
      s = (size_t)((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
      while (used[s] && keys[s] != key) s = (s + 1) & (slots - 1);
      if (!used[s]) break;
    }
    el->anchor = k;
    const uint64_t key = load8(el->bytes + k);
    s = (size_t)((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    while (used[s] && keys[s] != key) s = (s + 1) & (slots - 1);
    if (!used[s]) {
      const uint64_t bit = (key * 0x9E3779B97F4A7C15ULL) >> 48;
      filter[bit >> 6] |= (uint64_t)1 << (bit & 63);
      ++users[bit];
    }
    used[s] = 1;
    keys[s] = key;
    el->next = heads[s];
    heads[s] = (int)i;
    ++remaining;
  }

  for (size_t o = 0; remaining > 0 && o + 8 <= imageSize; ++o) {
    uint64_t key = load8(image + o);
    const uint64_t hash = key * 0x9E3779B97F4A7C15ULL;
    if (((filter[hash >> 54] >> ((hash >> 48) & 63)) & 1) == 0) continue;
    size_t s = (size_t)(hash >> (64 - bits));
    while (used[s] && keys[s] != key) s = (s + 1) & (slots - 1);
    if (!used[s] || heads[s] < 0) continue;
    for (int* link = &heads[s]; *link >= 0;) {
      Element* el = &elements[*link];
      size_t start = o - el->anchor;
      if (o >= el->anchor && start + el->length <= imageSize &&
          memcmp(image + start, el->bytes, el->length) == 0) {
        el->found = (int64_t)start;
        --remaining;
        *link = el->next; /* found: out of the chain */
      } else {
        link = &el->next;
      }
    }
    if (heads[s] < 0 && --users[hash >> 48] == 0) {
      filter[hash >> 54] &= ~((uint64_t)1 << ((hash >> 48) & 63));
    }
  }
  for (size_t i = 0; i < count; ++i) elements[i].found = elements[elements[i].first].found;

  size_t outCapacity = 4096 + count * 64, outSize = 0, hits = 0;
  char* out = malloc(outCapacity);
  for (size_t i = 0; i < count; ++i) {
    Element* el = &elements[i];
    if (outSize + el->labelLength + 64 > outCapacity) out = realloc(out, outCapacity *= 2);
    outSize += (size_t)sprintf(out + outSize, "%d\t%.*s\t", el->row, (int)el->labelLength, el->label);
    if (el->found >= 0) {
      ++hits;
      outSize += (size_t)sprintf(out + outSize, "0x%llX\n", (unsigned long long)el->found);
    } else {
      outSize += (size_t)sprintf(out + outSize, "no\n");
    }
  }
  outSize += (size_t)sprintf(out + outSize, "searching elements...ok (%zu/%zu)\n", hits,
                             count);
  return fwrite(out, 1, outSize, stdout) == outSize ? 0 : 1;
}
