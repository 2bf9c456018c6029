// The entry points of the module, as the server calls them: every parameter by
// reference, a blob result through the output blob given last.
#pragma once

#include "udf_types.h"

#include <cstdint>

// Get a value at a path.
XML_EXPORT char* xmlbgets(TBlob* doc, const char* path);
XML_EXPORT int32_t xmlbgeti(TBlob* doc, const char* path);
XML_EXPORT double xmlbgetf(TBlob* doc, const char* path);
XML_EXPORT TISC_TIMESTAMP* xmlbgetd(TBlob* doc, const char* path);
XML_EXPORT char* xmlsgets(const char* doc, const char* path);
XML_EXPORT int32_t xmlsgeti(const char* doc, const char* path);
XML_EXPORT double xmlsgetf(const char* doc, const char* path);
XML_EXPORT TISC_TIMESTAMP* xmlsgetd(const char* doc, const char* path);

// Set a value at a path.
XML_EXPORT void xmlbssetb(TBlob* doc, const char* path, const char* value, TBlob* out);
XML_EXPORT void xmlbisetb(TBlob* doc, const char* path, const int32_t* value, TBlob* out);
XML_EXPORT void xmlbfsetb(TBlob* doc, const char* path, const double* value, TBlob* out);
XML_EXPORT void xmlbdsetb(TBlob* doc, const char* path, const TISC_TIMESTAMP* value, TBlob* out);
XML_EXPORT char* xmlsssets(const char* doc, const char* path, const char* value);
XML_EXPORT char* xmlsisets(const char* doc, const char* path, const int32_t* value);
XML_EXPORT char* xmlsfsets(const char* doc, const char* path, const double* value);
XML_EXPORT char* xmlsdsets(const char* doc, const char* path, const TISC_TIMESTAMP* value);
XML_EXPORT void xmlsssetb(const char* doc, const char* path, const char* value, TBlob* out);
XML_EXPORT void xmlsisetb(const char* doc, const char* path, const int32_t* value, TBlob* out);
XML_EXPORT void xmlsfsetb(const char* doc, const char* path, const double* value, TBlob* out);
XML_EXPORT void xmlsdsetb(const char* doc, const char* path, const TISC_TIMESTAMP* value, TBlob* out);

// Cut out the subtree at a path.
XML_EXPORT void xmlbsubb(TBlob* doc, const char* path, TBlob* out);
XML_EXPORT char* xmlbsubs(TBlob* doc, const char* path);
XML_EXPORT char* xmlssubs(const char* doc, const char* path);

// Insert a second document below the node at a path.
XML_EXPORT void xmlbbinsb(TBlob* doc, TBlob* ins, const char* path, TBlob* out);
XML_EXPORT void xmlbsinsb(TBlob* doc, const char* ins, const char* path, TBlob* out);
XML_EXPORT void xmlssinsb(const char* doc, const char* ins, const char* path, TBlob* out);
XML_EXPORT char* xmlbbinss(TBlob* doc, TBlob* ins, const char* path);
XML_EXPORT char* xmlbsinss(TBlob* doc, const char* ins, const char* path);
XML_EXPORT char* xmlssinss(const char* doc, const char* ins, const char* path);

// Count the children or attributes of a node.
XML_EXPORT int32_t xmlbncnt(TBlob* doc, const char* path);
XML_EXPORT int32_t xmlsncnt(const char* doc, const char* path);
XML_EXPORT int32_t xmlbacnt(TBlob* doc, const char* path);
XML_EXPORT int32_t xmlsacnt(const char* doc, const char* path);

// The path of a node's n-th child or attribute.
XML_EXPORT char* xmlbnpath(TBlob* doc, const char* path, const int32_t* index);
XML_EXPORT char* xmlsnpath(const char* doc, const char* path, const int32_t* index);
XML_EXPORT char* xmlbapath(TBlob* doc, const char* path, const int32_t* index);
XML_EXPORT char* xmlsapath(const char* doc, const char* path, const int32_t* index);

// The path of an element found by name and attribute value.
XML_EXPORT char* xmlbfind(TBlob* doc, const char* name, const char* attribute, const char* value);
XML_EXPORT char* xmlsfind(const char* doc, const char* name, const char* attribute, const char* value);

// Compression and conversion.
XML_EXPORT char* szips(const char* text);
XML_EXPORT char* bzips(TBlob* blob);
XML_EXPORT void szipb(const char* text, TBlob* out);
XML_EXPORT void bzipb(TBlob* blob, TBlob* out);
XML_EXPORT char* sunzips(const char* text);
XML_EXPORT char* bunzips(TBlob* blob);
XML_EXPORT void sunzipb(const char* text, TBlob* out);
XML_EXPORT void bunzipb(TBlob* blob, TBlob* out);
XML_EXPORT char* b2s(TBlob* blob);
XML_EXPORT void s2b(const char* text, TBlob* out);
