/* The GMime side of bench/mime.sh, doing what mime-bench does with GMime 3:
 * parse each message from its file, visit every leaf part reading the
 * values our part records keep (media type, name, charset, transfer
 * encoding) and the decoded subject, from, to and date of the message; or
 * decode the largest base64 part of one message.
 *
 *   gmime-peer split LISTFILE | decode FILE [OUT]
 *
 * Prints "<best seconds of ROUNDS rounds> <check>" like mime-bench; OUT
 * gets the decoded bytes of one more, untimed decode. */
#include <fcntl.h>
#include <gmime/gmime.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#define ROUNDS 5

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static GMimeMessage *parse(const char *path) {
  GMimeStream *stream = g_mime_stream_fs_open(path, O_RDONLY, 0, NULL);
  if (!stream) return NULL;
  GMimeParser *parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage *message = g_mime_parser_construct_message(parser, NULL);
  g_object_unref(parser);
  g_object_unref(stream);
  return message;
}

struct Walk {
  long long parts;
  size_t touched; /* keeps the reads from being optimised away */
  GMimePart *largest;
  gint64 largestLength;
};

static void visit(GMimeObject *parent, GMimeObject *object, gpointer data) {
  (void)parent;
  struct Walk *walk = data;
  if (GMIME_IS_MULTIPART(object)) return;
  walk->parts++;
  GMimeContentType *type = g_mime_object_get_content_type(object);
  char *mime = g_mime_content_type_get_mime_type(type);
  walk->touched += strlen(mime);
  g_free(mime);
  const char *charset = g_mime_content_type_get_parameter(type, "charset");
  const char *name = g_mime_content_type_get_parameter(type, "name");
  walk->touched += (charset ? strlen(charset) : 0) + (name ? strlen(name) : 0);
  if (GMIME_IS_PART(object)) {
    GMimePart *part = GMIME_PART(object);
    GMimeContentEncoding encoding = g_mime_part_get_content_encoding(part);
    walk->touched += (size_t)encoding;
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 && content) {
      gint64 length = g_mime_stream_length(g_mime_data_wrapper_get_stream(content));
      if (length > walk->largestLength) {
        walk->largest = part;
        walk->largestLength = length;
      }
    }
  }
}

static long long walkMessage(GMimeMessage *message, struct Walk *walk) {
  const char *subject = g_mime_message_get_subject(message);
  char *from = internet_address_list_to_string(g_mime_message_get_from(message), NULL, FALSE);
  char *to = internet_address_list_to_string(g_mime_message_get_to(message), NULL, FALSE);
  GDateTime *date = g_mime_message_get_date(message);
  walk->touched += (subject ? strlen(subject) : 0) + (from ? strlen(from) : 0) + (to ? strlen(to) : 0) + (date != NULL);
  g_free(from);
  g_free(to);
  g_mime_message_foreach(message, visit, walk);
  return walk->parts;
}

static long long split(char **paths, int count) {
  long long parts = 0;
  for (int i = 0; i < count; ++i) {
    GMimeMessage *message = parse(paths[i]);
    if (!message) return -1;
    struct Walk walk = {0, 0, NULL, -1};
    parts += walkMessage(message, &walk);
    g_object_unref(message);
  }
  return parts;
}

static long long decodeLargest(const char *path, const char *outPath) {
  GMimeMessage *message = parse(path);
  if (!message) return -1;
  struct Walk walk = {0, 0, NULL, -1};
  walkMessage(message, &walk);
  long long bytes = -1;
  if (walk.largest) {
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(walk.largest), out);
    bytes = g_mime_stream_length(out);
    if (outPath) {
      GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
      FILE *file = fopen(outPath, "wb");
      if (!file || fwrite(array->data, 1, array->len, file) != array->len) bytes = -1;
      if (file && fclose(file) != 0) bytes = -1;
    }
    g_object_unref(out);
  }
  g_object_unref(message);
  return bytes;
}

static char **readList(const char *listFile, int *count) {
  FILE *in = fopen(listFile, "r");
  if (!in) return NULL;
  char **paths = NULL;
  int used = 0, capacity = 0;
  char line[4096];
  while (fgets(line, sizeof line, in)) {
    line[strcspn(line, "\n")] = 0;
    if (!line[0]) continue;
    if (used == capacity) {
      capacity = capacity ? capacity * 2 : 1024;
      paths = g_realloc(paths, sizeof *paths * capacity);
    }
    paths[used++] = g_strdup(line);
  }
  fclose(in);
  *count = used;
  return paths;
}

int main(int argc, char **argv) {
  if (argc != 3 && !(argc == 4 && strcmp(argv[1], "decode") == 0)) {
    fprintf(stderr, "usage: gmime-peer split LISTFILE | decode FILE [OUT]\n");
    return 2;
  }
  g_mime_init();
  int split_mode = strcmp(argv[1], "split") == 0;
  int count = 1;
  char **paths = split_mode ? readList(argv[2], &count) : &argv[2];
  if (!paths) return 1;
  double best = 1e30;
  long long check = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    double start = now();
    check = split_mode ? split(paths, count) : decodeLargest(paths[0], NULL);
    double took = now() - start;
    if (took < best) best = took;
  }
  if (argc == 4 && decodeLargest(paths[0], argv[3]) != check) check = -1;
  if (check < 0) {
    fprintf(stderr, "gmime-peer: a message could not be parsed\n");
    return 1;
  }
  printf("%.6f %lld\n", best, check);
  g_mime_shutdown();
  return 0;
}
