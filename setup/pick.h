// Cartridge picking (pick.cpp): the one path the player picked, turned into
// the ordered list of files that might be the cartridge image. Verification
// (verify.h) builds the list and loads the candidates from it; the page of
// the verdict shows the picked path.
#pragma once
#include <stdint.h>

#include "platform.h"
#include "zip.h"

struct RomCandidate {
    char name[260];              // relative path, member name or base name; "/" separates
    int32_t size;                // bytes as listed (-1: a single file's length unknown)
    int32_t local_header_offset; // archive members only, as ZipEntry
    int32_t compressed_size;     // archive members only
    int32_t method;              // archive members only
    char* path;                  // owned; null for archive members
};

struct CandidateList {
    char source_path[1024];      // the path as picked, cut to 1023 bytes
    int32_t is_zip;              // 1 when the candidates are members of zip
    ZipArchive zip;              // owned: the archive the members are read from, open until the list is released
    RomCandidate* entries;       // owned, in the order found
    int32_t count;
    int32_t capacity;
};

extern CandidateList candidate_list;

// Releases the last list (as rom_free_candidates does) and builds the list
// of path: 1 when it was built (possibly empty), 0 when the file or archive
// cannot be opened or read, -1 for a ".zip" without an end record.
int rom_collect_candidates(const char* path);
// Frees every candidate's path and the entries, closes the archive and
// clears the list.
void rom_free_candidates();
void rom_scan_folder(const char* root, const char* relative, int depth);
RomCandidate* rom_add_candidate();

// Files and folders by their identity on the system (PlatformFileId), each
// with a number: an open-addressing table, its capacity a power of two and
// at most half full. The listing keeps the depth at which it listed each
// folder; the check keeps the files it has read.
struct PickIdTable {
    PlatformFileId* ids; // capacity slots, owned
    int32_t* values;     // capacity slots, owned
    uint8_t* used;       // 1 for a slot in use
    uint32_t capacity;   // slots, 0 before the first identity
    uint32_t stored;     // slots in use
};

// The number kept for id, or null when id is not in the table.
int32_t* pick_id_find(PickIdTable* table, const PlatformFileId* id);
// Adds id (not in the table yet) with value: 0 when memory runs out (the
// identity is then simply not kept).
int pick_id_add(PickIdTable* table, const PlatformFileId* id, int32_t value);
void pick_id_free(PickIdTable* table);
