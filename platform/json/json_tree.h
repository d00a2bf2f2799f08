// The system's own small JSON tree: parse, build and print, with the HTML-style
// entities in which its servers carry special characters.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Node kinds.
enum {
  JSONNODE_MEMBER = 1,    // object member: name, value
  JSONNODE_ELEMENT = 2,   // array element: value
  JSONNODE_STRING = 3,    // text
  JSONNODE_NEGATIVE = 4,  // negative integer, kept as its magnitude
  JSONNODE_INTEGER = 5,   // non-negative integer
  JSONNODE_REAL = 6,
  JSONNODE_NULL = 7,
  JSONNODE_TRUE = 8,
  JSONNODE_FALSE = 9,
};

// An object is the chain of its member nodes, an array the chain of its
// element nodes; the first node stands for the whole. An empty object is one
// member node without name and value, an empty array one element node
// without value.
typedef struct JsonNode {
  int32_t kind;
  union {
    struct {
      char* name;
      struct JsonNode* value;
    } member;
    struct JsonNode* element;
    char* text;
    uint64_t integer;  // value, or magnitude for JSONNODE_NEGATIVE
    double real;
  } u;
  struct JsonNode* next;
} JsonNode;

typedef struct JsonContext {
  const char* cursor;
  int (*getch)(struct JsonContext* context);      // next byte and step on; 0 at the end
  void (*ungetch)(struct JsonContext* context);   // step back over a byte getch returned
  void* (*alloc)(int32_t size);
  void* (*zalloc)(int32_t count, int32_t size);
  void (*release)(void* block);
  void* (*resize)(void* block, int32_t size);
  char* output;          // printer output text
  int32_t outputLength;
  int32_t outputBlocks;  // 255-byte blocks allocated for output
  int32_t depth;         // nesting while parsing or printing
} JsonContext;

typedef struct JsonHandle {
  JsonContext* context;
  char* text;  // copy of the last parsed text, entities decoded
} JsonHandle;

JsonHandle* jsoncreate(void);
void jsondestory(JsonHandle* handle);
JsonNode* jsonparse(JsonHandle* handle, const char* text);
char* jsonbuildstr(JsonHandle* handle, JsonNode* tree);  // release with ov_free
void jsonfree(JsonHandle* handle, JsonNode* tree);
void json_free(JsonContext* context, JsonNode* tree);

JsonNode* jsoncreatestring(JsonHandle* handle, const char* text);
JsonNode* jsoncreatenumber_i(JsonHandle* handle, int64_t value);
// Pairs of (name, value node) ending with a null name; the value nodes are
// taken over, and freed as well when the object cannot be made.
JsonNode* jsoncreateobject(JsonHandle* handle, ...);
// Value nodes ending with null; taken over like those of jsoncreateobject.
JsonNode* jsoncreatearray(JsonHandle* handle, ...);
// On success the value belongs to the tree; on failure (null) nothing changes
// and the value stays with the caller.
JsonNode* jsonobjectappend(JsonHandle* handle, JsonNode* object, const char* name, JsonNode* value);
JsonNode* jsonobjectprepend(JsonHandle* handle, JsonNode* object, const char* name, JsonNode* value);
JsonNode* jsonarrayappend(JsonHandle* handle, JsonNode* array, JsonNode* value);
JsonNode* jsonarrayprepend(JsonHandle* handle, JsonNode* array, JsonNode* value);

JsonNode* json_create_true(JsonContext* context);
JsonNode* json_create_false(JsonContext* context);
JsonNode* json_create_null(JsonContext* context);

JsonNode* json_parse(JsonContext* context);
int json_print(JsonContext* context, JsonNode* tree);  // 0, or -1
// Entity steps on heap texts, given by address: decoding of a whole text in
// place, decoding of "&#34;" in one parsed string in place, and encoding of a
// text for a string node (the text is replaced by a new one). 0, or -1.
int json_replacecheck(char** text);
int json_replacecheck_str(char** text);
int json_transcheck(char** text);

#ifdef __cplusplus
}
#endif
